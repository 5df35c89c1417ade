#include "core/solarsystem/bodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "core/base/datafiles.h"
#include "core/solarsystem/scene.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/solarsystem/ephemerides.h"
#include "core/solarsystem/orbits.h"
#include "platform/platform.h"
#include "tests/core/testsupport.h"
#include "tests/statusassert.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double arcsec = kPi / 648000.0;  // radians
constexpr double degree = kPi / 180.0;     // radians
constexpr double au = 149597870660.0;      // metres

struct Tephemerisreference {
  double jd;
  int body;  // 0 Mercury, 1 Venus, 2 barycentre, 3 Mars .. 8 Pluto, 9 Moon, 10 Earth
  double lon, lat, dist;
};
#include "tests/core/ephemerides_reference.inc"

struct Tlibrationreference {
  double jd, phi, theta, psi;
};
#include "tests/core/moonorientation_reference.inc"

// The elementary rotations R1(a) and R3(a) (about the first and third axes) as matrices in the library's
// layout.
T3x3matrix R1(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return T3x3matrix(1, 0, 0, 0, c, s, 0, -s, c);
}
T3x3matrix R3(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return T3x3matrix(c, s, 0, -s, c, 0, 0, 0, 1);
}

// Angle between two directions, radians.
double separation(const T3dvector& a, const T3dvector& b) { return std::atan2(length(a % b), a * b); }

// Rotation angle of a * transpose(b) for two rotation matrices (radians).
double rotationangle(const T3x3matrix& a, const T3x3matrix& b) {
  const T3x3matrix d = a * transpose(b);
  const double c = 0.5 * (d[0] + d[4] + d[8] - 1.0);
  const double s = 0.5 * std::sqrt(std::pow(d[7] - d[5], 2) + std::pow(d[2] - d[6], 2) + std::pow(d[3] - d[1], 2));
  return std::atan2(s, c);
}

// The body-fixed -> scene matrix of DE405's lunar Euler angles (3-1-3, principal axes against the ICRF),
// in the program's axes: x to the mean Earth, y the pole.
T3x3matrix de405orientation(const Tlibrationreference& r) {
  // R = R3(psi) R1(theta) R3(phi) takes ICRF (X, Y, Z) to body axes; the body -> scene matrix is its
  // transpose with rows and columns in the order (X, Z, Y).
  // Ordinary products with the library's (reversed) order: a * b is b a.
  const T3x3matrix R = R3(r.phi) * R1(r.theta) * R3(r.psi);
  const T3x3matrix Rt = transpose(R);
  const int o[3] = {0, 2, 1};
  T3x3matrix m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[3 * i + j] = Rt[3 * o[i] + o[j]];
  return m;
}

class Bodies : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(succeeded(loadephemerides()));
    ASSERT_TRUE(succeeded(loadrotationterms()));
  }
  void SetUp() override {
    freebodytable();
    observer_body = bodyearth;
    observer_absolute = 0;
    observer_height = 0;
    chartview.field = 1.0;
  }
  // Frames and table at jd.
  static void at(double jd) {
    calcframesfor(jd);
    updatesolarsystem(jd);
  }
};

// The Moon's orientation follows DE405 over 1960-2060.
TEST_F(Bodies, MoonOrientationFollowsDe405) {
  double worst = 0;
  for (const auto& r : de405librations) {
    calcframesfor(r.jd);
    T3x3matrix m, rate;
    moonorientation(r.jd, m, &rate);
    const double err = rotationangle(m, de405orientation(r)) / arcsec;
    EXPECT_LE(err, 1.0) << "JD " << r.jd;
    worst = std::fmax(worst, err);
    // The rate is the change over one second.
    T3x3matrix earlier;
    moonorientation(r.jd - 1.0 / 86400.0, earlier, nullptr);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i] - rate[i], earlier[i], 5e-11) << "element " << i;
  }
  std::printf("Moon orientation against DE405 (1960-2060): largest %.3f\"\n", worst);
}

