#include "platform/display_sync.h"

#include <allegro.h>

#ifdef ALLEGRO_WITH_XWINDOWS
#include <xalleg.h>

// Without a display (the library started with SYSTEM_NONE, or no X11 driver in use)
// both steps find no connection and return.
void flush_screen_copy() {
  XLOCK();
  if (_xwin.display) XFlush(_xwin.display);
  XUNLOCK();
}

void take_pending_input() {
  // Xlib reads what the server has sent without a round trip; only when an event has come
  // does the library's own handler run (its lock is recursive): it synchronises with the
  // server and hands every pending event to the library's keyboard code. An XSync in
  // every update would cost the game and the server some 60 round trips a second.
  XLOCK();
  if (_xwin.display && XEventsQueued(_xwin.display, QueuedAfterReading) > 0) _xwin_handle_input();
  XUNLOCK();
}

#else

void flush_screen_copy() {}
void take_pending_input() {}

#endif
