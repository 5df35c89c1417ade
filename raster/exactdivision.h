// Many exact divisions by one divisor: the quotients of integer division (truncated toward zero) from a
// floating-point reciprocal and a correction by the remainder, for numerators of magnitude below 2^52 (where
// the reciprocal's product lies within one of the quotient). The rasterizer divides the attributes of a span
// by its width this way.
#pragma once

#include <cstdint>

struct Texactdivisor {
  std::int64_t den;  // positive
  double inv;
  explicit Texactdivisor(std::int64_t d) : den(d), inv(1.0 / static_cast<double>(d)) {}
  // Whether n is in the range of quotient: |n| < 2^52.
  static bool fits(std::int64_t n) { return n > -(std::int64_t{1} << 52) && n < (std::int64_t{1} << 52); }
  // n / den as the integer division gives it, for n that fits.
  std::int64_t quotient(std::int64_t n) const {
    std::int64_t q = static_cast<std::int64_t>(static_cast<double>(n) * inv);
    const std::int64_t r = n - q * den;
    if (n >= 0) {
      if (r < 0)
        --q;
      else if (r >= den)
        ++q;
    } else {
      if (r > 0)
        ++q;
      else if (r <= -den)
        --q;
    }
    return q;
  }
};
