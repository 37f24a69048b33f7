// Uniform choices from the standard library's generator.
#pragma once

// A whole number from lo to hi, from rand() brought to 0..32767.
int random_int(int lo, int hi);
// The same choice for a given generator value r (0 to 32767).
int random_int_from(int r, int lo, int hi);
