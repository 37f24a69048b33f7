// The dialog's Windows choices, which the library's own drivers carry out.
#include "platform/game_mode.h"

#include <allegro.h>

#ifdef ALLEGRO_WINDOWS

namespace {

// Whether full-screen DirectDraw lists 640x480 in 16-bit colour; true when it cannot tell.
bool full_screen_has_game_mode() {
  GFX_MODE_LIST *modes = get_gfx_mode_list(GFX_DIRECTX_ACCEL);
  if (!modes) return true;
  bool found = false;
  for (int i = 0; i < modes->num_modes; ++i) {
    const GFX_MODE &mode = modes->mode[i];
    found = found || (mode.width == 640 && mode.height == 480 && mode.bpp == 16);
  }
  destroy_gfx_mode_list(modes);
  return found;
}

}  // namespace

DriverChoice driver_choice(int) { return DriverChoice::as_chosen; }

int managed_window_driver() { return GFX_DIRECTX_WIN; }

int card_for_game_mode(int card) {
  // "Autodetect" tries the full-screen drivers first and then a window, but a failed
  // full-screen attempt need not leave the window usable: under a window manager, wine
  // minimises the window when the focus moves during the attempt, and the window stays
  // hidden (or the windowed driver fails on it) after. Where the display has no 640x480
  // mode, go to the window at once.
  if (card == GFX_AUTODETECT && !full_screen_has_game_mode()) return GFX_AUTODETECT_WINDOWED;
  return card;
}

#endif
