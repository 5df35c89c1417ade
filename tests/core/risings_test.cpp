// Rise, transit and set times of fixed directions, and the status codes.
#include "core/model/risings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/solarsystem/artsat.h"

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

// The jump goes to the event nearest the chart's instant, within half a day before or after it (the manual says so
// of "Sorgere", "Culminare" and "Tramontare"): three hours after Vega's rising it goes back to that rising, three
// hours before it forward to it.
TEST_F(Risings, TheJumpGoesToTheNearestEventPastOrToCome) {
  const T3fvector vega = star(279.2347 * degree, 38.7837 * degree);
  frame(2458000.3);
  setviewdirection(vega);
  ASSERT_EQ(jumptoevent(0), eventdone);
  const double rising = currentjd;
  for (const double hours : {3.0, -3.0}) {
    SCOPED_TRACE(hours);
    frame(rising + hours / 24);
    setviewdirection(vega);
    ASSERT_EQ(jumptoevent(0), eventdone);
    EXPECT_NEAR(currentjd, rising, 1.0 / 1440);
  }
}

// The Sun never rises at 75 deg north in December and never sets in June: the status says so and the clock
// stays where it was. At the Earth's centre, or with the barycentre as the observer's body, no events.
TEST_F(Risings, StatusCodesOfTheJump) {
  observer_latitude = 75 * degree;
  pointing_mode = 3;
  locked_object = Object::body(bodysun);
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
  // A direction that keeps running away: ten steps, and no date is made up from them.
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
            eventimpossible);
  EXPECT_EQ(calls, 10);
  EXPECT_EQ(jd, 2458000.3);
  // A direction that outruns the sky (its hour angle turns backwards, as Phobos's does seen from Mars)
  // converges too: at the step's own measured rate.
  calls = 0;
  ASSERT_EQ(eventtimeiterated(1, 0, jd,
                              [&](double t, T3dvector& d) {
                                ++calls;
                                frame(t);
                                d = T3dvector(star(279.2347 * degree + 1.5 * 2 * kPi * (t - 2458000.3), 0));
                                return 1;
                              }),
            eventdone);
  EXPECT_LE(calls, 8);
  frame(jd);
  double altitude, azimuth;
  altaz(T3dvector(star(279.2347 * degree + 1.5 * 2 * kPi * (jd - 2458000.3), 0)), altitude, azimuth);
  EXPECT_NEAR(azimuth, kPi, 60 * arcsec);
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

// ---- Moving objects against PyEphem ----------------------------------------------------------------------------

struct Trisingsite {
  const char* name;
  double longitude, latitude;  // degrees, east positive
};
struct Trisingreference {
  int site, body, kind, horizon;
  double jdut, deltat;
  int status;
  double previous, next;  // JD (UT), 0 when none
};
#include "tests/core/risings_reference.inc"
#include "tests/isselements.h"

const char* const kindnames[3] = {"rising", "transit", "setting"};

class MovingRisings : public Risings {
 protected:
  // The site at sea level in standard air, PyEphem's Delta T, the clock at the case's start.
  static void startat(const Trisingreference& r) {
    reset();
    const Trisingsite& site = risingsites[r.site];
    observer_latitude = site.latitude * degree;
    observer_longitude = -site.longitude * degree;
    observer_height = 0;
    site_changed = 1;
    manualdeltat = 1;
    manualdeltatvalue = r.deltat;
    frame(r.jdut + r.deltat * second);
  }
  // PyEphem's event nearest the start (TT); both when they are about as near (then either is right).
  static void expected(const Trisingreference& r, double& first, double& other) {
    const double dt = r.deltat * second, start = r.jdut;
    const double toprevious = start - r.previous, tonext = r.next - start;
    first = (toprevious < tonext ? r.previous : r.next) + dt;
    other = std::fabs(toprevious - tonext) < 2.0 / 24 ? (toprevious < tonext ? r.next : r.previous) + dt : first;
  }
};

// eventtimeoffset (horizon at the true altitude 0) and altitudetimeoffset (at the true altitude that
// refraction lifts to 0) for the current direction of the Sun, the Moon and five planets at six latitudes
// from the equator to 78 deg north, against PyEphem's events of the body's centre: within a second. The polar
// day and night and the days on which the Moon stays up or down give their status and leave the offset
// alone. After each search the sky model is back at its date.
TEST_F(MovingRisings, EventsOfTheSunMoonAndPlanetsMatchPyEphem) {
  double worst[3] = {};
  int cases = 0, statuses = 0;
  for (const Trisingreference& r : risingreference) {
    startat(r);
    const int row = r.body;
    const T3dvector before = *bodytable[row].position;
    const double start = currentjd;
    SCOPED_TRACE(::testing::Message() << risingsites[r.site].name << " body " << row << " " << kindnames[r.kind]
                                      << " horizon " << r.horizon << " from JD " << r.jdut);
    const T3fvector direction = tofloat(apparent(row));
    double days = 0;
    const int status = r.horizon == 0 ? eventtimeoffset(r.kind, direction, days)
                                      : altitudetimeoffset(r.kind == 0 ? 1 : 2, direction, days, unrefract(0));
    EXPECT_EQ(currentjd, start);
    EXPECT_EQ(*bodytable[row].position, before);
    if (r.status != 0) {
      EXPECT_EQ(status, r.status);
      EXPECT_EQ(days, 0);
      ++statuses;
      continue;
    }
    ASSERT_EQ(status, eventdone);
    ++cases;
    double first, other;
    expected(r, first, other);
    const double event = start + days;
    const double error = std::fmin(std::fabs(event - first), std::fabs(event - other)) / second;
    EXPECT_LE(error, 1.0);
    worst[r.kind] = std::fmax(worst[r.kind], error);
  }
  EXPECT_GT(cases, 900);
  EXPECT_GT(statuses, 100);
  std::printf("%d events against PyEphem: rising %.2f s, transit %.2f s, setting %.2f s; %d days without the "
              "event\n",
              cases, worst[0], worst[1], worst[2], statuses);
}

