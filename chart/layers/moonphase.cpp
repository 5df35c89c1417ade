// The search for the Moon's phases.
#include "chart/layers/moonphase.h"

#include <cmath>
#include <numbers>

#include "core/base/frames.h"
#include "core/solarsystem/scene.h"

namespace {

constexpr double pi = std::numbers::pi;

// The elongation the Moon still has to gain to reach the target at jdtt, in -pi..pi (radians).
double phaseerror(double jdtt, double target) {
  T3dvector moon, sun;
  sunmoonpositions(jdtt, moon, sun, 1);
  const double elongation = -longitudedifference(sun, moon);
  double e = target - elongation;
  e = std::remainder(e, 2.0 * pi);
  return std::isfinite(e) ? e : 0.0;
}

}  // namespace

double longitudedifference(const T3dvector& a, const T3dvector& b) {
  const T3dvector pole = matrixcolumn(eclipticmatrix, 1);
  const T3dvector pa = a - (a * pole) * pole, pb = b - (b * pole) * pole;
  const double s = (pa % pb) * pole, c = pa * pb;
  if (s == 0.0 && c == 0.0) return 0.0;
  return std::atan2(s, c);
}

double findmoonphase(double jdtt, int forward, double target) {
  savebodystate();
  double e = phaseerror(jdtt, target);
  // A start within the search's own tolerance of a phase is at that phase, in either direction.
  constexpr double attarget = 2e-6 / daysperradian;
  if (forward && e < -attarget) e += 2.0 * pi;
  if (!forward && e > attarget) e -= 2.0 * pi;
  double date = jdtt;
  double d = e * daysperradian;
  for (int step = 0; step < moonphasemaxsteps; ++step) {
    date += d;
    d = phaseerror(date, target) * daysperradian;
    if (std::fabs(d) <= 1e-6) break;
  }
  restorebodystate();
  return date;
}