// The Moon's prime meridian faces the Earth, its pole is near the ecliptic pole; also far outside the span of
// the fit (AD 1000 and 3000).
TEST_F(Bodies, MoonFacesTheEarth) {
  for (double jd : {2086302.5, 2440000.5, 2451545.0, 2460000.5, 2816000.5}) {
    at(jd);
    const T3x3matrix& m = *bodytable[bodymoon].orientation;
    const T3dvector primemeridian = T3dvector(1, 0, 0) * m;
    const T3dvector toearth = *bodytable[bodyearth].position - *bodytable[bodymoon].position;
    EXPECT_LT(separation(primemeridian, toearth), 10 * degree) << "JD " << jd;
    const T3dvector pole = T3dvector(0, 1, 0) * m;
    const T3dvector eclipticpole = T3dvector(0, 1, 0) * eclipticmatrix;
    EXPECT_NEAR(separation(pole, eclipticpole), 1.543 * degree, 0.05 * degree);
  }
}

// Positions in the scene frame against JPL DE431 (1900-2100): planets and barycentre heliocentric, the Earth
// from the barycentre and the Moon, the Moon geocentric; with the series' own fit as tolerance.
TEST_F(Bodies, PositionsMatchDe431InTheSceneFrame) {
  const int rowof[11] = {1, 2, bodybarycentre, 4, 5, 6, 7, 8, 9, bodymoon, bodyearth};
  const double limit[11] = {1, 1, 1, 1, 1, 1, 1, 3, 7, 1, 1};
  double worst[11] = {};
  double computed = 0;
  for (const auto& r : de431reference) {
    if (r.jd != computed) at(computed = r.jd);
    const T3dvector ecl = polar_d(r.dist * au, r.lon * degree, r.lat * degree);
    T3dvector want, got;
    if (r.body == 9) {
      want = ecl * eclipticmatrix;  // ecliptic of date -> scene
      got = *bodytable[bodymoon].position - *bodytable[bodyearth].position;
    } else {
      want = ecl * eclipticj2000matrix;
      got = *bodytable[rowof[r.body]].position;
    }
    const double angle = separation(want, got) / arcsec;
    const double radial = std::fabs(length(got) - length(want)) / length(want) / arcsec;
    SCOPED_TRACE(::testing::Message() << "body " << r.body << " JD " << r.jd);
    EXPECT_LE(angle, limit[r.body]);
    EXPECT_LE(radial, limit[r.body]);
    worst[r.body] = std::fmax(worst[r.body], std::fmax(angle, radial));
  }
  std::printf("scene positions against DE431: Earth %.3f\", Moon %.3f\", barycentre %.3f\", Mars %.3f\"\n",
              worst[10], worst[9], worst[2], worst[3]);
}

// Each one-second-earlier vector is the position one second earlier.
TEST_F(Bodies, OneSecondEarlierVectorsAreOneSecondEarlier) {
  const double jd = 2455000.25, s = 1.0 / 86400.0;
  at(jd - s);
  T3dvector before[11];
  for (int i = 0; i <= 10; ++i) before[i] = *bodytable[i].position;
  at(jd);
  for (int i = 1; i <= 10; ++i) {
    const double speed = length(*bodytable[i].position - before[i]);
    EXPECT_LT(length(*bodytable[i].position1s - before[i]), 1e-4 * speed + 1e-3) << "body " << i;
  }
}

// Sidereal time: GMST plus the equation of the equinoxes. Reference: ERFA gmst82 + eqeq94
// (tests/core/reference/frames_reference.py, Debian python3-erfa 2.0.0). Within 5 ms of time (0.075") over
// 1950-2050; what is left is the small equinox terms that eqeq94 adds (0.003").
TEST_F(Bodies, SiderealTimeMatchesErfa) {
  struct {
    double ut, tt, gast;
  } cases[] = {
      {2433282.500000000, 2433282.500800741, 1.7466355671381721},
      {2433283.000000000, 2433283.000800741, 4.8968298727709643},
      {2451545.000000000, 2451545.000800741, 4.894899290730681},
      {2451544.500000000, 2451544.500800741, 1.7447052420936064},
      {2469807.500000000, 2469807.500800741, 1.7601576928112748},
      {2469807.250000000, 2469807.250800741, 0.18506070286849094},
      {2442261.611794309, 2442261.612595050, 6.1184978707222584},
      {2463286.628390432, 2463286.629191173, 3.4869883891892961},
      {2435530.240045298, 2435530.240846039, 1.0816776124318452},
      {2463316.395628735, 2463316.396429476, 2.5365756378671347},
      {2449215.654957789, 2449215.655758530, 0.35494874237139473},
      {2454085.402067361, 2454085.402868102, 0.85776016097340402},
      {2444892.238621425, 2444892.239422166, 5.0454562323840486},
      {2437686.761743025, 2437686.762543766, 3.7585589313387215},
      {2438115.999674693, 2438116.000475434, 0.071221664553271224},
      {2461766.326786860, 2461766.327587601, 0.57127061337647567},
  };
  double worst = 0;
  for (const auto& c : cases) {
    calcframesfor(c.tt);
    const double got = siderealtime(c.ut);
    EXPECT_EQ(got, greenwichsiderealtime);
    EXPECT_GE(got, 0.0);
    EXPECT_LT(got, 2 * kPi);
    const double diff = std::fabs(std::remainder(got - c.gast, 2 * kPi)) / arcsec;
    EXPECT_LT(diff, 0.075) << "UT " << c.ut;  // 5 ms of time
    worst = std::fmax(worst, diff);
  }
  std::printf("sidereal time against ERFA: largest %.4f\"\n", worst);
}

