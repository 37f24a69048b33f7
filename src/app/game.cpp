#include "app/game.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "app/focus.h"
#include "app/graphics.h"
#include "platform/data_folder.h"
#include "platform/key_repeat.h"
#include "platform/quit_request.h"
#include "app/resources.h"
#include "app/screen_copy.h"
#include "platform/window.h"
#include "platform/display_loss.h"
#include "platform/session_end.h"
#include "platform/timer_slack.h"
#include "playfield/board.h"
#include "playfield/piece.h"
#include "play/timing.h"
#include "scores/high_score_table.h"
#include "window_icon.h"

Game::Game() { init(); }

Game::Game(NoSystem) { create_owned_objects(); }

Game::~Game() { shutdown(); }

void Game::create_owned_objects() {
  piece = new Piece();
  board = new Board();
  high_scores = new HighScoreTable();
}

void Game::init() {
  set_window_icon();
  set_window_class();
  // The library's background thread wakes every millisecond only to look at the clock
  // (its work comes every 10 ms). A millisecond of timer slack, which the threads that
  // allegro_init starts inherit, lets the kernel fold those wake-ups together: half the
  // wake-ups, no tick lost (the timer thread counts elapsed time, not wake-ups).
  allow_timer_slack();
  if (allegro_init() != 0) {
    // Without a system driver (on X11: no display to open) every later call of the
    // library would crash. Say so and leave the rest of start-up undone.
    allegro_message("Could not start the game library!\n%s\n",
                    allegro_error[0] ? allegro_error : "No display could be opened.");
    return;
  }
  // Before any of the game's files is opened: the working directory becomes their folder.
  const std::string folder_problem = enter_data_folder();
  if (!folder_problem.empty()) {
    allegro_message("%s\n", folder_problem.c_str());
    return;
  }
  // As soon as the display is open: losing it ends the program at once (Xlib's own
  // handler would run the atexit handlers on the thread that noticed).
  install_display_loss_exit();
  install_keyboard();
  make_key_repeat_detectable();
  install_mouse();
  install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, "");
  set_volume(255, 255);
  set_window_title("tessora");
  set_window_properties();
  set_color_depth(16);
  create_owned_objects();
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  start_timer();
  start_frame_timer();
  // After allegro_init, so that these handlers replace the library's.
  install_quit_requests();
  install_session_end();
  system_started = true;
}

void Game::shutdown() {
  delete board;
  delete piece;
  delete high_scores;
  board = nullptr;
  piece = nullptr;
  high_scores = nullptr;
  if (!system_started) return;
  // The desktop's session is ending: what is left is the library's, and the system
  // takes it back with the process.
  end_if_session_ends();
  // The keyboard and mouse go first, while the window is still there: the library's
  // exit takes the graphics mode down before them, and the window's focus moving then
  // makes its window thread take the devices again (DirectInput's Acquire), which under
  // wine has been seen to wait for ever once the window was gone. Removed, there is
  // nothing left to take.
  remove_mouse();
  remove_keyboard();
  stop_frame_timer();
  release_screen_copy();
  destroy_bitmap(back_buffer);
  destroy_bitmap(preview_bitmap);
  unload_datafile(resources);
  back_buffer = nullptr;
  preview_bitmap = nullptr;
  resources = nullptr;
  allegro_exit();
}

bool Game::started() const { return system_started; }

void Game::run() {
  if (!load_resources()) return;
  // A full-screen driver may lose the picture while another program has the display.
  set_display_switch_callback(SWITCH_IN, display_switched_in);
  // A game whose window loses the focus pauses.
  install_focus_watch();
  run_menu();
}

bool Game::load_resources() {
  back_buffer = create_bitmap(640, 480);
  if (!back_buffer) {
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    allegro_message("Could not create the buffor - not enough memory");
    return false;
  }
  preview_bitmap = create_bitmap(100, 100);
  if (!preview_bitmap) {
    set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    allegro_message("Could not create a bitmap - not enough memory");
    return false;
  }
  background = resource_bitmap(RES_BACKGROUND);
  well_picture = resource_bitmap(RES_WELL_PICTURE);
  title_font = resource_font(RES_TITLE_FONT);
  music = resource_sample(RES_MUSIC);
  land_sound = resource_sample(RES_LAND_SOUND);
  line_sound = resource_sample(RES_LINE_SOUND);
  clear_to_color(preview_bitmap, makecol(0, 0, 0));
  return true;
}