// jumptoevent with the view centred on the Moon but not locked on it follows the Moon to its event (the single
// step for the Moon's direction of the start misses the rising by tens of minutes) and leaves the Moon at the
// centre of the view.
TEST_F(MovingRisings, JumpFollowsACentredMoonWithoutTheLock) {
  double worst = 0;
  int jumps = 0;
  for (const Trisingreference& r : risingreference) {
    if (r.body != bodymoon || r.status != 0 || (r.kind != 1 && r.horizon != 1) || r.site > 3) continue;
    startat(r);
    SCOPED_TRACE(::testing::Message() << risingsites[r.site].name << " " << kindnames[r.kind] << " from JD "
                                      << r.jdut);
    setviewdirectiond(apparent(bodymoon));
    ASSERT_EQ(pointing_mode, 0);
    ASSERT_EQ(jumptoevent(r.kind), eventdone);
    double first, other;
    expected(r, first, other);
    const double error = std::fmin(std::fabs(currentjd - first), std::fabs(currentjd - other)) / second;
    EXPECT_LE(error, 1.0);
    worst = std::fmax(worst, error);
    ++jumps;
    const T3dvector forward(skycamera.view.m[6], skycamera.view.m[7], skycamera.view.m[8]);
    EXPECT_LT(std::atan2(length(forward % apparent(bodymoon)), forward * apparent(bodymoon)), arcsec);
    EXPECT_EQ(pointing_mode, 0);
  }
  EXPECT_GT(jumps, 30);
  std::printf("%d jumps to the events of a centred, unlocked Moon: within %.2f s of PyEphem\n", jumps, worst);
}

// A star near the Moon but outside the match radius keeps the single step of a fixed direction.
TEST_F(MovingRisings, AFixedDirectionBesideAMovingBodyIsNotTakenForIt) {
  frame(2460000.3);
  const T3dvector moon = apparent(bodymoon);
  T3dvector beside = moon;
  normalize(beside);
  beside = beside + T3dvector(0, 1, 0) * (60 * arcsec);  // about 1' from the Moon's centre
  double stepped = 0, fixedstep = 0;
  ASSERT_EQ(eventtimeoffset(0, tofloat(beside), stepped), eventdone);
  // The same fixed direction through the iteration: its event.
  const double start = currentjd;
  double jd = start;
  ASSERT_EQ(eventtimeiterated(0, 0, jd,
                              [&](double t, T3dvector& d) {
                                frame(t);
                                d = beside;
                                return 1;
                              }),
            eventdone);
  fixedstep = jd - start;
  EXPECT_NEAR(stepped, fixedstep, 2 * second);
}


// ---- Artificial satellites against PyEphem ----------------------------------------------------------------------

// The ISS's elements of 2018 January 20 (epoch 21:33 UTC).
class SatelliteRisings : public Risings {
 protected:
  void SetUp() override {
    Risings::SetUp();
    ASSERT_NO_FATAL_FAILURE(loadisselements());
    ASSERT_EQ(satellitecount, 1);
  }
  void TearDown() override {
    freesatellites();
    Risings::TearDown();
  }
  // TT of a UTC Julian day in 2018 (37 leap seconds + 32.184 s).
  static double tt(double jdutc) { return jdutc + 69.184 * second; }
};

// The pass of the ISS over Milan in the night of 2018 January 21, against PyEphem (SGP4, the same elements, the
// same site, geometric horizon): from 02:24 UT, during the pass at 54 deg, its own rising, culmination and
// setting, not the rising of its present direction hours away; from 02:35, below the horizon, the next pass.
// Within 3 s: the program propagates with SGP8, PyEphem with SGP4, a few hundred metres apart.
TEST_F(SatelliteRisings, ThePassOfTheIssMatchesPyEphem) {
  struct Case {
    const char* start;
    double startjd;  // UTC
    int kind;
    double want;  // UTC Julian day (PyEphem next_pass)
  } const cases[] = {
      {"02:24 rising", 2458139.6, 0, 2458139.59634573},      // 02:18:44.3
      {"02:24 culmination", 2458139.6, 1, 2458139.600039508},  // 02:24:03.4, 54.7 deg
      {"02:24 setting", 2458139.6, 2, 2458139.6037141415},   // 02:29:20.9
      {"02:35 rising", 2458139.6076388889, 0, 2458139.663857476},   // 03:55:57.3
      {"02:35 culmination", 2458139.6076388889, 1, 2458139.66658408},  // 03:59:52.9, 7.8 deg
      {"02:35 setting", 2458139.6076388889, 2, 2458139.669304306},   // 04:03:47.9
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    frame(tt(c.startjd));
    double jd = currentjd;
    ASSERT_EQ(satellitepass(c.kind, satellitelist[0], 0.0, jd), eventdone);
    EXPECT_NEAR((jd - tt(c.want)) / second, 0.0, 3.0);
    // The same through eventtimeoffset with the direction the chart shows it in (the information window's way).
    show_satellites = 1;
    frame(tt(c.startjd));
    T3dvector d;
    ASSERT_TRUE(objectdirection(Object::satellite(0), d));
    double days = 0;
    ASSERT_EQ(eventtimeoffset(c.kind, tofloat(d), days), eventdone);
    EXPECT_NEAR((currentjd + days - tt(c.want)) / second, 0.0, 3.0);
    show_satellites = 0;
  }
}

}  // namespace
