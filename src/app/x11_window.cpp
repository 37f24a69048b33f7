/*
 * Sets the class, icon, process id and machine name of the library's X11 window, and asks the
 * server whether the keyboard's focus is in one of the game's windows. The properties and the
 * focus query use the library's own connection, under its display lock, and give up early when
 * there is no display.
 */
#include "app/x11_window.h"

#include "app/allegro_includes.h"

#ifdef ALLEGRO_UNIX
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>
#include <xalleg.h>
#include <allegro/platform/aintunix.h>

#include <vector>

#include "window_icon.h"

void set_window_class() { xwin_set_window_name("tessora", "Tessora"); }

void set_window_properties() {
  if (!_xwin.display || _xwin.wm_window == None) return;
  // Format 32 properties are arrays of long in Xlib, whatever the size of a long.
  const std::vector<unsigned long> icon(window_icon_argb, window_icon_argb + window_icon_argb_count);
  // Widened to a long because Xlib reads one long for each format 32 item.
  const unsigned long pid = static_cast<unsigned long>(getpid());
  char host[256] = {};
  // The last byte is kept back, so the zeroed buffer stays terminated even if the name fills the
  // rest.
  const bool named = gethostname(host, sizeof host - 1) == 0;
  XLOCK();
  Display *display = _xwin.display;
  const Window window = _xwin.wm_window;
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(icon.data()), static_cast<int>(icon.size()));
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(&pid), 1);
  if (named) {
    char *names[] = {host};
    XTextProperty machine;
    if (XStringListToTextProperty(names, 1, &machine)) {
      XSetWMClientMachine(display, window, &machine);
      // Xlib allocated the converted text, so it is freed here once the property is set.
      XFree(machine.value);
    }
  }
  XFlush(display);
  XUNLOCK();
}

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
    // Stays None when the pointer is on another screen or over the bare root, and the answer is
    // then false.
    focus = None;
    if (XQueryPointer(display, root, &pointer_root, &child, &root_x, &root_y, &x, &y, &buttons)) focus = child;
  }
  // None is ruled out first, since a window handle the library has not set could equal it.
  const bool inside = focus != None && (focus == _xwin.wm_window || focus == _xwin.window ||
                                        (_xwin.fs_window != None && focus == _xwin.fs_window));
  XUNLOCK();
  return inside;
}

#else

bool focus_in_game_window() { return false; }

void set_window_class() {}

void set_window_properties() {}

#endif
