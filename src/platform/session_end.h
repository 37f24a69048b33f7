// The end of the desktop session (log off, shut down) while the game runs. On Windows
// the system asks every window first (WM_QUERYENDSESSION), then tells it that the
// session ends (WM_ENDSESSION), and ends any program still running once the answer to
// that returns. The game takes that message as it takes the close button: every
// screen's loop ends, a save under way is finished, and the program ends with exit
// status 0 before the answer is given.
//
// Where the desktop has no such message (X11, where losing the display ends the
// program: see display_loss.h) these do nothing.
#pragma once

// Makes the library's window answer the session's end as said above. Call it after
// allegro_init, once the window exists.
void install_session_end();

// Where the session is ending: ends the program at once with exit status 0, without
// the rest of the teardown (the library's own exit waits for its window thread, which
// is holding back its answer until the program has ended). Call it once the game's own
// work is done (its loops left, its save written); otherwise it returns.
void end_if_session_ends();
