// The seal at the end of gamegfx.dat: 8 bytes "TSSRSEAL" and the FNV-1a 64-bit hash
// of every byte before it, big-endian. The library's loader stops at the end of its
// object list, so the trailer does not disturb it; the game checks it before loading,
// since the loader trusts the file and can crash on a damaged one.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr char seal_magic[] = "TSSRSEAL";
constexpr std::size_t seal_magic_size = 8;
constexpr std::size_t seal_size = seal_magic_size + 8;
// Object 0 of a sealed datafile starts with this text, so that a sealed file that lost
// its seal (a cut-off copy) is known for what it is.
constexpr char sealed_marker[] = "Tessora datafile, sealed.";

inline std::uint64_t seal_hash(const unsigned char *data, std::size_t size) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 1099511628211ull;
  }
  return hash;
}