// The day is split at 0h UT: at 0h the result is the 0h value plus the equation of the equinoxes, and the
// rate through the day is the sidereal rate.
TEST_F(Bodies, SiderealTimeSplitsTheDayAtZeroHours) {
  calcframesfor(2451545.0);
  const double at0h = siderealtime(2451544.5);
  const double justbefore = siderealtime(2451544.5 - 1e-9);
  EXPECT_NEAR(std::remainder(at0h - justbefore, 2 * kPi), 0, 1e-6);
  const double noon = siderealtime(2451545.0);
  // 12 solar hours = 12.0329 sidereal hours.
  EXPECT_NEAR(std::remainder(noon - at0h, 2 * kPi), std::remainder(kPi * 1.00273790935, 2 * kPi), 1e-7);
}

// The Earth's prime meridian points to the apparent sidereal time in the true equator of date.
TEST_F(Bodies, EarthTurnsBySiderealTime) {
  const double jd = 2458849.5;
  at(jd);
  const double s = siderealtime(tttout(jd));
  const T3dvector meridian = T3dvector(1, 0, 0) * *bodytable[bodyearth].orientation;
  const T3dvector inequator = equatormatrix * meridian;  // scene -> true equator of date
  EXPECT_NEAR(std::atan2(inequator.z, inequator.x), std::remainder(s, 2 * kPi), 1e-12);
  EXPECT_NEAR(inequator.y, 0, 1e-12);
  // One second earlier the Earth has turned back by 1.0027 seconds of sidereal time (to the 4e-5 s that a
  // Julian day resolves).
  const T3dvector earlier = equatormatrix * (T3dvector(1, 0, 0) * *bodytable[bodyearth].orientation1s);
  EXPECT_NEAR(std::remainder(std::atan2(inequator.z, inequator.x) - std::atan2(earlier.z, earlier.x), 2 * kPi),
              7.2921158e-5, 7.2921158e-5 * 1e-4);
}

// The elements give the IAU body frame: ICRF -> body is R3(W) R1(90 deg - delta) R3(90 deg + alpha) with the
// IAU W, which is the table's W0 - 90 deg. Body x is the prime meridian, the program's y the pole (IAU z) and
// its z the IAU y.
TEST_F(Bodies, ElementsGiveTheIauBodyFrame) {
  for (int row : {1, 4, 5, 17, 30}) {
    const double jd = 2455197.5;
    const double d = jd - 2451545.0, T = d / 36525.0;
    const double* e = bodytable[row].rotation;
    const double alpha = (e[0] + e[1] * T) * degree, delta = (e[2] + e[3] * T) * degree;
    const double w = (e[4] - 90.0 + e[5] * d) * degree;
    // Ordinary product R3(W) R1(90 - delta) R3(90 + alpha), written in the library's reversed order.
    const T3x3matrix iau = R3(kPi / 2 + alpha) * R1(kPi / 2 - delta) * R3(w);
    const T3x3matrix m = rotationmatrix(row, jd, 0, 0, 0);
    const T3dvector x = T3dvector(1, 0, 0) * m, y = T3dvector(0, 1, 0) * m, z = T3dvector(0, 0, 1) * m;
    // Rows of the IAU matrix are the body axes in ICRF (X, Y, Z); scene axes are (X, Z, Y).
    EXPECT_LT(length(x - T3dvector(iau[0], iau[2], iau[1])), 1e-9) << "row " << row;
    EXPECT_LT(length(y - T3dvector(iau[6], iau[8], iau[7])), 1e-9) << "row " << row;
    EXPECT_LT(length(z - T3dvector(iau[3], iau[5], iau[4])), 1e-9) << "row " << row;
  }
}

