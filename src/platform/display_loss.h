// The end of the program when its X display goes away (the session ends, the X server
// or Xwayland dies). Xlib's own handler of a lost connection calls exit() on whichever
// thread noticed, most often the library's background thread: the atexit handlers
// (allegro_exit among them) then run beside threads still at work, and can wait for ever
// on a lock the timer thread holds, or crash. Instead the program ends at once, with
// exit status 0 as for SIGTERM, without running any atexit handler or destructor.
// Nothing is lost that a normal end would keep: a game that ends early is not entered
// in the high scores, and a save in progress is finished first.
//
// Where there is no X11 (Windows) these do nothing but count.
#pragma once

// Makes a lost display end the program as said above, and a write to the display's dead
// socket fail instead of raising SIGPIPE (which would end the program by the signal).
// Call it right after allegro_init.
void install_display_loss_exit();

// What happens when the display is lost: waits while a DisplayLossHold lives (half a
// second at most), then ends the process with status 0. Never returns.
[[noreturn]] void end_for_lost_display();

// While one lives, on any thread, an end for a lost display waits: a save of the high
// scores is finished, not cut in the middle (a save rewritten in place would be damaged).
class DisplayLossHold {
 public:
  DisplayLossHold();
  ~DisplayLossHold();
  DisplayLossHold(const DisplayLossHold &) = delete;
  DisplayLossHold &operator=(const DisplayLossHold &) = delete;

  // The longest an end waits for the holds to go.
  static constexpr int wait_ms = 500;
};
