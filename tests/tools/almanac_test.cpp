// The almanac computations: local dates, the darkness hours of a month against PyEphem, the moonless spans of a
// night, the lunar calendar's phase times against a published table, its Moon discs and its grid, and the Red
// Spot's longitude.
#include "tools/almanac.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "core/base/frames.h"
#include "core/base/timescales.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/ephemerides.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/scene.h"
#include "tests/statusassert.h"
#include "tests/timezones.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180.0;

class AlmanacTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(succeeded(loadephemerides())); }
  void SetUp() override {
    freebodytable();
    resettimescales();
    resetcalendarsettings();
    currentjd = 2451545.0;
    calcframes();
    observer_body = bodyearth;
    observer_at_centre = 0;
    site(9.19, 45.47, 120);
    timezoneinfo = centraleurope();
    usesystemdst = 1;
  }
  void TearDown() override {
    freebodytable();
    timezoneinfo = Ttimezoneinfo{};
  }
  static void site(double east, double north, double height) {
    observer_longitude = -east * degree;
    observer_latitude = north * degree;
    observer_height = height;
  }
  // The chart's clock at local noon of the 15th of the month.
  static double midmonth(int year, int month) {
    int daylight = 0;
    const double jd = localdaytojd(year, month, 15, 12, 0, daylight);
    currentjd = jd;
    calcframes();
    return jd;
  }
};

// ---- Local dates ---------------------------------------------------------------------------------------------

TEST_F(AlmanacTest, LocalDatesRoundTripAndFollowDaylightTime) {
  struct Case {
    const char* name;
    int year, month, day, hour, minute;
    int daylight;        // expected flag
    int utchour, utcday;  // expected UTC hour and day
  } cases[] = {
      {"winter", 2024, 1, 15, 12, 0, 0, 11, 15},
      {"summer", 2024, 7, 15, 12, 0, 1, 10, 15},
      {"just after the change to daylight time", 2024, 3, 31, 3, 0, 1, 1, 31},
      {"just before it", 2024, 3, 31, 1, 59, 0, 0, 31},
      {"past midnight in summer is the UTC day before", 2024, 7, 1, 1, 0, 1, 23, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tdatetime local;
    local.year = c.year;
    local.month = static_cast<std::uint16_t>(c.month);
    local.day = static_cast<std::uint16_t>(c.day);
    local.hour = static_cast<std::uint16_t>(c.hour);
    local.minute = static_cast<std::uint16_t>(c.minute);
    int daylight = 1 - c.daylight;  // the wrong guess is corrected
    const double jd = localdatetojd(local, daylight);
    EXPECT_EQ(daylight, c.daylight);
    Tdatetime tt, utc;
    jdtodate(tt, jd + 0.5 / 86400);  // dates are truncated
    tttoutc(utc, tt);
    EXPECT_EQ(utc.hour, c.utchour);
    EXPECT_EQ(utc.day, c.utcday);
    Tdatetime back;
    int flag = -1;
    jdtolocaldate(back, jd + 0.5 / 86400, flag);
    EXPECT_EQ(flag, c.daylight);
    EXPECT_EQ(back.day, c.day);
    EXPECT_EQ(back.hour, c.hour);
    EXPECT_EQ(back.minute, c.minute);
  }
}

TEST_F(AlmanacTest, MonthSteppingCarriesYearsAndStopsAtTheLimits) {
  const double jd = midmonth(2024, 12);
  Talmanacmonth a = almanacmonth(jd, 1);
  EXPECT_EQ(a.year, 2025);
  EXPECT_EQ(a.month, 1);
  a = almanacmonth(jd, -12);
  EXPECT_EQ(a.year, 2023);
  EXPECT_EQ(a.month, 12);
  a = almanacmonth(jd, -25);
  EXPECT_EQ(a.year, 2022);
  EXPECT_EQ(a.month, 11);
  EXPECT_FALSE(canstepmonthforward(1000000, 12));
  EXPECT_TRUE(canstepmonthforward(1000000, 11));
  EXPECT_FALSE(canstepmonthback(-1000000, 1));
  EXPECT_TRUE(canstepmonthback(-1000000, 2));
  EXPECT_FALSE(canstepmonthback(-1000001, 5));
  EXPECT_EQ(daysinmonth(2024, 2), 29);
  EXPECT_EQ(daysinmonth(2023, 2), 28);
  EXPECT_EQ(daysinmonth(1900, 2), 28);
  EXPECT_EQ(daysinmonth(2000, 2), 29);
}

// ---- Darkness hours ------------------------------------------------------------------------------------------

struct Tdarknessreference {
  const char* name;
  double east, north, height;
  int year, month, offset;
  // Per night: sunset, dusk, dawn, sunrise, moonrise, moonset in minutes after local noon, -1 for none.
  double events[32][6];
};
const Tdarknessreference darknessreference[] = {
#include "tests/tools/darkness_reference.inc"
};

// Every Sun event of every night within a minute of PyEphem's (the tables hold whole minutes, truncated), in
// the month's reference time scale without a jump at a change of daylight time; every Moon event that PyEphem
// puts well inside the night is there and within a minute too.
TEST_F(AlmanacTest, DarknessHoursAgreeWithPyEphem) {
  for (const Tdarknessreference& r : darknessreference) {
    SCOPED_TRACE(r.name);
    site(r.east, r.north, r.height);
    timezoneinfo = r.north < 0 ? sydney() : centraleurope();
    Tdarknessmonth m;
    ASSERT_TRUE(calcdarkness(m, midmonth(r.year, r.month), 0));
    ASSERT_EQ(m.daycount + 1, [&] {
      int n = 0;
      while (n < 32 && r.events[n][0] != 0) ++n;
      return n;
    }());
    const double* tables[6] = {m.sunset, m.dusk, m.dawn, m.sunrise, m.moonrise, m.moonset};
    const char* names[6] = {"sunset", "dusk", "dawn", "sunrise", "moonrise", "moonset"};
    int moonchecked = 0;
    for (int n = 0; n <= m.daycount; ++n) {
      for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(std::string(names[k]) + " of night " + std::to_string(n));
        const double want = r.events[n][k];
        const double got = tables[k][n];
        if (k < 4) {
          if (want < 0) {
            EXPECT_EQ(got, noevent);
            continue;
          }
        } else {
          if (want < 60 || want > 1380) continue;  // near noon the night a search gives is a matter of seconds
          ++moonchecked;
        }
        ASSERT_GE(got, 0.0);
        const double difference = want - got * 1440;
        EXPECT_GE(difference, -0.25);
        EXPECT_LE(difference, 1.25);
      }
    }
    EXPECT_GT(moonchecked, 2 * m.daycount / 3);
  }
}

