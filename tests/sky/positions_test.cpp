#include "sky/positions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/base/vecmath.h"
#include "sky/records.h"

namespace {

constexpr double pi = 3.141592653589793;
constexpr double degree = pi / 180;
constexpr double arcsecond = degree / 3600;
constexpr double milliarcsecond = arcsecond / 1000;
constexpr double astronomicalunit = 149597870700.0;           // metres
constexpr double parsec = astronomicalunit * 648000 / pi;     // metres
constexpr double julianyear = 365.25;                         // days

// A star as a catalogue gives it at J2000.0: right ascension and declination (degrees), proper motion in
// right ascension (times cos dec) and declination (mas/yr), parallax (mas).
struct Tcataloguestar {
  const char* name;
  double ra, dec, pmra, pmdec, parallax;
  double days;                // days from J2000.0 (TT) of the comparison
  double refra, refdec;       // the catalogue direction at that date (degrees)
};

// The star's record as the data folder holds one: position in metres, proper motion in metres per day
// (straight-line motion across the line of sight), both in the scene frame (y to the pole, x to RA 0h, z to
// RA 6h).
Tstarrecord cataloguerecord(const Tcataloguestar& s, bool precise) {
  const double ra = s.ra * degree, dec = s.dec * degree;
  const double distance = parsec * 1000 / s.parallax;
  const T3dvector p = polar_d(distance, ra, dec);
  const T3dvector east{-std::sin(ra), 0, std::cos(ra)};
  const T3dvector north{-std::sin(dec) * std::cos(ra), std::cos(dec), -std::sin(dec) * std::sin(ra)};
  const double perday = milliarcsecond / julianyear * distance;
  const T3dvector motion = (east * s.pmra + north * s.pmdec) * perday;
  Tstarrecord r;
  r.mask = (1u << star_propermotion) | (precise ? 1u << star_preciseposition : 0u);
  r.position = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
  r.propermotion = {static_cast<float>(motion.x), static_cast<float>(motion.y), static_cast<float>(motion.z)};
  r.preciseposition = p;
  r.magnitude = 950;
  return r;
}

double separationarcsec(const T3dvector& a, const T3dvector& b) {
  const T3dvector c = a % b;
  return std::atan2(std::sqrt(c * c), a * b) / arcsecond;
}

// Reference directions from ERFA (python3-erfa 2.0.0.1, the star's straight-line space motion without
// radial velocity, as the records carry none):
//   import erfa, math; mas = math.pi/180/3600/1000
//   r, d = math.radians(ra), math.radians(dec)
//   erfa.pmsafe(r, d, pmra*mas/math.cos(d), pmdec*mas, plx/1000, 0.0, 2451545.0, 0.0, jd, 0.0)
// with jd 2488069.5 (2100 January 1) for Barnard's star and 2415020.5 (1900 January 1) for 61 Cygni A.
const Tcataloguestar referencestars[] = {
    {"Barnard's star 2100", 269.45207511, 4.69339088, -798.58, 10328.12, 548.31, 2488069.5 - 2451545.0,
     269.429808851959, 4.980276403163},
    {"61 Cygni A 1900", 316.72474, 38.74941, 4133.05, 3201.78, 286.82, 2415020.5 - 2451545.0,
     316.577716522222, 38.660380938297},
};

TEST(Positions, StarDirectionsFarFromJ2000AgreeWithErfa) {
  for (const bool precise : {false, true}) {
    for (const Tcataloguestar& s : referencestars) {
      SCOPED_TRACE(s.name);
      std::vector<std::uint8_t> bytes;
      ASSERT_GT(encodestarrecord(cataloguerecord(s, precise), bytes), 0);
      T3dvector p;
      ASSERT_TRUE(starrecordposition(bytes.data(), bytes.data() + bytes.size(), s.days, 2451545.0 + s.days, p));
      const T3dvector expected = polar_d(1, s.refra * degree, s.refdec * degree);
      EXPECT_LT(separationarcsec(p, expected), 0.1) << (precise ? "precise" : "float");
      // The star has moved by many arcseconds: the comparison is not passed by the J2000 position.
      EXPECT_GT(separationarcsec(polar_d(1, s.ra * degree, s.dec * degree), expected), 100);
    }
  }
}

TEST(Positions, DoubleStarCompanionFollowsItsOrbit) {
  // An orbit in the z-y plane: a = 1e12 m, e = 0.5, period 1000 days, periastron at JD 2451545.
  Tstarrecord r;
  r.mask = 1u << star_double;
  r.position = {1e16f, 0, 0};
  r.orbit.p = {0, 0, 1};
  r.orbit.q = {0, 1, 0};
  r.orbit.periastron = 2451545.0;
  r.orbit.period = 1000;
  r.orbit.semimajoraxis = 1e12f;
  r.orbit.eccentricity = 0.5f;
  std::vector<std::uint8_t> bytes;
  ASSERT_GT(encodestarrecord(r, bytes), 0);
  const std::uint8_t* end = bytes.data() + bytes.size();
  struct Case {
    double jd;
    double z, y;  // expected offsets (metres): at periastron a(1 - e); at apastron -a(1 + e)
  };
  for (const Case c : {Case{2451545.0, 0.5e12, 0}, Case{2451545.0 + 500, -1.5e12, 0},
                       Case{2451545.0 + 3000, 0.5e12, 0}}) {
    T3dvector p;
    ASSERT_TRUE(starrecordposition(bytes.data(), end, 0, c.jd, p));
    EXPECT_NEAR(p.x, 1e16, 1e9);
    EXPECT_NEAR(p.z, c.z, 1e6);
    EXPECT_NEAR(p.y, c.y, 1e6);
  }
  // A quarter period: E - 0.5 sin E = pi/2. Solved by Newton's method in python3:
  //   E = pi/2; 50 x: E -= (E - 0.5*sin(E) - pi/2) / (1 - 0.5*cos(E))  ->  E = 2.0209799380897704
  //   y = sqrt(0.75) sin(E) a = 779740887497.6 m, z = (cos(E) - 0.5) a = -935130859036.7 m
  T3dvector p;
  ASSERT_TRUE(starrecordposition(bytes.data(), end, 0, 2451545.0 + 250, p));
  EXPECT_NEAR(p.y, 779740887497.6, 1e6);
  EXPECT_NEAR(p.z, -935130859036.7, 1e6);
}

TEST(Positions, TruncatedRecordsAreRejected) {
  Tstarrecord r;
  r.mask = (1u << star_propermotion) | (1u << star_preciseposition);
  std::vector<std::uint8_t> bytes;
  ASSERT_GT(encodestarrecord(r, bytes), 0);
  T3dvector p{7, 7, 7};
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(starrecordposition(cut.data(), cut.data() + cut.size(), 0, 2451545.0, p)) << n;
  }
  EXPECT_EQ(p, (T3dvector{7, 7, 7}));
}

