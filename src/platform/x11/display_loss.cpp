#include "platform/display_loss.h"

#include <allegro.h>

#ifdef ALLEGRO_WITH_XWINDOWS
#include <X11/Xlib.h>

#include <csignal>

namespace {

// Xlib calls this once the connection is broken (the server closed it, or a read or
// write on it failed); it must not return, or Xlib calls exit() itself.
extern "C" int on_display_io_error(Display *) { end_for_lost_display(); }

}  // namespace

void install_display_loss_exit() {
  // The handler is Xlib's, for every connection of the process, the library's included.
  // Protocol errors (BadWindow and the like) are another handler's: a server that dies
  // sends none, so losing it never reaches that one.
  XSetIOErrorHandler(on_display_io_error);
  // A write to a socket whose server has gone would raise SIGPIPE, whose default action
  // ends the program by the signal; ignored, the write fails and Xlib calls the handler.
  std::signal(SIGPIPE, SIG_IGN);
}

#else

void install_display_loss_exit() {}

#endif