TEST_F(AlmanacTest, DarknessMonthWithTheChangeToDaylightTime) {
  // March 2024 seen from the 15th (standard time): the times after the 31st are moved back into standard time,
  // and the lower scale is an hour later.
  Tdarknessmonth m;
  calcdarkness(m, midmonth(2024, 3), 0);
  EXPECT_EQ(m.referencedst, 0);
  EXPECT_EQ(m.lastdst, 1);
  EXPECT_EQ(m.dstshift, 60);
  EXPECT_EQ(m.daycount, 31);
  EXPECT_EQ(m.firstweekday, 5);  // Friday
  // October 2024 seen from the 15th (daylight time): the lower scale is an hour earlier; no jump of the sunsets.
  calcdarkness(m, midmonth(2024, 10), 0);
  EXPECT_EQ(m.referencedst, 1);
  EXPECT_EQ(m.lastdst, 0);
  EXPECT_EQ(m.dstshift, -60);
  for (int n = 1; n <= m.daycount; ++n) {
    SCOPED_TRACE(n);
    EXPECT_LT(std::fabs(m.sunset[n] - m.sunset[n - 1]) * 1440, 3.0);
  }
  // A month without a change.
  calcdarkness(m, midmonth(2024, 7), 0);
  EXPECT_EQ(m.dstshift, 0);
  EXPECT_EQ(m.lastdst, m.referencedst);
  EXPECT_EQ(m.rangestart, 0.125);
  EXPECT_EQ(m.rangeend, 0.875);
}

TEST_F(AlmanacTest, NoTwilightAt70NorthInJune) {
  site(25.0, 70.0, 0);
  Tdarknessmonth m;
  calcdarkness(m, midmonth(2024, 6), 0);
  for (int n = 0; n <= m.daycount; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(m.dusk[n], noevent);
    EXPECT_EQ(m.dawn[n], noevent);
    double s[2], e[2];
    EXPECT_EQ(moonlessspans(m, n, s, e), 0);
  }
  // The same month again: nothing to recompute; another site: recomputed.
  EXPECT_FALSE(calcdarkness(m, midmonth(2024, 6), 0));
  site(25.0, 60.0, 0);
  EXPECT_TRUE(calcdarkness(m, midmonth(2024, 6), 0));
}

