#include "platform/display_loss.h"

#include <atomic>
#include <cstdlib>

#include <allegro.h>

// Windows' sleep, or POSIX's (not X11's: these take no display).
#ifdef ALLEGRO_WINDOWS
#include <winalleg.h>
#else
#include <time.h>
#include <unistd.h>
#endif

namespace {

// Read by the end while other threads may hold any lock: a lock-free atomic.
std::atomic<int> holds{0};
static_assert(std::atomic<int>::is_always_lock_free, "the holds must be counted without a lock");

void sleep_one_ms() {
#ifdef ALLEGRO_WINDOWS
  Sleep(1);
#else
  const timespec ms = {0, 1000000};
  nanosleep(&ms, nullptr);
#endif
}

}  // namespace

DisplayLossHold::DisplayLossHold() { holds.fetch_add(1); }

DisplayLossHold::~DisplayLossHold() { holds.fetch_sub(1); }

void end_for_lost_display() {
  // Called from inside Xlib on any thread, while other threads may hold the allocator's
  // or the library's locks: only calls that take no lock (async-signal-safe ones).
  for (int waited = 0; holds.load() > 0 && waited < DisplayLossHold::wait_ms; ++waited) sleep_one_ms();
#ifndef ALLEGRO_WINDOWS
  static const char note[] = "tessora: the connection to the display was lost; ending\n";
  if (write(STDERR_FILENO, note, sizeof note - 1) < 0) {
  }
#endif
  // No atexit handler and no destructor: they would run beside the other threads.
  std::_Exit(0);
}
