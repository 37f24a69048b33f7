#include "app/focus.h"

#include <atomic>

#include "app/allegro_includes.h"
#include "platform/window_focus.h"

namespace {

std::atomic<bool> focus_lost{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the focus flag must be set without a lock");

}  // namespace

void note_focus_loss() { focus_lost.store(true); }

void install_focus_watch() {
  // On X11 the library calls it on every FocusOut of its windows, in windowed and
  // full-screen mode alike (minimised, another window focused), and it releases every
  // held key there; on Windows when the window is deactivated, where the library
  // releases the keys too.
  set_display_switch_callback(SWITCH_OUT, note_focus_loss);
}

bool take_focus_loss() { return focus_lost.exchange(false) && !focus_in_game_window(); }