TEST_F(AlmanacTest, DarknessPhasesFallOnTheirNights) {
  // July 2024 (UT): new Moon 5 22:57, first quarter 13 22:49, full Moon 21 10:17, last quarter 28 02:51; in
  // local daylight time on the 6th, the 14th, the 21st after noon and the 28th before noon.
  Tdarknessmonth m;
  calcdarkness(m, midmonth(2024, 7), 0);
  ASSERT_EQ(m.phasecount, 4);
  const int kinds[4] = {2, 1, 0, 3}, nights[4] = {5, 13, 21, 27};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m.phasekind[i], kinds[i]);
    EXPECT_EQ(m.phasenight[i], nights[i]);
  }
}

TEST(Moonlessspans, CasesOfTheMoonInTheNight) {
  struct Case {
    const char* name;
    double dusk, dawn, moonrise, moonset;
    int spans;
    double s0, e0, s1, e1;
  } cases[] = {
      {"no Moon at night", 0.3, 0.7, 0.1, 0.2, 1, 0.3, 0.7, 0, 0},
      {"the Moon sets in the night", 0.3, 0.7, -1.0, 0.4, 1, 0.4, 0.7, 0, 0},
      {"the Moon rises in the night", 0.3, 0.7, 0.6, -1.0, 1, 0.3, 0.6, 0, 0},
      {"it rises and sets inside the dark hours: two pieces", 0.3, 0.7, 0.4, 0.5, 2, 0.3, 0.4, 0.5, 0.7},
      {"it sets and rises again inside them: one piece", 0.3, 0.7, 0.6, 0.4, 1, 0.4, 0.6, 0, 0},
      {"above the horizon all night", 0.3, 0.7, -0.2, 1.2, 0, 0, 0, 0, 0},
      {"below it all night", 0.3, 0.7, 1.2, -0.2, 1, 0.3, 0.7, 0, 0},
      {"up from before dusk to after dawn", 0.3, 0.7, 0.2, 0.8, 0, 0, 0, 0, 0},
      {"no dusk", -1.0, 0.7, 0.1, 0.2, 0, 0, 0, 0, 0},
      {"no dawn", 0.3, -1.0, 0.1, 0.2, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tdarknessmonth m;
    for (int n = 0; n < darknessnights; ++n) m.dusk[n] = m.dawn[n] = m.moonrise[n] = m.moonset[n] = noevent;
    m.dusk[3] = c.dusk;
    m.dawn[3] = c.dawn;
    m.moonrise[3] = c.moonrise;
    m.moonset[3] = c.moonset;
    double s[2], e[2];
    ASSERT_EQ(moonlessspans(m, 3, s, e), c.spans);
    if (c.spans > 0) {
      EXPECT_DOUBLE_EQ(s[0], c.s0);
      EXPECT_DOUBLE_EQ(e[0], c.e0);
    }
    if (c.spans > 1) {
      EXPECT_DOUBLE_EQ(s[1], c.s1);
      EXPECT_DOUBLE_EQ(e[1], c.e1);
    }
  }
}

// ---- Lunar calendar ------------------------------------------------------------------------------------------

// Phases of the Moon (UT) as published by the US Naval Observatory for 2024, in central European local time.
TEST_F(AlmanacTest, LunarCalendarPhasesAgreeWithThePublishedTable) {
  struct Event {
    int kind, day, hour, minute, daylight;
  };
  struct Case {
    const char* name;
    int year, month;
    int count;
    Event events[5];
  } cases[] = {
      // Last quarter 3 15:23, new 10 09:00, first quarter 17 04:11, full 25 07:00 (UT); standard time.
      {"March 2024", 2024, 3, 4, {{0, 3, 16, 23, 0}, {1, 10, 10, 0, 0}, {2, 17, 5, 11, 0}, {3, 25, 8, 0, 0}}},
      // New 5 22:57, first quarter 13 22:49, full 21 10:17, last quarter 28 02:51 (UT); daylight time "(OE)".
      {"July 2024", 2024, 7, 4, {{1, 6, 0, 57, 1}, {2, 14, 0, 49, 1}, {3, 21, 12, 17, 1}, {0, 28, 4, 51, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tlunariomonth m;
    ASSERT_TRUE(calclunario(m, midmonth(c.year, c.month), 0));
    ASSERT_EQ(m.eventcount, c.count);
    for (int i = 0; i < c.count; ++i) {
      SCOPED_TRACE(i);
      const Event& e = c.events[i];
      EXPECT_EQ(m.eventkind[i], e.kind);
      EXPECT_EQ(m.eventdst[i], e.daylight);
      const Tdatetime& d = m.eventdate[i];
      EXPECT_EQ(d.month, c.month);
      const int got = d.day * 1440 + d.hour * 60 + d.minute, want = e.day * 1440 + e.hour * 60 + e.minute;
      EXPECT_LE(std::abs(got - want), 2);
    }
    // The next month's first event is not listed; the same month again is not recomputed; the site plays no
    // part.
    site(150, -30, 0);
    EXPECT_FALSE(calclunario(m, midmonth(c.year, c.month), 0));
    site(9.19, 45.47, 120);
  }
}

double polygonarea(const Tpolygonpoint* p, int count) {
  double a = 0;
  for (int i = 0; i < count; ++i) {
    const Tpolygonpoint& q = p[i];
    const Tpolygonpoint& r = p[(i + 1) % count];
    a += static_cast<double>(q.x) * r.y - static_cast<double>(r.x) * q.y;
  }
  return std::fabs(a) / 2;
}

TEST(Moondiscpolygon, FullMoonHasNoDarkPartNewMoonIsAllDark) {
  // Cusps up and down, radius 50 pixels; the terminator vector is k (c.y, -c.x), k = -1 full, +1 new.
  const double cx = 0, cy = -50, r = 50, disc = pi * r * r;
  struct Case {
    const char* name;
    double k;
    double fraction;  // of the disc
  } cases[] = {{"full Moon", -1, 0}, {"first or last quarter", 0, 0.5}, {"new Moon", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tpolygonpoint p[180];
    moondiscpolygon(100, 100, cx, cy, cy * c.k, -cx * c.k, false, p);
    EXPECT_NEAR(polygonarea(p, 180) / disc, c.fraction, 0.03);
  }
}

TEST_F(AlmanacTest, LunarCalendarDiscsAtFullAndNewMoon) {
  // July 2024: new Moon on the 6th at 00:57 local time, full Moon on the 21st at 12:17.
  Tlunariomonth m;
  calclunario(m, midmonth(2024, 7), 0);
  const double h = 100;
  const auto darkfraction = [&](int day) {
    const int i = day - 1;
    Tpolygonpoint p[180];
    moondiscpolygon(500, 500, m.cuspx[i] * h, m.cuspy[i] * h, m.terminatorx[i] * h, m.terminatory[i] * h, false, p);
    const double r = std::hypot(m.cuspx[i], m.cuspy[i]) * h;
    return polygonarea(p, 180) / (pi * r * r);
  };
  EXPECT_GT(darkfraction(6), 0.97);
  EXPECT_LT(darkfraction(21), 0.03);
  EXPECT_NEAR(darkfraction(14), 0.5, 0.1);
  // The Moon's apparent radius in half cell widths: 300000 km over its distance.
  for (int i = 0; i < m.daycount; ++i) {
    SCOPED_TRACE(i);
    const double radius = std::hypot(m.cuspx[i], m.cuspy[i]);
    EXPECT_GT(radius, 300000.0 / 407000);
    EXPECT_LT(radius, 300000.0 / 356000);
    EXPECT_GE(m.imageindex[i], 0);
    EXPECT_LT(m.imageindex[i], 25);
  }
}

TEST(Lunariocell, DaysOfTheGrid) {
  struct Case {
    const char* name;
    int firstweekday, day;
    bool fiverows;
    int row, column;
  } cases[] = {
      {"a month that starts on Sunday: day 1 in the seventh column", 0, 1, false, 0, 6},
      {"its day 2 on Monday of the second week", 0, 2, false, 1, 0},
      {"its day 30 in the sixth row", 0, 30, false, 5, 0},
      {"with five rows day 30 goes to the first row", 0, 30, true, 0, 0},
      {"a month that starts on Monday", 1, 1, false, 0, 0},
      {"day 31 of a month that starts on Saturday", 6, 31, false, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int row = -1, column = -1;
    lunariocell(c.firstweekday, c.day, c.fiverows, row, column);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(column, c.column);
  }
  // September 2024 began on a Sunday.
  EXPECT_EQ(firstweekdayofmonth(2024, 9), 0);
}

// ---- Jupiter's satellites -------------------------------------------------------------------------------------

struct Tjovianreference {
  const char* name;
  double jdut;
  double east[4];  // Io, Europa, Ganymede, Callisto: east of Jupiter in its radii
};
const Tjovianreference jovianreference[] = {
#include "tests/tools/jovian_reference.inc"
};

// The moons' offsets agree with PyEphem's apparent places in side and phase: east is negative (left). PyEphem's
// satellite places are about 6 % closer to the planet than the orbits' sizes give (its Io never passes 5.56
// radii, the orbit's 421700 km are 5.90), so the sizes are checked against the orbits below.
TEST_F(AlmanacTest, JovianOffsetsAgreeWithPyEphem) {
  for (const Tjovianreference& r : jovianreference) {
    SCOPED_TRACE(r.name);
    double offsets[4];
    savebodystate();
    jovianoffsets(r.jdut + 69.2 / 86400, offsets);
    restorebodystate();
    calcframes();
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(offsets[i], -r.east[i], 0.1 + 0.12 * std::fabs(r.east[i]));
    }
  }
}

TEST_F(AlmanacTest, JovianMonthHasTwentySamplesADay) {
  struct Case {
    const char* name;
    int year, month;
    int samples;
    int lastday;  // of the last sample
  } cases[] = {
      {"January 2024: 31 days, 620 intervals, the last at midnight of February 1", 2024, 1, 621, 1},
      {"March 2024 loses an hour to daylight time: the last sample at 23:48 on the 31st", 2024, 3, 620, 31},
      {"February 2024: 29 days", 2024, 2, 581, 1},
  };
  Tjovianmonth m;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double jd = midmonth(c.year, c.month);
    const T3dvector io = *bodytable[bodyio].position;
    ASSERT_TRUE(computejovianmonth(m, jd, 0));
    EXPECT_EQ(m.last + 1, c.samples);
    EXPECT_EQ(m.day[0], 1);
    EXPECT_EQ(m.day[19], 1);
    EXPECT_EQ(m.day[20], 2);
    EXPECT_EQ(m.day[m.last], c.lastday);
    EXPECT_EQ(m.day[m.last - 1], daysinmonth(c.year, c.month));
    // Io's orbit (421700 km) is 5.90 radii, Callisto's (1882700 km) 26.3.
    double ioextent = 0, callistoextent = 0;
    for (int n = 0; n <= m.last; ++n) {
      ioextent = std::fmax(ioextent, std::fabs(m.offset[0][n]));
      callistoextent = std::fmax(callistoextent, std::fabs(m.offset[3][n]));
    }
    EXPECT_GT(ioextent, 5.5);
    EXPECT_LT(ioextent, 6.2);
    EXPECT_GT(callistoextent, 24);
    EXPECT_LT(callistoextent, 27);
    // The body table is as it was.
    EXPECT_EQ(bodytable[bodyio].position->x, io.x);
    EXPECT_FALSE(computejovianmonth(m, jd, 0));
  }
}

// ---- Great Red Spot --------------------------------------------------------------------------------------------

TEST(Redspot, OnlyWholeDegreesUpTo359AreTaken) {
  const double saved = redspot_longitude;
  redspot_longitude = 89.0;
  EXPECT_FALSE(setredspotlongitude(360));
  EXPECT_EQ(redspot_longitude, 89.0);
  EXPECT_FALSE(setredspotlongitude(-1));
  EXPECT_EQ(redspot_longitude, 89.0);
  EXPECT_TRUE(setredspotlongitude(359));
  EXPECT_EQ(redspot_longitude, 359.0);
  EXPECT_TRUE(setredspotlongitude(0));
  EXPECT_EQ(redspot_longitude, 0.0);
  redspot_longitude = saved;
}

}  // namespace

TEST_F(AlmanacTest, LunarCalendarLibrationAgreesWithPyEphem) {
  // January 2026 at local midnight in Milan (23:00 UT of the day before): PyEphem 4.1's optical libration in
  // longitude (the sub-Earth point's selenographic east longitude) and latitude, degrees. The picture of day i
  // is the one drawn for the libration step nearest to it: K = -(longitude / 3 degrees), L = latitude / 3 degrees.
  struct Case {
    int day;
    double longitude, latitude;
    int picture;
  } cases[] = {{1, -1.38, -6.53, 5 * (0 + 2) + (-2 + 2)},
               {8, 6.93, 0.75, 5 * (-2 + 2) + (0 + 2)},
               {15, -0.32, 6.73, 5 * (0 + 2) + (2 + 2)},
               {22, -5.39, 0.17, 5 * (2 + 2) + (0 + 2)}};
  Tlunariomonth m;
  calclunario(m, midmonth(2026, 1), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    EXPECT_NEAR(m.librationlon[c.day - 1] / degree, c.longitude, 0.1);
    EXPECT_NEAR(m.librationlat[c.day - 1] / degree, c.latitude, 0.1);
    EXPECT_EQ(m.imageindex[c.day - 1], c.picture);
  }
}
