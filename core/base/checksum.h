// The checksum the derived data files end with (the ephemeris series in binary form, the deep-sky order, the
// resolved constellation figures, the star sprites): FNV-1a, 64 bits, of every byte before it, stored as a
// little-endian u64 trailer. The data build writes it, and so does the program when it builds such a file
// itself; a reader that finds it wrong takes the file as missing. A change of one bit anywhere is always seen
// (each step of the hash is a bijection of its state).
// Reference: G. Fowler, L. C. Noll, K.-P. Vo, "FNV hash", IETF draft-eastlake-fnv.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/bytes.h"

inline constexpr std::uint64_t checksumbasis = 14695981039346656037ull;  // the FNV-1a offset basis
inline constexpr std::size_t checksumbytes = 8;                          // bytes of the trailer

// The checksum of n bytes, continued from `state` (the offset basis starts it).
inline std::uint64_t checksum64(const std::uint8_t* p, std::size_t n, std::uint64_t state = checksumbasis) {
  for (std::size_t i = 0; i < n; ++i) state = (state ^ p[i]) * 1099511628211ull;
  return state;
}
// Appends the checksum of everything in `out` (a std::vector<std::uint8_t> or std::string) as its trailer.
template <class Tbytes>
void appendchecksum(Tbytes& out) {
  appendu64le(out, checksum64(reinterpret_cast<const std::uint8_t*>(out.data()), out.size()));
}
// Whether `size` bytes end with the checksum of the bytes before it.
inline bool checksumtrailerok(const std::uint8_t* p, std::size_t size) {
  return p != nullptr && size >= checksumbytes &&
         checksum64(p, size - checksumbytes) == loadu64le(p + size - checksumbytes);
}
