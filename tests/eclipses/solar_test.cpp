// Solar eclipses: the fundamental-plane geometry on straight-line motion, the sky model's eclipses against swetest
// (tests/eclipses/swetest_reference.inc) and the magnitudes of the NASA canon, the place of greatest eclipse, the
// record's position cache, and the local circumstances of a few cities.
#include <gtest/gtest.h>

#include <vector>

#include "core/solarsystem/ephemerides.h"
#include "core/solarsystem/scene.h"
#include "eclipses/searchsupport.h"
#include "eclipses/solar.h"
#include "tests/eclipses/eclipsetestsupport.h"

namespace {

using namespace eclipsetest;

constexpr double au = 149597870700.0;  // metres

// ---- Straight-line motion --------------------------------------------------------------------------------------

// The Sun at 1 AU on -x; the Moon at distance m towards it, passing the Sun-Earth line at `miss` at t0 with 1 km/s.
Tlinearsunmoon towardsthesun(double m, double miss) {
  Tlinearsunmoon s;
  s.moon0 = {-m, miss, 0};
  s.velocity = {0, 0, 86400e3};
  return s;
}

TEST(SolarGeometry, TypeFromTheShadowInTheFundamentalPlane) {
  // With the Moon at 360000 km the umbra reaches the Earth's centre's plane (u < 0); at 375000 km it ends between
  // the plane and the surface facing the Sun (hybrid); at 384400 km it ends above the surface (annular). The
  // antumbra (u = 51 km at 384400 km) reaches an Earth disc of 6360.141 km with the axis up to 6411 km off the
  // centre: a non-central annular eclipse. The penumbra (3534 km) reaches up to D = 9894 km.
  const struct {
    const char* name;
    double m, miss;
    int type;
  } cases[] = {
      {"total", 360000e3, 0, solartotal},
      {"hybrid", 375000e3, 0, solarhybrid},
      {"annular", 384400e3, 0, solarannular},
      {"annular, axis off the Earth's disc", 384400e3, 6380e3, solarannular},
      {"partial", 384400e3, 8000e3, solarpartial},
      {"none", 384400e3, 10000e3, 0},
  };
  for (const auto& c : cases) {
    Tlinearsunmoon source = towardsthesun(c.m, c.miss);
    double magnitude;
    const double max = goldensolarmaximum(source.t0 - 0.6, magnitude, source);
    EXPECT_NEAR(max, source.t0, 1e-6) << c.name;
    EXPECT_EQ(static_cast<int>(solareclipsetype(max, source)), c.type) << c.name;
    EXPECT_EQ(magnitude, solareclipsemagnitude(max, source)) << c.name;
    if (c.type == 0) {
      EXPECT_EQ(magnitude, 0) << c.name;
    }
  }
}

// A central eclipse's magnitude is the ratio of the apparent radii of Moon and Sun where the axis meets the
// surface: here the sub-solar point at 6378137 m. The formula takes the penumbral radius of the Moon over the
// umbral cone's reach, so it lies within 0.1 % of the ratio for the Moon's mean radius.
TEST(SolarGeometry, CentralMagnitudeIsTheRatioOfTheApparentRadii) {
  for (double m : {360000e3, 375000e3, 384400e3, 405000e3}) {
    Tlinearsunmoon source = towardsthesun(m, 0);
    const double r = solarearthequatorialradius;
    const double ratio = std::atan(solarpenumbramoonradius / (m - r)) / std::atan(solarsunradius / (au - r));
    EXPECT_NEAR(solareclipsemagnitude(source.t0, source), ratio, 1e-3 * ratio) << m;
  }
  // The Moon away from the Sun: nothing.
  Tlinearsunmoon away = towardsthesun(-384400e3, 0);
  EXPECT_EQ(solareclipsetype(away.t0, away), 0);
  EXPECT_EQ(solareclipsemagnitude(away.t0, away), 0);
  EXPECT_EQ(solaraxisdistance(away.t0, away), 0);
}

// The local functions on straight-line geometry (the Earth-fixed frame is the scene frame): the sub-solar point
// sees an annular eclipse with the Moon centred, the antisolar point is on the night side, and a Moon away from the
// Sun gives 0.
TEST(SolarGeometry, LocalPhaseAndMagnitude) {
  Tlinearsunmoon source = towardsthesun(384400e3, 0);
  TSolarEclipse e;
  e.jd = source.t0;
  const T3dvector subsolar(-solarearthequatorialradius, 0, 0);
  int central = -1;
  const double phase = localeclipsephase(e, e.jd, subsolar, central, source);
  const double rm = std::atan(solarpenumbramoonradius / (384400e3 - 6378137.0));
  const double rs = std::atan(solarsunradius / (au - 6378137.0));
  EXPECT_NEAR(phase, (rm + rs) / (2 * rs), 1e-9);
  EXPECT_EQ(central, 1);
  const double magnitude = localeclipsemagnitude(e, e.jd, subsolar, central, source);
  EXPECT_NEAR(magnitude, rm / rs, 1e-9);
  EXPECT_LT(magnitude, phase);

  central = -1;
  EXPECT_EQ(localeclipsephase(e, e.jd, T3dvector(6378137.0, 0, 0), central, source), -1000000);
  EXPECT_EQ(central, -1);
  TSolarEclipse away;
  Tlinearsunmoon behind = towardsthesun(-384400e3, 0);
  EXPECT_EQ(localeclipsephase(away, away.jd, subsolar, central, behind), 0);
  EXPECT_EQ(central, -1);
}

// The central flag of the local maximum belongs to the time it returns. A Moon that only just covers the Sun makes
// the total phase last a few hundredths of a second (eps is the excess of its apparent radius), comparable to the
// search's last bracket: the best point and the last probe then fall on different sides of the phase's edge.
TEST(SolarGeometry, LocalMaximumFlagIsThatOfTheBestPoint) {
  const T3dvector subsolar(-solarearthequatorialradius, 0, 0);
  const double r = solarearthequatorialradius;
  int centralcount = 0;
  for (double eps = 0.5e-6; eps <= 12e-6; eps += 0.25e-6) {
    // The Moon's distance at which its apparent radius is (1 + eps) times the Sun's (small angles).
    const double m = r + solarpenumbramoonradius * (au - r) / (solarsunradius * (1 + eps));
    Tlinearsunmoon source = towardsthesun(m, 0);
    TSolarEclipse e;
    e.jd = source.t0;
    int central = -1, flag = -1;
    double time;
    const double best = localeclipsemaximum(e, subsolar, central, time, source);
    EXPECT_NEAR(time, source.t0, 2e-7) << eps;
    EXPECT_EQ(localeclipsephase(e, time, subsolar, flag, source), best) << eps;
    EXPECT_EQ(central, flag) << eps;
    centralcount += central;
  }
  EXPECT_GT(centralcount, 0);
}

// ---- The sky model against swetest and the canon ----------------------------------------------------------------

class SolarEclipses : public EclipseTest {};

// The eclipse of `year` whose maximum lies within `within` days of jdtt, found by the search; jd 0 when none.
TSolarEclipse findsolareclipse(int year, double jdtt, double within) {
  for (const TSolarEclipse& e : findsolareclipses(year, year))
    if (std::fabs(e.jd - jdtt) < within) return e;
  return {};
}

std::vector<Tswesolar> swetestsolar(int firstyear, int lastyear) {
  std::vector<Tswesolar> rows;
  for (const Tswesolar& r : swesolar)
    if (yearof(r.date) >= firstyear && yearof(r.date) <= lastyear) rows.push_back(r);
  return rows;
}

// Every solar eclipse of 2000-2030 with swetest's type and its maximum within 5 s (TT). swetest dates the maximum by
// the least geocentric angle between Sun and Moon; greatest eclipse here is the axis's closest approach to the
// Earth's centre (as in the canon). Far from the centre the two part by up to half a minute (the angle also
// shrinks as the Moon recedes), so the time of least angle is taken from this model for the comparison, and the
// greatest eclipse is held to swetest's where the axis passes within 0.8 Earth radii. Where the axis meets the
// Earth within 0.85 radii of the centre, its intersection with the ellipsoid at swetest's maximum (through
// PositionsAt's rotation, from eclipserotation, and rayellipsoid) is swetest's place of greatest eclipse within
// 0.05 degree (6 km); nearer the limb the axis grazes the surface and its meeting point moves by tens of km for
// a kilometre of the axis's path (2003-05-31, 0.996 radii: 0.5 degree, and there the canon's place, 66.6 N 24.5 W,
// is this model's, 66.5 N 24.5 W).
TEST_F(SolarEclipses, AllOf2000To2030AgainstSwetest) {
  int reports = 0;
  const TSolarEclipselist list = findsolareclipses(2000, 2030, [&](float) { return ++reports < 0; });
  EXPECT_EQ(reports, 396);  // lunations 1224 to 1619 from the start of 1900
  const std::vector<Tswesolar> want = swetestsolar(2000, 2030);
  ASSERT_EQ(list.size(), want.size());
  double worsttime = 0, worstangle = 0, worstplace = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    TSolarEclipse e = list[i];
    SCOPED_TRACE(want[i].date);
    EXPECT_EQ(e.type, want[i].type);
    EXPECT_EQ(e.cachecomputed, 0);
    T3dvector sun, moon;
    T3x3matrix r;
    // The least geocentric angle between the Sun and the Moon, as swetest dates its maximum.
    const auto angle = [&](double t) {
      e.PositionsAt(t, sun, moon, r);
      return std::atan2(length(sun % moon), sun * moon);
    };
    const double leastangle = eclipsesearch::goldensection(angle, e.jd - 0.01, e.jd, e.jd + 0.01).best;
    EXPECT_NEAR(leastangle, want[i].jdtt(), 5 * second);
    worstangle = std::fmax(worstangle, std::fabs(leastangle - want[i].jdtt()));
    e.PositionsAt(e.jd, sun, moon, r);
    const double gamma = length((moon - sun) % sun) / length(moon - sun) / 6378137.0;  // axis distance, Earth radii
    if (gamma < 0.8) {
      EXPECT_NEAR(e.jd, want[i].jdtt(), 5 * second);
      worsttime = std::fmax(worsttime, std::fabs(e.jd - want[i].jdtt()));
    }
    if (!want[i].central || gamma > 0.85) continue;
    e.PositionsAt(want[i].jdtt(), sun, moon, r);
    // Earth-fixed: r * v (the transpose) turns scene vectors back.
    const T3dvector s = r * sun, m = r * moon;
    T3dvector p;
    ASSERT_TRUE(rayellipsoid(6378137.0, eclipseearthpolarradius, 6378137.0, m, m - s, p));
    const double longitude = std::atan2(p.z, p.x) / degree;
    const double geocentric = std::atan2(p.y, std::hypot(p.x, p.z));
    const double ab = 6378137.0 / eclipseearthpolarradius;
    const double latitude = std::atan(std::tan(geocentric) * ab * ab) / degree;
    EXPECT_NEAR(std::remainder(longitude - want[i].longitude, 360.0) * std::cos(latitude * degree), 0, 0.05);
    EXPECT_NEAR(latitude, want[i].latitude, 0.05);
    worstplace = std::fmax(worstplace, std::fmax(std::fabs(std::remainder(longitude - want[i].longitude, 360.0)) *
                                                     std::cos(latitude * degree),
                                                 std::fabs(latitude - want[i].latitude)));
  }
  std::printf("solar 2000-2030: least angle %.2f s from swetest's maximum, greatest eclipse (gamma < 0.8) %.2f s;"
              " place %.4f deg\n", worstangle / second, worsttime / second, worstplace);
}

