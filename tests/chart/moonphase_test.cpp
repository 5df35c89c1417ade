// The Moon phase search against PyEphem's phases of 2000-2030, and its edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "chart/layers/moonphase.h"
#include "core/base/frames.h"
#include "core/base/timescales.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/ephemerides.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/scene.h"
#include "tests/statusassert.h"

namespace {

constexpr double pi = std::numbers::pi;
constexpr double minute = 1.0 / 1440.0;  // days

struct Tphase {
  double jdtt;
  int kind;  // 0 new, 1 first quarter, 2 full, 3 last quarter
};
const Tphase ephemphases[] = {
#include "tests/chart/data/moonphase_reference.inc"
};

class MoonPhase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(succeeded(loadephemerides())); }
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    freebodytable();
    resettimescales();
    currentjd = 2451545.0;
    calcframes();
    observer_body = bodyearth;
  }
};

// Every phase of 31 years, found forward from three days before and backward from three days after, lies within
// a minute of PyEphem's (its Moon is a shorter series than ours; the differences are tens of seconds).
TEST_F(MoonPhase, PhasesOf2000To2030AgreeWithPyEphemWithinAMinute) {
  ASSERT_GT(std::size(ephemphases), 1500u);
  double worst = 0;
  for (const Tphase& p : ephemphases) {
    const double target = p.kind * pi / 2.0;
    const double forward = findmoonphase(p.jdtt - 3.0, 1, target);
    const double backward = findmoonphase(p.jdtt + 3.0, 0, target);
    EXPECT_NEAR(forward, p.jdtt, minute) << "phase " << p.kind << " at JD " << p.jdtt << " searched forward";
    EXPECT_NEAR(backward, p.jdtt, minute) << "phase " << p.kind << " at JD " << p.jdtt << " searched backward";
    worst = std::max({worst, std::fabs(forward - p.jdtt), std::fabs(backward - p.jdtt)});
  }
  std::printf("largest difference from PyEphem: %.1f s\n", worst * 86400.0);
}

// A forward search for the new Moon from just after one finds the next, a synodic month later; a search from a
// phase instant returns that instant in both directions.
TEST_F(MoonPhase, ForwardSkipsThePhaseJustPassedAndAPhaseInstantIsItsOwnAnswer) {
  const double newmoon = findmoonphase(2451545.0, 1, 0.0);  // 2000-01-06
  EXPECT_NEAR(newmoon, 2451550.2602, minute);
  const double next = findmoonphase(newmoon + 0.01, 1, 0.0);
  EXPECT_NEAR(next - newmoon, 29.5, 0.5);
  EXPECT_NEAR(findmoonphase(newmoon, 0, 0.0), newmoon, 1e-5);
  EXPECT_NEAR(findmoonphase(newmoon, 1, 0.0), newmoon, 1e-5);
  const double previous = findmoonphase(newmoon - 0.01, 0, 0.0);
  EXPECT_NEAR(newmoon - previous, 29.5, 0.5);
}

// The search leaves the body table as it found it.
TEST_F(MoonPhase, TheBodyTableIsRestored) {
  calcframesfor(2460000.5);
  updatebody(2460000.5, bodyearth);
  updatebody(2460000.5, bodymoon);
  const T3dvector earth = *bodytable[bodyearth].position, moon = *bodytable[bodymoon].position;
  findmoonphase(2460000.5, 1, pi);
  EXPECT_EQ(*bodytable[bodyearth].position, earth);
  EXPECT_EQ(*bodytable[bodymoon].position, moon);
}

// Inputs without an answer end the search with a defined date instead of looping or returning NaN garbage.
TEST_F(MoonPhase, UndefinedInputsEndTheSearch) {
  const double nan = std::nan("");
  const double r = findmoonphase(2451545.0, 1, nan);
  EXPECT_TRUE(std::isfinite(r));
  EXPECT_DOUBLE_EQ(longitudedifference(T3dvector(0, 0, 0), T3dvector(1, 0, 0)), 0.0);
}

// The longitude difference is minus the difference of ecliptic longitudes: a point 90 degrees of longitude east
// of another gives -pi/2.
TEST_F(MoonPhase, LongitudeDifferenceSign) {
  T3dvector a(1, 0, 0), b(0, 0, 1);
  a = a * eclipticmatrix;
  b = b * eclipticmatrix;
  EXPECT_NEAR(longitudedifference(a, b), -pi / 2.0, 1e-12);
  EXPECT_NEAR(longitudedifference(b, a), pi / 2.0, 1e-12);
  // Latitude does not count.
  const T3dvector c = (T3dvector(0, 0.7, 1)) * eclipticmatrix;
  EXPECT_NEAR(longitudedifference(a, c), -pi / 2.0, 1e-12);
}

}  // namespace
