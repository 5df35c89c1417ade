// Shared set-up of the eclipse tests: the series tables loaded once, the sky model's clock, frames and body
// table put back to a known state around each test, Earth-fixed sites, and the reference tables produced by
// swetest (swetest_reference.inc, written by swetest_reference.py).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "core/solarsystem/bodies.h"
#include "core/solarsystem/ephemerides.h"
#include "core/base/frames.h"
#include "core/solarsystem/observer.h"
#include "core/base/timescales.h"
#include "eclipses/sunmoon.h"
#include "tests/statusassert.h"

namespace eclipsetest {

constexpr double kPi = std::numbers::pi;
constexpr double degree = kPi / 180.0;     // radians
constexpr double second = 1.0 / 86400.0;   // days
constexpr double minute = 60 * second;     // days
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// One global solar eclipse as swetest lists it.
struct Tswesolar {
  const char* date;  // day.month.year of the maximum (UT)
  int type;          // 1 partial, 2 annular, 3 hybrid, 4 total
  double jdut;       // maximum, Julian day UT
  double deltat;     // swetest's TT - UT, seconds
  double longitude;  // place of greatest eclipse: east longitude, degrees
  double latitude;   // geodetic latitude, degrees
  int central;       // 1 when the shadow's axis meets the Earth
  double jdtt() const { return jdut + deltat * second; }
};
// One lunar eclipse as swetest lists it.
struct Tswelunar {
  const char* date;
  int type;             // 1 penumbral, 2 partial, 3 total
  double jdut;          // maximum, UT
  double deltat;        // seconds
  double umbral;        // umbral magnitude at the maximum
  double penumbral;     // penumbral magnitude at the maximum
  double contacts[6];   // P1 U1 U2 U3 U4 P4, UT (kNone where the type has none)
  double jdtt() const { return jdut + deltat * second; }
};
// The local circumstances of one place.
struct Tswelocal {
  const char* place;
  double longitude;  // degrees, east positive
  double latitude;   // degrees (geodetic)
  double height;     // metres
  double jdut;       // the local maximum, UT
  double deltat;     // seconds
  double magnitude;  // covered fraction of the Sun's diameter, or the diameter ratio in a central phase
  int central;       // 1 inside the path of the total or annular phase
  double jdtt() const { return jdut + deltat * second; }
};

#include "tests/eclipses/swetest_reference.inc"

// The year of a swetest date text "d.mm.yyyy".
inline int yearof(const char* date) { return std::atoi(std::strrchr(date, '.') + 1); }

// A place on the Earth ellipsoid (a = 6378137 m, b = 6356755 m) in the Earth-fixed frame of the eclipse code:
// x to latitude 0 longitude 0, y to the north pole, z to latitude 0 longitude 90 degrees east. Geodetic
// latitude and east longitude in degrees, height in metres.
inline T3dvector earthsite(double latitude_deg, double eastlongitude_deg, double height_m) {
  constexpr double a = 6378137.0, b = 6356755.0;
  const double phi = latitude_deg * degree, lambda = eastlongitude_deg * degree;
  const double psi = std::atan2(b * b * std::sin(phi), a * a * std::cos(phi));
  const double r = 1 / std::sqrt(std::pow(std::cos(psi) / a, 2) + std::pow(std::sin(psi) / b, 2));
  const T3dvector surface(r * std::cos(psi) * std::cos(lambda), r * std::sin(psi), r * std::cos(psi) * std::sin(lambda));
  const T3dvector up(std::cos(phi) * std::cos(lambda), std::sin(phi), std::cos(phi) * std::sin(lambda));
  return surface + up * height_m;
}

// The sky model tests: the tables loaded once; the clock at J2000, the frames, Delta T and the body table put
// back before and after each test.
class EclipseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(succeeded(loadephemerides())); }
  void SetUp() override { reset(); }
  void TearDown() override {
    EXPECT_EQ(Tbodystateguard::depth(), 0);
    reset();
  }
  static void reset() {
    freebodytable();
    resettimescales();
    currentjd = 2451545.0;
    calcframes();
    observer_body = bodyearth;
    observer_latitude = 45.47 * degree;
    observer_longitude = -9.19 * degree;
    observer_height = 120;
  }
};

// A source of straight-line geometry for tests of the formulas: the Sun fixed at 1 AU on -x, the Moon on a
// line at constant speed. moon(t) = moon0 + velocity (t - t0). rotation: the identity.
class Tlinearsunmoon final : public Tsunmoonsource {
 public:
  T3dvector sun{-149597870700.0, 0, 0};
  T3dvector moon0{384400e3, 0, 0};
  T3dvector velocity{0, 0, 0};  // metres per day
  double t0 = 2451545.0;
  int calls = 0;
  void positions(double jdtt, T3dvector& moon, T3dvector& s) override {
    ++calls;
    moon = moon0 + velocity * (jdtt - t0);
    s = sun;
  }
  T3x3matrix rotation(double) override { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }
};

}  // namespace eclipsetest