// The eclipses of 1800-2187 whose type swetest and the model written without the path's ends would tell apart:
// a total umbra at greatest eclipse that falls short of the Earth where the axis enters the disc makes 1854-11-20
// and 2013-11-03 hybrid (swetest: "ann-tot"); 1825-12-09 and 2068-05-31 stay total.
//   swetest -solecl -b1.11.1854 -n1: ann-tot solar 20.11.1854 9:56:47.3 UT
//   swetest -solecl -b1.12.1825 -n1: total solar 9.12.1825 20:21:31.6 UT
TEST_F(SolarEclipses, HybridsWhosePathEndsAnnular) {
  const struct {
    int year;
    double jdtt;
    int type;
  } cases[] = {{1854, 2398542.91, solarhybrid}, {2013, 2456600.03, solarhybrid}, {1825, 2387970.35, solartotal},
               {2068, 2476532.66, solartotal}};
  for (const auto& c : cases) {
    const TSolarEclipse found = findsolareclipse(c.year, c.jdtt, 0.01);
    ASSERT_NE(found.jd, 0) << c.year;
    EXPECT_EQ(found.type, c.type) << c.year;
    Tbodystateguard guard;
    EXPECT_EQ(static_cast<int>(solareclipsetype(found.jd)), c.type) << c.year;
  }
}

