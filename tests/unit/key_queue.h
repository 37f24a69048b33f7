// The key queue of the headless tests. The library has no keyboard driver without a
// display, so the tests hand keypressed() and readkey() their own queue through
// install_keyboard_hooks: a script of keys to read and of actions (holding or releasing
// keys) to take when the program next looks for a key.
#pragma once

#include <functional>

// readkey() takes the next key; keypressed() reports it.
void queue_key(int key_value);
// Run when keypressed() is next asked and no key is ahead of it; that call reports no
// key, so the program redraws with the keys the action held.
void queue_action(std::function<void()> action);
void clear_key_queue();
bool key_queue_empty();
// How many times readkey() found the queue empty (it then returns 0 at once).
int empty_reads();

void install_test_key_queue();
