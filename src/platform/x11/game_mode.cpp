// The dialog's X11 choices. The library's own X11 full screen switches the monitor's
// mode and grabs keyboard and pointer from an override-redirect window: under a Wayland
// compositor (Xwayland) no key reaches it and the picture is stretched, and on plain X
// it takes Alt+Tab away. The game's full screen is instead a managed window of the
// output's size in the window manager's full-screen state, the picture enlarged in it
// by a whole factor and centred on black.
#include "platform/game_mode.h"

#include <allegro.h>

#ifdef ALLEGRO_WITH_XWINDOWS

DriverChoice driver_choice(int card) {
  if (card == GFX_AUTODETECT || card == GFX_AUTODETECT_FULLSCREEN || card == GFX_XWINDOWS_FULLSCREEN) {
    return DriverChoice::full_screen;
  }
  if (card == GFX_AUTODETECT_WINDOWED || card == GFX_XWINDOWS) return DriverChoice::window;
  return DriverChoice::as_chosen;
}

int managed_window_driver() { return GFX_XWINDOWS; }

#endif