// The magnitudes of greatest eclipse of the Five Millennium Canon of Solar Eclipses (Espenak and Meeus,
// NASA/TP-2006-214141), within 0.002.
TEST_F(SolarEclipses, MagnitudesOfTheCanon) {
  const struct {
    const char* name;
    int year;
    double jdtt;  // near the maximum
    int type;
    double magnitude;
  } cases[] = {
      {"2017-08-21 total", 2017, 2457987.27, solartotal, 1.0306},
      {"2023-04-20 hybrid", 2023, 2460054.68, solarhybrid, 1.0132},
      {"2014-10-23 partial", 2014, 2456954.41, solarpartial, 0.8114},
      {"1901-11-11 annular", 1901, 2415699.81, solarannular, 0.9216},
  };
  for (const auto& c : cases) {
    const TSolarEclipse found = findsolareclipse(c.year, c.jdtt, 0.1);
    ASSERT_NE(found.jd, 0) << c.name;
    EXPECT_EQ(found.type, c.type) << c.name;
    EXPECT_NEAR(found.magnitude, c.magnitude, 0.002) << c.name;
    std::printf("%s: magnitude %.4f (canon %.4f)\n", c.name, found.magnitude, c.magnitude);
  }
}

// The total eclipse of -584 May 28 (585 BC, Julian calendar), the one Herodotus ties to Thales: found in the year
// -584. Reference (swetest falls back to its own analytical ephemeris before 600 BC; this checks the calendar and
// the range): swetest -solecl -b1.1.-584 -n1
//   total solar 28.05.-584jul 14:24:48.4 UT, JD 1507900.100560, dt=18099.0
TEST_F(SolarEclipses, NegativeYears) {
  const TSolarEclipselist list = findsolareclipses(-584, -584);
  const TSolarEclipse* thales = nullptr;
  for (const TSolarEclipse& e : list) {
    Tdatetime d;
    jdtodate(d, e.jd);
    EXPECT_EQ(d.year, -584);
    if (d.month == 5 && d.day == 28) thales = &e;
  }
  ASSERT_NE(thales, nullptr);
  EXPECT_EQ(thales->type, solartotal);
  EXPECT_NEAR(thales->jd, 1507900.100560 + 18099.0 * second, 10 * minute);
}

