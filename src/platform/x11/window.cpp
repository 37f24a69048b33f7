/*
 * Tells the desktop whose window this is: the class goes through the library, while icon, process
 * id and host name are written as properties on the managed window, which must exist by then.
 */
#include "platform/window.h"

#include <allegro.h>

#ifdef ALLEGRO_WITH_XWINDOWS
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
  const unsigned long pid = static_cast<unsigned long>(getpid());
  char host[256] = {};
  // The last byte of the zeroed buffer is held back, so a name cut short still ends in a null.
  const bool named = gethostname(host, sizeof host - 1) == 0;
  XLOCK();
  Display *display = _xwin.display;
  const Window window = _xwin.wm_window;
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(icon.data()), static_cast<int>(icon.size()));
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char *>(&pid), 1);
  // A process id means something only on its own host; without a host name that property is left
  // out.
  if (named) {
    char *names[] = {host};
    XTextProperty machine;
    // Xlib allocates machine.value, so it is freed once the property is set.
    if (XStringListToTextProperty(names, 1, &machine)) {
      XSetWMClientMachine(display, window, &machine);
      XFree(machine.value);
    }
  }
  XFlush(display);
  XUNLOCK();
}

#else

void set_window_class() {}

void set_window_properties() {}

#endif