// Neptune's and the satellites' periodic terms move the pole as the 1994 report says.
TEST_F(Bodies, PeriodicTermsMoveThePoles) {
  const double jd = 2451545.0;
  at(jd);
  // Neptune: N = 357.85 deg: alpha += 0.7 sin N, delta -= 0.51 cos N.
  const double n = 357.85 * degree;
  const T3dvector pole = T3dvector(0, 1, 0) * *bodytable[8].orientation;
  EXPECT_LT(separation(pole, polar_d(1, (299.36 + 0.7 * std::sin(n)) * degree, (43.46 - 0.51 * std::cos(n)) * degree)),
            1e-12);
  // Mimas: alpha += 13.56 sin S3, delta -= 1.53 cos S3 (the table's sign), S3 = 177.40 deg at J2000.
  observer_body = 12;  // on Mimas: Saturn's group is computed whatever the field
  at(jd);
  const double s3 = 177.40 * degree;
  const T3dvector mimas = T3dvector(0, 1, 0) * *bodytable[12].orientation;
  EXPECT_LT(separation(mimas, polar_d(1, (40.66 + 13.56 * std::sin(s3)) * degree, (83.52 - 1.53 * std::cos(s3)) * degree)),
            1e-12);
}

// Charon circles Pluto in Pluto's equator, at 19405 km, once per Pluto day.
TEST_F(Bodies, CharonOrbitsInPlutosEquator) {
  const double jd = 2455000.5;
  at(jd);
  const T3dvector p = *bodytable[bodycharon].position - *bodytable[bodypluto].position;
  EXPECT_NEAR(length(p), 19405000.0, 1e-3);
  const T3dvector later = [&] {
    at(jd + 0.5);
    return *bodytable[bodycharon].position - *bodytable[bodypluto].position;
  }();
  const T3dvector normal = p % later;
  const T3dvector pole = T3dvector(0, 1, 0) * *bodytable[bodypluto].orientation;
  EXPECT_GT(std::fabs(normal * pole) / (length(normal) * length(pole)), std::cos(1.0 * degree));
  // Charon keeps one face to Pluto: its prime meridian turns with the orbit.
  const T3dvector meridian = T3dvector(1, 0, 0) * *bodytable[bodycharon].orientation;
  at(jd);
  const T3dvector meridian0 = T3dvector(1, 0, 0) * *bodytable[bodycharon].orientation;
  EXPECT_NEAR(separation(meridian0, meridian), separation(p, later), 0.01 * degree);
}

// Jupiter's extra matrices: its orientation, and the same pole turned to System I and System II longitudes.
TEST_F(Bodies, JupiterSystemMatrices) {
  const double jd = 2458000.3, d = jd - 2451545.0;
  at(jd);
  EXPECT_EQ(jupitermatrices[0], *bodytable[5].orientation);
  const T3dvector pole = T3dvector(0, 1, 0) * *bodytable[5].orientation;
  const double w = 133.3 + 870.27 * d;
  const double systems[2] = {157.1 + 877.9 * d, 374.95 + 870.536 * d};
  for (int k = 0; k < 2; ++k) {
    const T3x3matrix& m = jupitermatrices[k + 1];
    EXPECT_LT(separation(T3dvector(0, 1, 0) * m, pole), 1e-12);
    // The prime meridian turned about the pole by the difference of the longitudes (degrees).
    const T3dvector a = T3dvector(1, 0, 0) * *bodytable[5].orientation, b = T3dvector(1, 0, 0) * m;
    const double turned = std::atan2((a % b) * pole, a * b) / degree;
    EXPECT_NEAR(std::fabs(std::remainder(turned, 360.0)), std::fabs(std::remainder(systems[k] - w, 360.0)), 1e-6);
  }
}

TEST_F(Bodies, ObserversBodyIsComputedFirstAndAlwaysDetailed) {
  observer_body = 5;
  chartview.field = 1.0;
  at(2451545.0);
  EXPECT_EQ(bodytable[5].detailsvisible, 1);
  EXPECT_EQ(bodytable[0].detailsvisible, 1);
}

