// What the lunar and the solar search share: the golden-section search of a maximum, the mean phases of the
// Moon and the walk over the lunations of a range of years. Internal to the eclipse module.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/base/calendar.h"
#include "eclipses/sunmoon.h"

namespace eclipsesearch {

// The golden-section fraction and its tolerance (day).
inline constexpr double golden = 0.38197;
inline constexpr double goldentolerance = 1e-7;

struct Tgoldenresult {
  double last;       // the last probe
  double best;       // the best point found
  double bestvalue;  // f there
};

// Golden-section search for the least f on [a, c], starting from the interior point b; stops once the bracket
// is no wider than 1e-7 day (about 35 probes on two days). Each probe goes into the wider side of the bracket.
template <class F>
Tgoldenresult goldensection(F&& f, double a, double b, double c) {
  double fb = f(b), x = b;
  while (std::fabs(c - a) > goldentolerance) {
    x = (a + c) / 2 > b ? b + golden * (c - b) : b + golden * (a - b);
    const double fx = f(x);
    if (fx < fb) {
      // The probe is the new best point; the old one bounds the far side.
      (x > b ? a : c) = b;
      b = x;
      fb = fx;
    } else {
      (x > b ? c : a) = x;
    }
  }
  return {x, b, fb};
}

// The least f within one day of jdtt, as the searches take it: the last probe of the golden-section search on
// [jdtt - 1, jdtt + 1] from the interior point 0.76394 day after the start.
template <class F>
double goldenminimumnear(F&& f, double jdtt) {
  return goldensection(f, jdtt - 1, jdtt - 1 + 2 * golden, jdtt + 1).last;
}

// What the quick test of a lunation adds to the reach of the penumbra, metres: the quadratic through the three
// coarse nodes of a two-day window misses the least distance between the Moon (or the shadow's axis) and the
// Earth's shadow (or centre) by 7 km at most over 1900-2100.
inline constexpr double quicktestmargin = 500e3;

// The mean new moon (phase 0) or full moon (phase 0.5) of lunation k counted from the new moon at the start of
// 1900: Julian day (TT).
inline double meanphase(std::int64_t k, double phase) {
  const double n = static_cast<double>(k) + phase;
  const double t = static_cast<double>(static_cast<long double>(n) * (1.0L / 1236.85L));  // centuries
  return 2415020.75933 + 29.53058868 * n + t * t * (0.0001178 - 1.55e-7 * t) +
         0.00033 * std::sin(2.907020402 + t * (2.319018977 - 0.0001600990522854399 * t));
}


// The first and last lunation examined for firstyear..lastyear: 12 lunations of margin on each side, bounds
// truncated toward zero.
inline std::int64_t firstlunation(int firstyear) {
  return static_cast<std::int64_t>(std::trunc((firstyear - 1900.0) * 12.3685 - 12));
}
inline std::int64_t lastlunation(int lastyear) {
  return static_cast<std::int64_t>(std::trunc((lastyear - 1900.0) * 12.3685 + 12));
}

// Room for the eclipses of a range, reserved at once because the solar records are large (3 kB) and a growing list
// would copy them over and over: about 2.4 solar and 2.4 lunar eclipses a year (at most 0.21 a lunation over any
// century), up to 8192 records (some 3300 years); longer lists grow from there.
inline std::size_t expectedeclipses(int firstyear, int lastyear) {
  const std::int64_t lunations = lastlunation(lastyear) - firstlunation(firstyear) + 1;
  if (lunations <= 0) return 0;
  return static_cast<std::size_t>(std::fmin(0.21 * static_cast<double>(lunations) + 4, 8192));
}

// Calls examine(mean phase) for every lunation from firstlunation(firstyear) to lastlunation(lastyear), reporting
// the fraction done after each one; stops when progress answers that the user cancelled. A range of a single
// lunation reports 1.
template <class F>
void forlunations(int firstyear, int lastyear, double phase, const Teclipseprogress& progress, F&& examine) {
  const std::int64_t k0 = firstlunation(firstyear), k1 = lastlunation(lastyear);
  for (std::int64_t k = k0; k <= k1; ++k) {
    examine(meanphase(k, phase));
    const float fraction = k1 > k0 ? static_cast<float>(static_cast<double>(k - k0) / static_cast<double>(k1 - k0))
                                   : 1.0f;
    if (progress && progress(fraction)) break;
  }
}

// True when the calendar year of jdtt (TT; Julian calendar before the reform) is firstyear..lastyear.
inline bool inyears(double jdtt, int firstyear, int lastyear) {
  Tdatetime date;
  jdtodate(date, jdtt);
  return date.year >= firstyear && date.year <= lastyear;
}

// The least length over the window of a vector of the Sun-Moon geometry, f(moon, sun), from the quadratic through
// its values at the three coarse nodes (metres).
template <class F>
double coarseleastlength(const Tsunmoonwindow& window, F&& f) {
  return quadraticminimumlength(f(window.moonat(8), window.sunat(8)), f(window.moonat(4), window.sunat(4)),
                                f(window.moonat(0), window.sunat(0)));
}

// The lunations of a search that may hold an eclipse, each with its two-day window around the mean phase: skipped
// when the source rules the lunation out, or when clear(window), on the three coarse nodes, finds the Moon well
// clear of the shadow; otherwise examine(mean phase, window) gets the completed window.
template <class Clear, class Examine>
void forcandidates(int firstyear, int lastyear, double phase, const Teclipseprogress& progress,
                   Tsunmoonsource& source, Clear&& clear, Examine&& examine) {
  forlunations(firstyear, lastyear, phase, progress, [&](double jde) {
    if (!source.mayeclipse(jde)) return;
    Tsunmoonwindow window(source, jde, 1.0);
    if (clear(window)) return;
    window.complete();
    examine(jde, window);
  });
}

}  // namespace eclipsesearch