// ---- The record's cache ---------------------------------------------------------------------------------------

// Samples 1 to 62 are interpolated (within 10 m of the Moon; within 2 m of the Sun, the Earth's motion in the
// 40 microseconds a Julian day in a double resolves); beyond them the positions are computed; at a sample instant
// they are the sample. The rotation follows eclipserotation within 0.2" over a day (it keeps the equator of date
// of the maximum, which precession turns by 0.14" a day).
TEST_F(SolarEclipses, PositionsAtInterpolatesThenComputes) {
  TSolarEclipse e;
  e.jd = 2457987.2677;
  e.type = solartotal;
  T3dvector sun, moon, dsun, dmoon;
  T3x3matrix r, dr;
  double worstmoon = 0;
  for (double dt : {-0.98, -0.5, -0.33, 0.0, 0.1, 0.49, 0.77, 0.95}) {
    e.PositionsAt(e.jd + dt, sun, moon, r);
    {
      Tbodystateguard guard;
      skymodelsunmoon().positions(e.jd + dt, dmoon, dsun);
    }
    EXPECT_LT(length(moon - dmoon), 10.0) << dt;
    EXPECT_LT(length(sun - dsun), 2.0) << dt;
    worstmoon = std::fmax(worstmoon, length(moon - dmoon));
    eclipserotation(e.jd + dt, dr);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(r[k], dr[k], 1e-6) << dt << " " << k;
  }
  std::printf("PositionsAt: largest interpolation error of the Moon %.3f m\n", worstmoon);
  ASSERT_EQ(e.cachecomputed, 1);
  // Sample 32 is the maximum itself; 0.95 day is sample 62's reach, 0.999 day is past it: computed directly.
  e.PositionsAt(e.jd, sun, moon, r);
  EXPECT_EQ(moon, e.moonsamples[32]);
  EXPECT_EQ(sun, e.sunsamples[32]);
  for (double dt : {0.999, -0.99, 1.5}) {
    e.PositionsAt(e.jd + dt, sun, moon, r);
    Tbodystateguard guard;
    skymodelsunmoon().positions(e.jd + dt, dmoon, dsun);
    EXPECT_EQ(moon, dmoon) << dt;
    EXPECT_EQ(sun, dsun) << dt;
  }
}

