// Rise, transit and set times of fixed directions, and the status codes.
#include "core/model/risings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/core/skymodeltestsupport.h"

namespace {

using namespace skytest;

class Risings : public SkyModelTest {
 protected:
  // A direction of declination dec (true equator of date) and right ascension ra, radians, in the scene frame.
  static T3fvector star(double ra, double dec) {
    const T3dvector v = polar_d(1.0, ra, dec) * equatormatrix;
    return T3fvector(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
  }
  // Altitude and azimuth (radians) of a direction with the current horizon frame.
  static void altaz(const T3dvector& d, double& altitude, double& azimuth) { angles(d, horizonmatrix, azimuth, altitude); }
};

// A star at +80 deg from +45 deg never sets (1 for rising and setting, a transit time for kind 1); one at
// -80 deg never rises (-1); the days are left alone unless the status is 0.
TEST_F(Risings, CircumpolarAndNeverRisingDirections) {
  frame(2455000.3);
  for (int kind : {0, 2}) {
    double days = 7;
    EXPECT_EQ(eventtimeoffset(kind, star(1.0, 80 * degree), days), eventalwaysabove);
    EXPECT_EQ(eventtimeoffset(kind, star(1.0, -80 * degree), days), eventneverreached);
    EXPECT_EQ(days, 7);
    EXPECT_EQ(altitudetimeoffset(kind, star(1.0, 80 * degree), days, 0), eventalwaysabove);
    EXPECT_EQ(altitudetimeoffset(kind, star(1.0, -80 * degree), days, 0), eventneverreached);
    EXPECT_EQ(days, 7);
  }
  double days = 0;
  EXPECT_EQ(eventtimeoffset(1, star(1.0, 80 * degree), days), eventdone);
  EXPECT_NE(days, 0);
  EXPECT_LE(std::fabs(days), 0.5 / 1.0027379 + 1e-9);
  // Higher than the star ever climbs: -1 for that altitude.
  EXPECT_EQ(altitudetimeoffset(1, star(1.0, 20 * degree), days, 70 * degree), eventneverreached);
}

// The offsets of a fixed star land on the event: transit on the meridian to the south, rising and setting
// at altitude 0 (eventtimeoffset) or at the given altitude, all within a second of time.
TEST_F(Risings, FixedStarReachesItsEvents) {
  const double start = 2458000.3;
  const T3fvector sirius = star(101.2875 * degree, -16.7161 * degree);
  struct Case {
    int kind;
    bool altitudeform;
    double altitude;
  } cases[] = {{1, false, 0}, {0, false, 0}, {2, false, 0}, {1, true, 10 * degree}, {2, true, -5 * degree}};
  for (const Case& c : cases) {
    frame(start);
    double days = 0;
    const int status = c.altitudeform ? altitudetimeoffset(c.kind, sirius, days, c.altitude)
                                      : eventtimeoffset(c.kind, sirius, days);
    ASSERT_EQ(status, eventdone);
    EXPECT_LE(std::fabs(days), 1.0);
    frame(start + days);
    double altitude, azimuth;
    altaz(T3dvector(sirius), altitude, azimuth);
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << (c.altitudeform ? " at altitude" : ""));
    const double tolerance = 15 * arcsec;  // one second of rotation
    if (!c.altitudeform && c.kind == 1) {
      EXPECT_NEAR(azimuth, kPi, tolerance);  // due south
    } else {
      EXPECT_NEAR(altitude, c.altitude, tolerance);
      EXPECT_EQ(azimuth < kPi, c.altitudeform ? c.kind == 1 : c.kind == 0);  // rising in the east
    }
  }
}

// jumptoevent for the view's centre: the transit, the lower transit (due north) and the rising at the true
// altitude that refraction lifts to 0 (about half a degree below the horizon).
TEST_F(Risings, JumpMovesTheClockToTheCentresEvent) {
  const T3fvector vega = star(279.2347 * degree, 38.7837 * degree);
  for (int kind : {1, 3, 0, 2}) {
    frame(2458000.3);
    setviewdirection(vega);
    orientation_mode = 1;
    const double before = currentjd;
    ASSERT_EQ(jumptoevent(kind), eventdone) << "kind " << kind;
    EXPECT_NE(currentjd, before);
    EXPECT_EQ(orientation_mode, 1);
    EXPECT_EQ(pointing_mode, 0);
    double altitude, azimuth;
    altaz(T3dvector(vega), altitude, azimuth);
    // The view kept its J2000 direction through the jump.
    EXPECT_NEAR(skycamera.view.m[6] * vega.x + skycamera.view.m[7] * vega.y + skycamera.view.m[8] * vega.z, 1.0,
                1e-7);
    const double tolerance = 15 * arcsec;
    switch (kind) {
      case 1: EXPECT_NEAR(azimuth, kPi, tolerance); break;
      case 3: EXPECT_NEAR(std::remainder(azimuth, 2 * kPi), 0, tolerance); break;
      default:
        EXPECT_NEAR(altitude, unrefract(0), tolerance) << "kind " << kind;
        EXPECT_NEAR(altitude, -0.5706 * degree * air_pressure / 1013, 0.001 * degree);  // 10 degC air
    }
  }
  // Without refraction the horizon is the true horizon.
  refraction_on = 0;
  frame(2458000.3);
  setviewdirection(vega);
  ASSERT_EQ(jumptoevent(0), eventdone);
  double altitude, azimuth;
  altaz(T3dvector(vega), altitude, azimuth);
  EXPECT_NEAR(altitude, 0, 15 * arcsec);
}

// The Sun never rises at 75 deg north in December and never sets in June: the status says so and the clock
// stays where it was. At the Earth's centre, or with the barycentre as the observer's body, no events.
TEST_F(Risings, StatusCodesOfTheJump) {
  observer_latitude = 75 * degree;
  pointing_mode = 3;
  locked_object = {2, &bodytable[bodysun]};
  frame(2460300.5);  // 2023 December 21
  EXPECT_EQ(jumptoevent(0), eventneverreached);
  EXPECT_EQ(currentjd, 2460300.5);
  EXPECT_EQ(jumptoevent(2), eventneverreached);
  EXPECT_EQ(jumptoevent(1), eventdone);  // the transit exists
  frame(2460117.5);  // 2023 June 21
  EXPECT_EQ(jumptoevent(0), eventalwaysabove);
  EXPECT_EQ(currentjd, 2460117.5);

  observer_at_centre = 1;
  site_changed = 1;
  frame(2460117.5);
  EXPECT_EQ(jumptoevent(1), eventimpossible);
  double days = 0;
  EXPECT_EQ(eventtimeoffset(1, T3fvector(1, 0, 0), days), eventimpossible);
  EXPECT_EQ(altitudetimeoffset(1, T3fvector(1, 0, 0), days, 0), eventimpossible);
  observer_at_centre = 0;
  observer_body = bodybarycentre;
  EXPECT_EQ(jumptoevent(1), eventimpossible);
  EXPECT_EQ(eventtimeoffset(1, T3fvector(1, 0, 0), days), eventimpossible);
}

// A direction along the scene pole has no hour angle (2); a direction along the body's own pole seen from
// the equator stays on the horizon all day (no division by zero).
TEST_F(Risings, PolarDirections) {
  frame(2455000.3);
  double days = 0;
  EXPECT_EQ(eventtimeoffset(1, T3fvector(0, 1, 0), days), eventalongpole);
  EXPECT_EQ(days, 0);
  // Mars turned so that its pole is the scene's y axis.
  observer_body = 4;
  *bodytable[4].orientation = T3x3matrix(1, 0, 0, 0, 1, 0, 0, 0, 1);
  observer_latitude = 0;
  EXPECT_EQ(altitudetimeoffset(1, T3fvector(0, 1, 0), days, 0), eventalwaysabove);
  EXPECT_EQ(altitudetimeoffset(1, T3fvector(0, 1, 0), days, 0.1), eventneverreached);
  EXPECT_EQ(days, 0);
  // A body that does not turn has no risings at a given altitude.
  bodytable[4].rotation[5] = 0;
  observer_latitude = 30 * degree;
  EXPECT_EQ(altitudetimeoffset(1, T3fvector(1, 0, 0), days, 0), eventimpossible);
  EXPECT_EQ(eventtimeoffset(1, T3fvector(1, 0, 0), days), eventdone);
  EXPECT_EQ(days, 0);
  bodytable[4].rotation[5] = 350.891983;
}

// The iteration stops when a step moves the date by less than a second, at most ten steps, and passes on a
// failing step's status without touching the date.
TEST_F(Risings, IterationStopsAndFails) {
  frame(2458000.3);
  const T3fvector vega = star(279.2347 * degree, 38.7837 * degree);
  int calls = 0;
  double jd = currentjd;
  // A fixed direction converges at the second step.
  ASSERT_EQ(eventtimeiterated(1, 0, jd,
                              [&](double t, T3dvector& d) {
                                ++calls;
                                frame(t);
                                d = T3dvector(vega);
                                return 1;
                              }),
            eventdone);
  EXPECT_EQ(calls, 2);
  // A direction that keeps running away: ten steps.
  calls = 0;
  jd = 2458000.3;
  double ra = 279.2347 * degree;
  ASSERT_EQ(eventtimeiterated(1, 0, jd,
                              [&](double t, T3dvector& d) {
                                ++calls;
                                frame(t);
                                ra += 0.5;
                                d = T3dvector(star(ra, 0));
                                return 1;
                              }),
            eventdone);
  EXPECT_EQ(calls, 10);
  // No direction, or one that never rises: the date stays.
  jd = 2458000.3;
  EXPECT_EQ(eventtimeiterated(0, 0, jd, [](double, T3dvector&) { return 0; }), eventimpossible);
  EXPECT_EQ(eventtimeiterated(0, 0, jd,
                              [&](double, T3dvector& d) {
                                d = T3dvector(star(0, -80 * degree));
                                return 1;
                              }),
            eventneverreached);
  EXPECT_EQ(jd, 2458000.3);
}

}  // namespace
