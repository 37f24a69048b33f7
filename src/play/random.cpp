#include "play/random.h"

#include <cstdint>
#include <cstdlib>

int random_int_from(int r, int lo, int hi) {
  const int32_t product = static_cast<int32_t>(r) * (hi - lo + 1);
  return static_cast<int>(static_cast<double>(product) / 32768.0) + lo;
}

// rand() may reach beyond 32767 (glibc's reaches 2^31 - 1); its range is a multiple of
// 32768, so the low 15 bits stay uniform.
int random_int(int lo, int hi) { return random_int_from(std::rand() % 32768, lo, hi); }
