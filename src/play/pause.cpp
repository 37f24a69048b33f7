// The pause: no logic update and no tick until P is released and pressed again.
#include "app/focus.h"
#include "app/game.h"
#include "platform/key_sync.h"
#include "platform/quit_request.h"
#include "play/timing.h"

void Game::pause_loop() {
  paused = true;
  // The pass removes timer_tick, so the pause waits on the frame timer.
  while (pause_pass() && !quit_requested()) wait_for_frame_tick();
  paused = false;
  if (system_started) start_timer();
}

bool Game::pause_pass() {
  clear_keybuf();
  release_keys_let_go();
  // A focus loss during the pause is this pause's: it does not pause the game again.
  take_focus_loss();
  if (system_started) stop_timer();
  draw_frame_if_changed();
  if (key[KEY_P] && pause_latch == 0) {
    paused = false;
    pause_latch = 1;
  } else if (!key[KEY_P]) {
    pause_latch = 0;
  }
  return paused;
}
