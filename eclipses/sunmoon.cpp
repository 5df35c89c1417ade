// The Sun-Moon seam, the body-state guard and the window fit.
#include "eclipses/sunmoon.h"

#include <cmath>
#include <numbers>

#include "core/solarsystem/scene.h"
#include "eclipses/solar.h"

namespace {

class Tskymodelsunmoon final : public Tsunmoonsource {
 public:
  void positions(double jdtt, T3dvector& moon, T3dvector& sun) override { sunmoonpositions(jdtt, moon, sun, 1); }
  T3x3matrix rotation(double jdtt) override {
    T3x3matrix m;
    eclipserotation(jdtt, m);
    return m;
  }
  bool mayeclipse(double jdtt) override {
    // The span of the Moon's series (keplerfallback, core/solarsystem/ephemerides.cpp, about 1400 BC to AD 3000);
    // outside it the sky model blends the Moon into a fixed Kepler orbit whose node does not move.
    if (!(jdtt > 1209707.5 && jdtt < 2816787.5)) return true;
    // The Moon's mean argument of latitude (Meeus, Astronomical Algorithms, 2nd ed., 47.5), degrees.
    const double t = (jdtt - 2451545.0) / 36525.0;
    const double f = 93.2720950 + t * (483202.0175233 + t * (-0.0036539 + t * (-1.0 / 3526000 + t / 863310000)));
    return std::fabs(std::sin(f * (std::numbers::pi / 180))) <= 0.5;
  }
};

Tskymodelsunmoon skymodel;
int guarddepth = 0;

// cos(pi k / 8), k = 0..8: the nodes of the window on [-1, 1], from the end to the start.
constexpr double nodex[Tsunmoonwindow::nodecount] = {
    1.0, 0.92387953251128674, 0.70710678118654757, 0.38268343236508984, 0.0,
    -0.38268343236508984, -0.70710678118654757, -0.92387953251128674, -1.0};

}  // namespace

Tsunmoonsource& skymodelsunmoon() { return skymodel; }

Tbodystateguard::Tbodystateguard() {
  if (guarddepth++ == 0) savebodystate();
}

Tbodystateguard::~Tbodystateguard() {
  if (--guarddepth == 0) restorebodystate();
}

int Tbodystateguard::depth() { return guarddepth; }

// ---- Tsunmoonwindow ------------------------------------------------------------------------------------------

Tsunmoonwindow::Tsunmoonwindow(Tsunmoonsource& source, double centre, double halfwidth)
    : source_(source), centre_(centre), halfwidth_(halfwidth) {
  for (int k : {0, 4, 8}) source_.positions(time(k), moon_[k], sun_[k]);
}

double Tsunmoonwindow::time(int k) const { return centre_ + halfwidth_ * nodex[k]; }

void Tsunmoonwindow::complete() {
  if (completed_) return;
  for (int k : {1, 2, 3, 5, 6, 7}) source_.positions(time(k), moon_[k], sun_[k]);
  completed_ = true;
}

void Tsunmoonwindow::positions(double jdtt, T3dvector& moon, T3dvector& sun) {
  const double x = (jdtt - centre_) / halfwidth_;
  if (!completed_ || !(std::fabs(x) <= 1.0)) return source_.positions(jdtt, moon, sun);
  // Barycentric form for the Chebyshev extreme points: weights (-1)^k, halved at both ends.
  T3dvector m(0, 0, 0), s(0, 0, 0);
  double sum = 0;
  for (int k = 0; k < nodecount; ++k) {
    const double d = x - nodex[k];
    if (d == 0) {
      moon = moon_[k];
      sun = sun_[k];
      return;
    }
    double w = (k & 1) ? -1.0 : 1.0;
    if (k == 0 || k == nodecount - 1) w *= 0.5;
    w /= d;
    m += moon_[k] * w;
    s += sun_[k] * w;
    sum += w;
  }
  moon = m * (1.0 / sum);
  sun = s * (1.0 / sum);
}

T3x3matrix Tsunmoonwindow::rotation(double jdtt) { return source_.rotation(jdtt); }

// ---- The quick test ------------------------------------------------------------------------------------------

double quadraticminimumlength(const T3dvector& start, const T3dvector& middle, const T3dvector& end) {
  const T3dvector b = (end - start) * 0.5, c = (end + start) * 0.5 - middle;
  const auto length2 = [&](double s) { return norm2(middle + b * s + c * (s * s)); };
  // The squared length is a quartic: a coarse scan finds the lowest valley, a golden-section search refines it.
  constexpr int steps = 64;
  constexpr double h = 2.0 / steps;
  double best = -1, bestvalue = length2(-1);
  for (int i = 1; i <= steps; ++i) {
    const double s = -1 + i * h, v = length2(s);
    if (v < bestvalue) best = s, bestvalue = v;
  }
  constexpr double g = 0.3819660112501051;  // 2 - golden ratio
  double lo = std::fmax(-1.0, best - h), hi = std::fmin(1.0, best + h);
  double x1 = lo + g * (hi - lo), x2 = hi - g * (hi - lo);
  double f1 = length2(x1), f2 = length2(x2);
  for (int i = 0; i < 40; ++i) {
    if (f1 < f2) {
      hi = x2, x2 = x1, f2 = f1;
      x1 = lo + g * (hi - lo), f1 = length2(x1);
    } else {
      lo = x1, x1 = x2, f1 = f2;
      x2 = hi - g * (hi - lo), f2 = length2(x2);
    }
  }
  return std::sqrt(std::fmin(bestvalue, std::fmin(f1, f2)));
}