TEST(Positions, MagnitudesGainTheDistanceTermOnlyFromFarAway) {
  Tstarrecord r;
  r.position = {1e17f, 0, 0};
  r.magnitude = 123;
  std::vector<std::uint8_t> bytes;
  ASSERT_GT(encodestarrecord(r, bytes), 0);
  const std::uint8_t* end = bytes.data() + bytes.size();
  int mag = 0;
  // Near: the stored value exactly, wherever the camera is.
  ASSERT_TRUE(starcurrentmagnitude(bytes.data(), end, 0, 2451545.0, false, {5e16, 0, 0}, mag));
  EXPECT_EQ(mag, 123);
  // Far, at half the distance: 2.5 log10(0.5) = -0.7526 mag, truncated toward zero to -75.
  ASSERT_TRUE(starcurrentmagnitude(bytes.data(), end, 0, 2451545.0, true, {5e16, 0, 0}, mag));
  EXPECT_EQ(mag, 123 - 75);
  // Far, at ten times the distance on the other side: +2.5 log10(11) = 2.6034 mag -> +260.
  ASSERT_TRUE(starcurrentmagnitude(bytes.data(), end, 0, 2451545.0, true, {-1e18, 0, 0}, mag));
  EXPECT_EQ(mag, 123 + 260);
}

}  // namespace
