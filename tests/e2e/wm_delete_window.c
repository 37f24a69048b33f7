/* Asks a window to close as a window manager does when its close button is clicked:
 * a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, sent only when the window
 * lists that protocol.
 *   wm_delete_window WINDOW_ID
 * Exit status 0 when sent, 1 on a usage error or when the window does not take it. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s WINDOW_ID\n", argv[0]);
    return 1;
  }
  Window window = (Window)strtoul(argv[1], NULL, 0);
  Display *display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "wm_delete_window: cannot open the display\n");
    return 1;
  }
  Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Atom *listed = NULL;
  int count = 0, takes_it = 0;
  if (XGetWMProtocols(display, window, &listed, &count)) {
    for (int i = 0; i < count; ++i) takes_it |= listed[i] == delete_window;
    XFree(listed);
  }
  if (!takes_it) {
    fprintf(stderr, "wm_delete_window: window 0x%lx does not list WM_DELETE_WINDOW\n", window);
    XCloseDisplay(display);
    return 1;
  }
  XEvent event = {0};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)delete_window;
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
