#include "app/graphics.h"

#include <string>
#include <vector>

#include "app/datafile_check.h"
#include "app/display_scale.h"
#include "app/enlarged_gui.h"
#include "app/mode_failure.h"
#include "platform/quit_request.h"
#include "app/resources.h"
#include "app/screen_copy.h"
#include "platform/desktop.h"
#include "platform/game_mode.h"
#include "play/timing.h"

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
// trusts the file, so before the first load a damaged one is caught by its seal or, in a
// file without one, by a probe load; loading the same file again after the mode needs
// the kinds checked only.
std::string load_checked_datafile(bool first_load) {
  bool sealed = false;
  if (first_load) {
    if (!exists(datafile_name)) return "There is no gamegfx.dat in the working directory.";
    const std::string problem = check_before_loading(datafile_name, sealed);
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
// Where the dialog is drawn enlarged, the hook also brings what the GUI drew to the
// screen.
int (*library_mouse_b)() = nullptr;

int dialog_mouse_b() {
  // One Esc at a time: the dialog takes a key per pass.
  if (quit_requested() && !keypressed()) simulate_keypress((KEY_ESC << 8) | 27);
  show_enlarged_gui(steady_ms());
  return library_mouse_b();
}

// Runs one of the library's GUI loops (the dialog, an alert) with the hook wrapped.
template <class Loop>
int in_gui_loop(Loop loop) {
  library_mouse_b = gui_mouse_b;
  gui_mouse_b = dialog_mouse_b;
  const int result = loop();
  gui_mouse_b = library_mouse_b;
  return result;
}

// gfx_mode_select, ended as cancelled when the program is asked to end.
int select_graphics_mode(int *card, int *w, int *h) {
  if (quit_requested()) return 0;
  const int chosen = in_gui_loop([&] { return gfx_mode_select(card, w, h); });
  // A request that came while the player's own key closed the dialog ends it too.
  return quit_requested() ? 0 : chosen;
}

// The dialog's mode: the library's 320x200 GFX_SAFE mode, as its GUI is drawn for.
// Where windows are shown enlarged (window_scale of the work area, as the game's own
// window is), a window of 320x200 times that factor in the middle of the work area, the
// GUI drawn enlarged in it; where that cannot be had, 320x200 there after all. Set again
// after a failed mode, the window is withdrawn first, and a full-screen state asked for
// it is forgotten, so that it maps again as a plain window.
bool set_dialog_mode(bool again) {
  if (again) {
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    forget_full_screen_before_map();
  }
  const Area work = desktop_work_area();
  const int scale = window_scale(work.w, work.h);
  if (scale == 1) return set_gfx_mode(GFX_SAFE, dialog_width, dialog_height, 0, 0) == 0;
  const Area placed = centred_in(work, dialog_width * scale, dialog_height * scale);
  set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
  move_game_window(placed.x, placed.y);
  if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, placed.w, placed.h, 0, 0) == 0 && start_enlarged_gui(scale)) {
    finish_window_move();
    return true;
  }
  const Area small = centred_in(work, dialog_width, dialog_height);
  set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
  move_game_window(small.x, small.y);
  if (set_gfx_mode(GFX_SAFE, dialog_width, dialog_height, 0, 0) != 0) return false;
  finish_window_move();
  return true;
}

// Why the chosen driver failed, in an alert of the dialog's mode; the player's OK (or
// Esc) leads back to the dialog. False when the program is asked to end meanwhile.
bool show_mode_failure(const std::string &library_error) {
  const std::vector<std::string> lines = mode_failure_lines(library_error);
  in_gui_loop([&] { return alert(lines[0].c_str(), lines[1].c_str(), lines[2].c_str(), "OK", nullptr, 0, 0); });
  return !quit_requested();
}

// The game's full screen on a desktop that has one of its own (game_mode.h): a managed
// window over the output, the picture enlarged in it by a whole factor and centred.
int set_full_screen() {
  const Area output = desktop_output();
  if (output.w < picture_width || output.h < picture_height) {
    return set_gfx_mode(managed_window_driver(), 640, 480, 0, 0);
  }
  // Out of the dialog's mode first: the window is withdrawn, and its state and place are
  // set before the library maps it again.
  set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
  move_game_window(output.x, output.y);
  ask_full_screen_before_map();
  if (set_gfx_mode(managed_window_driver(), output.w, output.h, 0, 0) != 0) return -1;
  ask_full_screen();
  const int scale = full_screen_scale(output.w, output.h);
  const Area picture = picture_on_screen(scale, output.w, output.h);
  set_screen_layout(ScreenLayout{scale, picture.x, picture.y});
  return 0;
}

// And its window: the managed window in the middle of the work area, enlarged as the
// desktop shows windows.
int set_window(int card) {
  const Area work = desktop_work_area();
  const int scale = window_scale(work.w, work.h);
  const Area placed = centred_in(work, picture_width * scale, picture_height * scale);
  set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
  if (work.w > 0) move_game_window(placed.x, placed.y);
  if (set_gfx_mode(card, placed.w, placed.h, 0, 0) != 0) return -1;
  finish_window_move();
  set_screen_layout(ScreenLayout{scale, 0, 0});
  return 0;
}

// The 640x480 mode on the driver chosen in the dialog.
int set_game_mode(int card) {
  set_screen_layout(ScreenLayout{});
  switch (driver_choice(card)) {
    case DriverChoice::full_screen:
      return set_full_screen();
    case DriverChoice::window:
      return set_window(card);
    case DriverChoice::as_chosen:
      break;
  }
  return set_gfx_mode(card, 640, 480, 0, 0);
}

}  // namespace

int load_graphics() {
  std::string problem = load_checked_datafile(true);
  if (!problem.empty()) return fail(datafile_message, problem);

  if (!set_dialog_mode(false)) return fail("Unable to set any graphic mode\n%s\n", allegro_error);
  int card = 0, w = 0, h = 0;
  for (;;) {
    const bool chosen = select_graphics_mode(&card, &w, &h) != 0;
    stop_enlarged_gui();
    if (!chosen) return 1;
    set_palette(default_palette);
    if (set_game_mode(card) == 0) break;
    // The driver's reason, before another call of the library overwrites it.
    const std::string reason = allegro_error;
    if (!set_dialog_mode(true)) return fail("Could not set the graphics mode:\n%s\n", mode_failure_reason(reason));
    const bool go_on = show_mode_failure(reason);
    if (!go_on) {
      stop_enlarged_gui();
      return 1;
    }
    // The dialog again as it first was: at Autodetect, which works on any display.
    card = w = h = 0;
  }

  // The pixel layout of 16-bit colour is known only now that the mode is set: the
  // bitmaps loaded before it would show with red and blue exchanged. Load them again in
  // the screen's layout, and make colours from here on.
  unload_datafile(resources);
  problem = load_checked_datafile(false);
  if (!problem.empty()) return fail(datafile_message, problem);
  text_color = makecol(12, 31, 117);

  // Grey where the picture stands, black around it.
  const ScreenLayout layout = screen_layout();
  clear_to_color(screen, layout.scale == 1 && layout.x == 0 && layout.y == 0 ? makecol(128, 128, 128) : 0);
  rectfill(screen, layout.x, layout.y, layout.x + picture_width * layout.scale - 1,
           layout.y + picture_height * layout.scale - 1, makecol(128, 128, 128));
  return 0;
}
