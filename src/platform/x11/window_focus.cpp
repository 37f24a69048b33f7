// Where the X server has put the keyboard's focus, through the library's display
// connection and its windows (_xwin), under its display lock.
#include "platform/window_focus.h"

#include <allegro.h>

#ifdef ALLEGRO_WITH_XWINDOWS
#include <X11/Xlib.h>
#include <xalleg.h>

bool focus_in_game_window() {
  if (!_xwin.display) return false;
  XLOCK();
  Display *display = _xwin.display;
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  const Window root = XDefaultRootWindow(display);
  if (focus == PointerRoot || focus == root) {
    // Keys go to the window under the pointer: the top-level one of it is the game's
    // managed or full-screen window, or another program's.
    Window pointer_root = None, child = None;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    focus = None;
    if (XQueryPointer(display, root, &pointer_root, &child, &root_x, &root_y, &x, &y, &buttons)) focus = child;
  }
  const bool inside = focus != None && (focus == _xwin.wm_window || focus == _xwin.window ||
                                        (_xwin.fs_window != None && focus == _xwin.fs_window));
  XUNLOCK();
  return inside;
}

#else

bool focus_in_game_window() { return false; }

#endif