// On Io the Galilean group is computed even when Jupiter's system is too small to see, and the reference
// point is Jupiter, from which every Galilean orbit is seen whole.
TEST_F(Bodies, ObserverOnASatelliteComputesItsGroup) {
  observer_body = 26;
  chartview.field = 1e6;  // a field so wide that no orbit is visible
  EXPECT_EQ(observeronmoonof(5), 1);
  EXPECT_EQ(observeronmoonof(6), 0);
  at(2451545.0);
  for (int row = 26; row <= 29; ++row) {
    EXPECT_NE(*bodytable[row].orientation, identitymatrix) << "row " << row;
    EXPECT_EQ(bodytable[row].detailsvisible, 1) << "row " << row;
  }
  // Saturn's group is not computed: its rotations stay as they were.
  EXPECT_EQ(*bodytable[12].orientation, identitymatrix);
}

// The details test: 50 x orbit size against distance x field.
TEST_F(Bodies, DetailsVisibleByOrbitSizeAndField) {
  at(2451545.0);
  const double d = length(*bodytable[5].position - *bodytable[bodyearth].position);
  // Callisto's orbit: 1.9e9 m; visible when 50 * 1.9e9 > d * field.
  chartview.field = 0.99 * 50 * 1.9e9 / d;
  EXPECT_EQ(bodydetailsvisible(29), 1);
  chartview.field = 1.01 * 50 * 1.9e9 / d;
  EXPECT_EQ(bodydetailsvisible(29), 0);
  EXPECT_EQ(bodydetailsvisible(bodysun), 1);
  EXPECT_EQ(bodydetailsvisible(bodybarycentre), 1);  // orbit size 0
  // A free camera far out is the reference point.
  observer_height = 2e9;
  skycamera.position = *bodytable[5].position + T3dvector(1e9, 0, 0);
  chartview.field = 1.0;
  EXPECT_EQ(bodydetailsvisible(29), 1);
}

TEST(BodyTable, Names) {
  char out[32];
  canonicalbodyname(out, sizeof out, bodytable[5].name);
  EXPECT_STREQ(out, "Giove");
  canonicalbodyname(out, sizeof out, "Vesta");
  EXPECT_STREQ(out, "Vesta");
  canonicalbodyname(out, 4, "Andromeda");
  EXPECT_STREQ(out, "And");
  for (int i = 0; i < bodycount; ++i) EXPECT_STRNE(bodytable[i].name, "") << i;
  EXPECT_STREQ(bodyfixednames[33], "Nereide");
}

TEST(BodyTable, ModelIndexes) {
  EXPECT_EQ(bodymodelindex(0), 0);
  EXPECT_EQ(bodymodelindex(17), 17);
  EXPECT_LT(bodymodelindex(18), 0);
  EXPECT_EQ(bodymodelindex(19), 18);
  EXPECT_EQ(bodymodelindex(33), 32);
  EXPECT_LT(bodymodelindex(34), 0);
  EXPECT_LT(bodymodelindex(-1), 0);
  // Every scene body stands for one row, and that row's scene body is it.
  for (int index = 0; index < scenebodycount; ++index) EXPECT_EQ(bodymodelindex(bodyofmodelindex(index)), index);
  EXPECT_EQ(bodyofmodelindex(bodyhyperion), bodyhyperion + 1);
  EXPECT_LT(bodyofmodelindex(scenebodycount), 0);
  EXPECT_LT(bodyofmodelindex(-1), 0);
}

// ---- Long-term fallback -----------------------------------------------------------------------------------

TEST(KeplerFallback, InsideTheIntervalNothingChanges) {
  T3dvector p(1, 2, 3), q(4, 5, 6);
  keplerfallback(2451545.0, 4, p, q);
  EXPECT_EQ(p, T3dvector(1, 2, 3));
  keplerfallback(1000000.0, 5, p, q);  // Jupiter's interval starts at 625307.5
  EXPECT_EQ(p, T3dvector(1, 2, 3));
  EXPECT_EQ(q, T3dvector(4, 5, 6));
}

