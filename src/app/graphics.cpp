#include "app/graphics.h"

#include <string>

#include "app/datafile_check.h"
#include "app/quit_request.h"
#include "app/resources.h"

BITMAP *back_buffer = nullptr;
BITMAP *preview_bitmap = nullptr;
DATAFILE *resources = nullptr;
int text_color = 0;

namespace {

const char datafile_name[] = "gamegfx.dat";
const char datafile_message[] = "Could not find the file gamegfx.dat!\n%s\n";

int fail(const char *message, const std::string &detail) {
  set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
  allegro_message(message, detail.c_str());
  return 1;
}

// Loads and checks gamegfx.dat; on failure returns a sentence about what went wrong
// (allegro_error would still hold whatever an earlier call left there). The loader
// trusts the file, so before the first load a damaged one is caught by its seal or by
// a probe load; loading the same file again after the mode needs the kinds checked only.
std::string load_checked_datafile(bool first_load) {
  bool sealed = false;
  if (first_load) {
    if (!exists(datafile_name)) return "There is no gamegfx.dat in the working directory.";
    std::string problem = check_seal(datafile_name, sealed);
    if (problem.empty()) problem = probe_load(datafile_name);
    if (!problem.empty()) return problem;
  }
  resources = load_datafile(datafile_name);
  if (!resources) return "gamegfx.dat is not a datafile this program can read.";
  const std::string problem = check_datafile(resources);
  if (!problem.empty()) return "gamegfx.dat is damaged. " + problem;
  if (first_load && !sealed && marked_as_sealed(resources)) return "gamegfx.dat is damaged: it has been cut short.";
  return std::string();
}

// The graphics-mode dialog runs the library's own loop until the player closes it, and a
// request to end the program (the close button, a signal) only sets a flag. The loop
// reads the mouse buttons through the GUI's gui_mouse_b hook on every pass, on this
// thread: wrapped for the time of the dialog, the hook answers a request by pressing
// Esc, the shortcut of the dialog's Cancel button, so the dialog ends as cancelled.
int (*library_mouse_b)() = nullptr;

int dialog_mouse_b() {
  // One Esc at a time: the dialog takes a key per pass.
  if (quit_requested() && !keypressed()) simulate_keypress((KEY_ESC << 8) | 27);
  return library_mouse_b();
}

// gfx_mode_select, ended as cancelled when the program is asked to end.
int select_graphics_mode(int *card, int *w, int *h) {
  if (quit_requested()) return 0;
  library_mouse_b = gui_mouse_b;
  gui_mouse_b = dialog_mouse_b;
  const int chosen = gfx_mode_select(card, w, h);
  gui_mouse_b = library_mouse_b;
  // A request that came while the player's own key closed the dialog ends it too.
  return quit_requested() ? 0 : chosen;
}

#ifdef ALLEGRO_WINDOWS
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
#endif

// The 640x480 mode on the driver chosen in the dialog.
int set_game_mode(int card) {
#ifdef ALLEGRO_WINDOWS
  // "Autodetect" tries the full-screen drivers first and then a window, but a failed
  // full-screen attempt need not leave the window usable: under a window manager, wine
  // minimises the window when the focus moves during the attempt, and the window stays
  // hidden (or the windowed driver fails on it) after. Where the display has no 640x480
  // mode, go to the window at once.
  if (card == GFX_AUTODETECT && !full_screen_has_game_mode()) card = GFX_AUTODETECT_WINDOWED;
#endif
  return set_gfx_mode(card, 640, 480, 0, 0);
}

}  // namespace

int load_graphics() {
  std::string problem = load_checked_datafile(true);
  if (!problem.empty()) return fail(datafile_message, problem);

  if (set_gfx_mode(GFX_SAFE, 320, 200, 0, 0) != 0) {
    return fail("Unable to set any graphic mode\n%s\n", allegro_error);
  }
  int card = 0, w = 0, h = 0;
  if (select_graphics_mode(&card, &w, &h) == 0) return 1;
  set_palette(default_palette);
  if (set_game_mode(card) != 0) return fail("Could not set the graphics", "");

  // The pixel layout of 16-bit colour is known only now that the mode is set: the
  // bitmaps loaded before it would show with red and blue exchanged. Load them again in
  // the screen's layout, and make colours from here on.
  unload_datafile(resources);
  problem = load_checked_datafile(false);
  if (!problem.empty()) return fail(datafile_message, problem);
  text_color = makecol(12, 31, 117);

  clear_to_color(screen, makecol(128, 128, 128));
  return 0;
}
