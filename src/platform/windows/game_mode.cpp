// The dialog's Windows choices. The library's full-screen DirectDraw drivers take the
// display exclusively and switch its mode to 640x480: the whole desktop is rearranged,
// Alt+Tab switches the mode back and forth, and a large monitor shows 640x480 pixels
// stretched. "Autodetect" and "Auto fullscreen" are instead the library's window
// without its frame over the monitor (desktop.h), the picture enlarged in it by a whole
// factor and centred on black; the windowed choices are a window enlarged as windows
// are on the desktop. The exclusive drivers named in the list stay the player's to
// choose.
#include "platform/game_mode.h"

#include <allegro.h>

#ifdef ALLEGRO_WINDOWS

DriverChoice driver_choice(int card) {
  if (card == GFX_AUTODETECT || card == GFX_AUTODETECT_FULLSCREEN) return DriverChoice::full_screen;
  if (card == GFX_AUTODETECT_WINDOWED || card == GFX_DIRECTX_WIN || card == GFX_GDI) return DriverChoice::window;
  return DriverChoice::as_chosen;
}

int managed_window_driver() { return GFX_DIRECTX_WIN; }

#endif
