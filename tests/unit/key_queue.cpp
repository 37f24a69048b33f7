/*
 * Feeds scripted keys and actions to the two keyboard hooks from one queue, strictly in order. An
 * entry with an action is run and used up by whichever hook reaches it first; an entry without one
 * is a key, which stays queued until the read hook takes it.
 */
#include "key_queue.h"

#include <deque>

#include "app/allegro_includes.h"

namespace {

struct Entry {
  int key_value;
  std::function<void()> action;
};

std::deque<Entry> &queue() {
  static std::deque<Entry> q;
  return q;
}

int empty_read_count = 0;

int hooked_keypressed() {
  if (queue().empty()) return 0;
  Entry &front = queue().front();
  if (front.action) {
    // Copied and popped before the call, since the pop destroys the entry and the action may
    // itself change the queue.
    auto action = front.action;
    queue().pop_front();
    action();
    return 0;
  }
  return 1;
}

int hooked_readkey() {
  while (!queue().empty() && queue().front().action) {
    auto action = queue().front().action;
    queue().pop_front();
    action();
  }
  if (queue().empty()) {
    ++empty_read_count;
    return 0;
  }
  const int k = queue().front().key_value;
  queue().pop_front();
  return k;
}

}  // namespace

void queue_key(int key_value) { queue().push_back({key_value, nullptr}); }
void queue_action(std::function<void()> action) { queue().push_back({0, std::move(action)}); }
void clear_key_queue() {
  queue().clear();
  empty_read_count = 0;
}
bool key_queue_empty() { return queue().empty(); }
int empty_reads() { return empty_read_count; }

void install_test_key_queue() { install_keyboard_hooks(hooked_keypressed, hooked_readkey); }