TEST(KeplerFallback, BlendsOverAThousandDays) {
  // At the upper limit the weight is 0 (the limit itself lies outside the open interval).
  T3dvector p(1, 2, 3), q(1, 2, 3);
  keplerfallback(2816787.5, 4, p, q);
  EXPECT_EQ(p, T3dvector(1, 2, 3));
  // From 1000 days beyond, the pure orbit: the same whatever the input.
  T3dvector a(0, 0, 0), a1(0, 0, 0), b(1e12, 1e12, 1e12), b1(5, 5, 5);
  keplerfallback(2817787.5, 4, a, a1);
  keplerfallback(2817787.5, 4, b, b1);
  EXPECT_LT(length(a - b), 1e-3);
  EXPECT_LT(length(a1 - b1), 1e-3);
  EXPECT_NEAR(length(a) / 2.279366372e11, 1.0, 0.1);  // Mars's orbit
  // One day beyond: weight 0.001.
  T3dvector c(0, 0, 0), c1(0, 0, 0), d(1e9, 0, 0), d1(0, 0, 0);
  keplerfallback(2816788.5, 4, c, c1);
  keplerfallback(2816788.5, 4, d, d1);
  EXPECT_NEAR((d - c).x, 0.999 * 1e9, 1e-3);
  // Mars at JD 1000000 uses the past table with weight 0.001 * (1209707.5 - 1000000) = 1 (clamped).
  T3dvector e(1e15, 0, 0), e1(0, 0, 0);
  keplerfallback(1000000.0, 4, e, e1);
  EXPECT_NEAR(length(e) / 2.279366372e11, 1.0, 0.1);
}

// The fallback continues the series: at the end of the interval the orbit is close to the series position.
TEST(KeplerFallback, OrbitContinuesTheSeries) {
  ASSERT_EQ(loadephemerides().code, 0);
  for (int row = 1; row <= 9; ++row) {
    const double jd = 2816787.4;
    T3dvector p, v;
    const Tseries* t[10] = {nullptr, &mercuryseries, &venusseries, nullptr, &marsseries, &jupiterseries,
                            &saturnseries, &uranusseries, &neptuneseries, &plutoseries};
    if (!t[row]) continue;
    seriesplanet(jd, *t[row], p, &v);
    const T3dvector series = (p * au) * eclipticj2000matrix;
    T3dvector orbit(0, 0, 0), orbit1(0, 0, 0);
    keplerfallback(jd + 1000.2, row, orbit, orbit1);  // the pure orbit, 1000 days later
    T3dvector series2;
    seriesplanet(jd + 1000.2, *t[row], p, nullptr);
    series2 = (p * au) * eclipticj2000matrix;
    // Within a few degrees of where the series would be (the orbit is a rough continuation).
    EXPECT_LT(separation(series2, orbit), 10 * degree) << "row " << row;
    (void)series;
  }
}

// ---- Rotation-term loader -----------------------------------------------------------------------------------

class RotationFiles : public coretest::DataFolderTest {
 protected:
  RotationFiles() : DataFolderTest("rotation") {}
  void write(const std::string& text) { std::ofstream(root / "prog" / "dati" / "satrot94.txt") << text; }
};

TEST_F(RotationFiles, MissingFileIsNamed) {
  EXPECT_EQ(loadrotationterms().code, -1);
  EXPECT_NE(messages.find("Errore nel caricamento dati/satrot94.txt 0"), std::string::npos) << messages;
}

TEST_F(RotationFiles, MalformedFilesAreRefusedWithTheirLine) {
  const std::string good = "[arguments] count=1\nJ3 283.90 4850.7\n[terms] count=1\nio 501 ra J3 0.094\n";
  struct {
    const char* what;
    std::string text;
    int line;
  } cases[] = {
      {"unknown body", "[arguments] count=1\nJ3 283.90 4850.7\n[terms] count=1\nvulcan 501 ra J3 0.094\n", 4},
      {"unknown argument", "[arguments] count=1\nJ3 283.90 4850.7\n[terms] count=1\nio 501 ra J9 0.094\n", 4},
      {"bad number", "[arguments] count=1\nJ3 283.90 x\n", 2},
      {"count mismatch", "[arguments] count=2\nJ3 283.90 4850.7\n[terms] count=1\nio 501 ra J3 0.094\n", 0},
      {"no section", "J3 283.90 4850.7\n", 1},
      {"extra column", "[arguments] count=1\nJ3 283.90 4850.7 1\n", 2},
  };
  write(good);
  EXPECT_TRUE(succeeded(loadrotationterms()));
  for (const auto& c : cases) {
    // Each file a run of its own: a file's notice comes once a run.
    platform::resetfilenotices();
    messages.clear();
    write(c.text);
    EXPECT_EQ(loadrotationterms().code, -2) << c.what;
    EXPECT_NE(messages.find("dati/satrot94.txt " + std::to_string(c.line)), std::string::npos)
        << c.what << ": " << messages;
  }
}

}  // namespace