// eclipserotation leaves the chart's frames and sidereal time as they were; it turns the Earth's pole onto the
// true pole of date and longitude 0 onto the Greenwich meridian (hour angle = sidereal time).
TEST_F(SolarEclipses, EclipseRotationKeepsTheChartsFrames) {
  const T3x3matrix frames = equatormatrix;
  siderealtime(tttout(currentjd));
  const double gst = greenwichsiderealtime;
  T3x3matrix r;
  const double jd = 2460409.28;
  eclipserotation(jd, r);
  EXPECT_EQ(equatormatrix, frames);
  EXPECT_EQ(greenwichsiderealtime, gst);
  calcframesfor(jd);
  const double theta = siderealtime(tttout(jd));
  // Pole: Earth-fixed y lands on the y column of the equator of date.
  const T3dvector pole = T3dvector(0, 1, 0) * r, datepole = T3dvector(0, 1, 0) * equatormatrix;
  EXPECT_LT(length(pole - datepole), 1e-12);
  // Greenwich: in the equator of date its right ascension is the sidereal time.
  const T3dvector greenwich = equatormatrix * (T3dvector(1, 0, 0) * r);
  EXPECT_NEAR(std::remainder(std::atan2(greenwich.z, greenwich.x) - theta, 2 * kPi), 0, 1e-12);
  calcframes();
}

// ---- Local circumstances against swetest ------------------------------------------------------------------------

// The local maximum within 5 s of swetest's, its magnitude within 0.002 and the central flag of the place. The
// magnitude is the covered fraction of the Sun's diameter, or in the total or annular phase the ratio of the
// apparent diameters; swetest's ratio runs 0.07 % below this model's (as a solar radius of 696000 km instead of
// 695500 km would make it), 0.0007 in the magnitude.
TEST_F(SolarEclipses, LocalCircumstancesAgainstSwetest) {
  TSolarEclipselist y2017 = findsolareclipses(2017, 2017), y2024 = findsolareclipses(2024, 2024);
  ASSERT_EQ(y2017.size(), 2u);
  ASSERT_EQ(y2024.size(), 2u);
  TSolarEclipse& e2017 = y2017[1];
  TSolarEclipse& e2024 = y2024[0];
  double worsttime = 0, worstmagnitude = 0;
  for (const Tswelocal& place : swelocal) {
    SCOPED_TRACE(place.place);
    TSolarEclipse& e = std::fabs(place.jdut - e2017.jd) < 1 ? e2017 : e2024;
    const T3dvector site = earthsite(place.latitude, place.longitude, place.height);
    int central = -1;
    double time;
    localeclipsemaximum(e, site, central, time);
    int flag;
    const double magnitude = localeclipsemagnitude(e, time, site, flag);
    EXPECT_NEAR(time, place.jdtt(), 5 * second);
    EXPECT_NEAR(magnitude, place.magnitude, 0.002);
    EXPECT_EQ(central, place.central);
    worsttime = std::fmax(worsttime, std::fabs(time - place.jdtt()));
    worstmagnitude = std::fmax(worstmagnitude, std::fabs(magnitude - place.magnitude));
    std::printf("%-12s local maximum %+.2f s, magnitude %.4f (swetest %.4f)\n", place.place,
                (time - place.jdtt()) / second, magnitude, place.magnitude);
  }
  std::printf("local circumstances: largest differences %.2f s, %.4f\n", worsttime / second, worstmagnitude);
}

}  // namespace
