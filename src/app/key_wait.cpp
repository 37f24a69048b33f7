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

void empty_key_queue() {
  // The queue holds the key that opened the screen and whatever was typed before it.
  // The rest lets input still being taken in land first (on X11 Allegro takes the X
  // server's input in its background thread, every 10 ms, so 20 ms spans a pass), then
  // the queue is emptied and only keys pressed on the new screen are read from it.
  rest(20);
  clear_keybuf();
}
