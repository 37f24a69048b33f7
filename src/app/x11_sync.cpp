#include "app/x11_sync.h"

#include "app/allegro_includes.h"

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
  // The library's lock is recursive: _xwin_handle_input takes it again, synchronises
  // with the server and hands every pending event to the library's keyboard code.
  XLOCK();
  if (_xwin.display) _xwin_handle_input();
  XUNLOCK();
}

#else

void flush_screen_copy() {}
void take_pending_input() {}

#endif
