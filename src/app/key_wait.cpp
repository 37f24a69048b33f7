#include "app/key_wait.h"

#include "app/allegro_includes.h"
#include "platform/quit_request.h"
#include "app/screen_copy.h"
#include "play/timing.h"

bool wait_for_key(bool keep_showing) {
  // Without the frame timer (a Game that did not start the library) nothing sleeps: the
  // wait is readkey's own.
  if (frame_timer_running()) {
    while (!keypressed()) {
      if (quit_requested()) return false;
      wait_for_frame_tick();
      if (keep_showing) refresh_screen();
    }
  }
  if (quit_requested()) return false;
  readkey();
  return true;
}
