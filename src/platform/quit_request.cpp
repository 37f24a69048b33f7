#include "platform/quit_request.h"

#include <atomic>
#include <csignal>

#include <allegro.h>

namespace {

// Set from a signal handler and from the library's window thread: a lock-free atomic is
// safe in both.
std::atomic<bool> quit_flag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the quit flag must be set without a lock");

extern "C" void on_quit_signal(int signal_number) {
  // A second Ctrl-C while the program is ending ends it at once.
  if (signal_number == SIGINT && quit_flag.load()) {
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    return;
  }
  quit_flag.store(true);
}

void on_close_button() { quit_flag.store(true); }

}  // namespace

void install_quit_requests() {
  set_close_button_callback(on_close_button);
  std::signal(SIGTERM, on_quit_signal);
  std::signal(SIGINT, on_quit_signal);
#ifdef SIGHUP
  std::signal(SIGHUP, on_quit_signal);
#endif
}

bool quit_requested() { return quit_flag.load(); }

void request_quit() { quit_flag.store(true); }

void forget_quit_request() { quit_flag.store(false); }
