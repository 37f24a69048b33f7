// The desktop's areas and the window manager's full-screen state, through the library's
// display connection and its managed window (_xwin.wm_window), under its display lock.
#include "platform/desktop.h"

#include <allegro.h>

#ifdef ALLEGRO_WITH_XWINDOWS
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <xalleg.h>

namespace {

// The 32-bit CARDINAL property of the root window, or empty. Format 32 data are arrays
// of long in Xlib, whatever the size of a long.
bool read_cardinals(Display *display, const char *name, unsigned long *out, unsigned long count,
                    unsigned long first = 0) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char *data = nullptr;
  const Atom atom = XInternAtom(display, name, True);
  if (atom == None) return false;
  if (XGetWindowProperty(display, DefaultRootWindow(display), atom, static_cast<long>(first),
                         static_cast<long>(count), False, XA_CARDINAL, &type, &format, &items, &after,
                         &data) != Success) {
    return false;
  }
  const bool ok = data && type == XA_CARDINAL && format == 32 && items == count;
  if (ok) {
    const long *values = reinterpret_cast<const long *>(data);
    for (unsigned long i = 0; i < count; ++i) out[i] = static_cast<unsigned long>(values[i]);
  }
  if (data) XFree(data);
  return ok;
}

Area whole_screen(Display *display) {
  Area area;
  area.w = DisplayWidth(display, DefaultScreen(display));
  area.h = DisplayHeight(display, DefaultScreen(display));
  return area;
}

// The _NET_WM_STATE client message that asks the window manager to add a state.
void send_state(Display *display, Window window, Atom state) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;
  event.xclient.data.l[1] = static_cast<long>(state);
  event.xclient.data.l[2] = 0;
  event.xclient.data.l[3] = 1;  // a normal application
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
}

}  // namespace

Area desktop_work_area() {
  Area area;
  if (!_xwin.display) return area;
  XLOCK();
  Display *display = _xwin.display;
  area = whole_screen(display);
  unsigned long desktop = 0;
  if (!read_cardinals(display, "_NET_CURRENT_DESKTOP", &desktop, 1)) desktop = 0;
  unsigned long box[4] = {};
  if (read_cardinals(display, "_NET_WORKAREA", box, 4, 4 * desktop) && box[2] > 0 && box[3] > 0) {
    area.x = static_cast<int>(box[0]);
    area.y = static_cast<int>(box[1]);
    area.w = static_cast<int>(box[2]);
    area.h = static_cast<int>(box[3]);
  }
  XUNLOCK();
  return area;
}

Area desktop_output() {
  Area area;
  if (!_xwin.display) return area;
  XLOCK();
  Display *display = _xwin.display;
  area = whole_screen(display);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (XRRQueryExtension(display, &event_base, &error_base) && XRRQueryVersion(display, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    XRRMonitorInfo *monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (monitors && count > 0) {
      int chosen = 0;
      for (int i = 0; i < count; ++i) {
        if (monitors[i].primary) chosen = i;
      }
      area.x = monitors[chosen].x;
      area.y = monitors[chosen].y;
      area.w = monitors[chosen].width;
      area.h = monitors[chosen].height;
    }
    if (monitors) XRRFreeMonitors(monitors);
  }
  XUNLOCK();
  return area;
}

void ask_full_screen_before_map() {
  if (!_xwin.display || _xwin.wm_window == None) return;
  XLOCK();
  Display *display = _xwin.display;
  Atom full_screen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  XChangeProperty(display, _xwin.wm_window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char *>(&full_screen), 1);
  XFlush(display);
  XUNLOCK();
}

void ask_full_screen() {
  if (!_xwin.display || _xwin.wm_window == None) return;
  XLOCK();
  Display *display = _xwin.display;
  send_state(display, _xwin.wm_window, XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
  XFlush(display);
  XUNLOCK();
}

void forget_full_screen_before_map() {
  if (!_xwin.display || _xwin.wm_window == None) return;
  XLOCK();
  XDeleteProperty(_xwin.display, _xwin.wm_window, XInternAtom(_xwin.display, "_NET_WM_STATE", False));
  XFlush(_xwin.display);
  XUNLOCK();
}

namespace {

// The window manager has let the window go once WM_STATE says Withdrawn or is gone (a
// window never mapped has none). It takes the unmap in its own time: the move waits for
// it, up to half a second, so that it does not land in the frame the manager is about
// to drop.
bool withdrawn(Display *display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char *data = nullptr;
  const Atom wm_state = XInternAtom(display, "WM_STATE", False);
  if (XGetWindowProperty(display, window, wm_state, 0, 1, False, wm_state, &type, &format, &items, &after,
                         &data) != Success) {
    return true;
  }
  const bool gone = !data || items == 0 || format != 32 || reinterpret_cast<const long *>(data)[0] == WithdrawnState;
  if (data) XFree(data);
  return gone;
}

// And it has dropped its frame once the window is a child of the root again. weston says
// Withdrawn at once but drops the frame only some milliseconds later: a window mapped
// again before that goes back into the old frame, at the dialog's place.
bool out_of_frame(Display *display, Window window) {
  Window root = None, parent = None, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return true;
  if (children) XFree(children);
  return parent == root;
}

void wait_withdrawn() {
  for (int i = 0; i < 100; ++i) {
    XLOCK();
    const bool gone = withdrawn(_xwin.display, _xwin.wm_window) && out_of_frame(_xwin.display, _xwin.wm_window);
    XUNLOCK();
    if (gone) return;
    rest(5);
  }
}

}  // namespace

// The X server moves the window itself, the window override-redirect for the time of
// the move: a window manager answers a request to move (ConfigureRequest) as it likes,
// and weston ignores the place asked for; it takes the place it last saw the window at
// (ConfigureNotify) when the window maps, while keeping its old frame, and with it the
// dialog's place, for a window it has framed before.
void move_game_window(int x, int y) {
  if (!_xwin.display || _xwin.wm_window == None) return;
  wait_withdrawn();
  XLOCK();
  XSetWindowAttributes attributes = {};
  attributes.override_redirect = True;
  XChangeWindowAttributes(_xwin.display, _xwin.wm_window, CWOverrideRedirect, &attributes);
  XMoveWindow(_xwin.display, _xwin.wm_window, x, y);
  attributes.override_redirect = False;
  XChangeWindowAttributes(_xwin.display, _xwin.wm_window, CWOverrideRedirect, &attributes);
  XFlush(_xwin.display);
  XUNLOCK();
}

// The X server has the window where move_game_window put it already.
void finish_window_move() {}

#endif
