// How closely the kernel keeps the program's timed wake-ups.
#pragma once

// Lets the kernel fold the wake-ups of this thread, and of the threads it starts after,
// together within a millisecond. Call before allegro_init, whose threads inherit it.
// Nothing where the system has no such setting (it is Linux's own).
void allow_timer_slack();
