// The wait of the screens that stand still until a key is pressed.
#pragma once

// Takes one key press from the queue, sleeping until there is one. With keep_showing,
// back_buffer is shown again while it waits (after a switch back to the display, and
// once a second). Returns false, without taking a key, when the program is asked to end.
bool wait_for_key(bool keep_showing);

// Empties the key queue after a rest of 20 ms, for a screen that takes keys from the
// queue and must not take the press that opened it.
void empty_key_queue();
