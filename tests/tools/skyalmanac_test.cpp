// The almanac tools of the sky's day and year: the 24-hour altitude tables (hour steps, daylight-saving days,
// the background), the mean-element positions of the Earth, Mercury and Venus against PyEphem, the inner-planet
// table's date labels, the visibility map's circles and the finder-chart index.
#include "tools/skyalmanac.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/base/frames.h"
#include "core/base/timescales.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/ephemerides.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/scene.h"
#include "tests/statusassert.h"
#include "tests/timezones.h"
#include "tools/almanac.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180.0;

double angle(const T3dvector& a, const T3dvector& b) {
  const T3dvector c = a % b;
  return std::atan2(length(c), a * b);
}

T3dvector radec(double ra, double dec) {
  return {std::cos(dec * degree) * std::cos(ra * degree), std::sin(dec * degree),
          std::cos(dec * degree) * std::sin(ra * degree)};
}

class SkyAlmanacTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(succeeded(loadephemerides())); }
  void SetUp() override {
    freebodytable();
    resettimescales();
    resetcalendarsettings();
    observer_body = bodyearth;
    observer_at_centre = 0;
    observer_longitude = -9.19 * degree;
    observer_latitude = 45.47 * degree;
    observer_height = 120;
    timezoneinfo = centraleurope();
    usesystemdst = 1;
    setclock(2451545.0);
  }
  void TearDown() override {
    freebodytable();
    timezoneinfo = Ttimezoneinfo{};
  }
  static void setclock(double jd) {
    currentjd = jd;
    calcframes();
    updatebody(jd, bodyearth);
    calchorizonframe();
  }
  // Half a minute past the local time: the clock's own date then reads that minute whatever the rounding.
  static double localjd(int year, int month, int day, int hour, int minute) {
    int daylight = 0;
    return localdaytojd(year, month, day, hour, minute, daylight) + 30.0 / 86400.0;
  }
};

// ---- Altitudes over 24 hours ---------------------------------------------------------------------------------

TEST_F(SkyAlmanacTest, HourBackThenForwardGivesTheSameTables) {
  const T3fvector centre(0.3f, 0.5f, 0.8f);
  setclock(localjd(2024, 5, 10, 21, 17));
  Taltitudetables a;
  resetaltitudes(a);
  calcaltitudes(a, currentjd, 0, centre);
  Taltitudetables b = a;
  stepaltitudehour(b, -1, centre);
  EXPECT_EQ(b.lastlocaldate.hour, 20);
  // One hour back: the old samples 0 .. 276 now stand at 12 .. 288.
  for (int i = 0; i <= 276; ++i) ASSERT_NEAR(b.sunaltitude[i + 12], a.sunaltitude[i], 1e-7) << i;
  stepaltitudehour(b, 1, centre);
  EXPECT_EQ(b.lastlocaldate.hour, a.lastlocaldate.hour);
  for (int i = 0; i < altitudesamples; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(b.sunaltitude[i], a.sunaltitude[i], 1e-7);
    EXPECT_NEAR(b.moonaltitude[i], a.moonaltitude[i], 1e-7);
    EXPECT_NEAR(b.centrealtitude[i], a.centrealtitude[i], 1e-7);
    EXPECT_EQ(b.hourlabel[i], a.hourlabel[i]);
    EXPECT_EQ(b.datelabel[i], a.datelabel[i]);
  }
  // A full day back and forward is the same day again.
  Taltitudetables c = a;
  stepaltitudedays(c, -1, centre);
  EXPECT_EQ(c.lastlocaldate.day, 9);
  stepaltitudedays(c, 1, centre);
  for (int i = 0; i < altitudesamples; i += 7) EXPECT_NEAR(c.sunaltitude[i], a.sunaltitude[i], 1e-7) << i;
}

TEST_F(SkyAlmanacTest, HourLabelsOfOrdinaryAndDaylightSavingDays) {
  struct Case {
    const char* name;
    int month, day;
    int labels;      // full hours labelled
    int repeated[2];  // hours labelled twice (-1: none)
    int missing;      // an hour never labelled (of 0 .. 23)
  } cases[] = {
      // 25 full hours of UTC in every case; the local hours they carry show the change.
      {"an ordinary day: 00:00 .. 24:00", 5, 10, 25, {0, -1}, -1},
      {"the spring change loses 02:00 (23:00 .. 00:00 of the day after)", 3, 31, 25, {23, 0}, 2},
      {"the autumn change shows 02:00 twice (01:00 .. 00:00 of the day after)", 10, 27, 25, {2, -1}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setclock(localjd(2024, c.month, c.day, 12, 0));
    Taltitudetables t;
    resetaltitudes(t);
    calcaltitudes(t, currentjd, 0, T3fvector(0, 1, 0));
    int count = 0, seen[24] = {};
    for (int i = 0; i < altitudesamples; ++i) {
      if (i % 2) {
        EXPECT_EQ(t.hourlabel[i], -1);
      }
      if (t.hourlabel[i] < 0) continue;
      ASSERT_EQ(i % 12, 0) << "labels fall on the 5-minute grid of full hours, sample " << i;
      ++count;
      ++seen[t.hourlabel[i]];
      if (t.hourlabel[i] == 12) {
        EXPECT_EQ(t.datelabel[i], c.day + 256 * c.month + 65536 * 2024);
      } else {
        EXPECT_EQ(t.datelabel[i], -1);
      }
    }
    EXPECT_EQ(count, c.labels);
    for (int h = 0; h < 24; ++h) {
      const bool twice = h == c.repeated[0] || h == c.repeated[1];
      EXPECT_EQ(seen[h], twice ? 2 : h == c.missing ? 0 : 1) << h;
    }
  }
}

TEST_F(SkyAlmanacTest, BackgroundCategories) {
  struct Case {
    double sun, moon;
    int category;
  } cases[] = {
      {-30, -10, 0}, {-30, 0, 1},  {-18, -10, 1}, {-18.01, -1, 0}, {-12.5, -5, 1},
      {-12, -5, 2},  {-1, 20, 2},  {0, -50, 3},   {45, 45, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Sun " << c.sun << " Moon " << c.moon);
    EXPECT_EQ(altitudebackground(c.sun * degree, c.moon * degree), c.category);
  }
}

TEST_F(SkyAlmanacTest, TheZenithIsAt90DegreesAndTheBodyTableIsKept) {
  setclock(localjd(2024, 6, 21, 12, 0));
  const T3dvector zenith = T3dvector(0, 1, 0) * horizonmatrix;
  const T3dvector earth = *bodytable[bodyearth].position;
  const T3x3matrix horizon = horizonmatrix;
  Taltitudetables t;
  resetaltitudes(t);
  calcaltitudes(t, currentjd, 0, T3fvector(static_cast<float>(zenith.x), static_cast<float>(zenith.y),
                                           static_cast<float>(zenith.z)));
  // The sample at the centre hour: a direction fixed to the sky passes the zenith then.
  EXPECT_NEAR(t.centrealtitude[144], 90 * degree, 0.02);
  // Midsummer noon in Milan: the Sun at about 90 - 45.47 + 23.44 = 67.97 degrees near local noon (13:00 CEST
  // plus the longitude's 23 minutes).
  double highest = -1;
  for (double a : t.sunaltitude) highest = std::max(highest, a);
  EXPECT_NEAR(highest, 67.97 * degree, 0.3 * degree);
  EXPECT_EQ(length(*bodytable[bodyearth].position - earth), 0.0);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(horizonmatrix[k], horizon[k]);
}

TEST_F(SkyAlmanacTest, AnObserverOnAnotherPlanetIsPutBack) {
  setclock(localjd(2024, 6, 21, 12, 0));
  updatebody(currentjd, bodymars);
  observer_body = bodymars;
  const T3dvector mars = *bodytable[bodymars].position;
  const T3x3matrix turn = *bodytable[bodymars].orientation;
  Taltitudetables t;
  resetaltitudes(t);
  calcaltitudes(t, currentjd, 0, T3fvector(0, 1, 0));
  EXPECT_EQ(length(*bodytable[bodymars].position - mars), 0.0);
  for (int k = 0; k < 9; ++k) EXPECT_EQ((*bodytable[bodymars].orientation)[k], turn[k]);
}

// ---- Inner planets -----------------------------------------------------------------------------------------

TEST_F(SkyAlmanacTest, MeanElementsAgainstPyEphem) {
  struct Case {
    const char* name;
    double jd;
    double radec[6];  // Sun, Mercury, Venus: astrometric J2000 degrees
  } cases[] = {
#include "tests/tools/innerplanets_reference.inc"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    T3dvector sun;
    meanearth(c.jd, sun);
    meanmercury(c.jd, bodymercury);
    meanvenus(c.jd, bodyvenus);
    const T3dvector earth = *bodytable[bodyearth].position;
    // The Sun within 1' (the light time of the reference is the aberration's 20"), the planets within a few '.
    EXPECT_LT(angle(sun, radec(c.radec[0], c.radec[1])) / degree * 60, 1.0);
    EXPECT_LT(angle(*bodytable[bodymercury].position - earth, radec(c.radec[2], c.radec[3])) / degree * 60, 4.0);
    EXPECT_LT(angle(*bodytable[bodyvenus].position - earth, radec(c.radec[4], c.radec[5])) / degree * 60, 4.0);
    // About 1 AU from the Sun.
    EXPECT_NEAR(length(sun) / 149597870660.0, 1.0, 0.0170);
  }
}

TEST_F(SkyAlmanacTest, InnerTableFollowsTheYearAndKeepsTheBodyTable) {
  setclock(localjd(2024, 5, 10, 22, 0));
  updatebody(currentjd, bodymercury);
  updatebody(currentjd, bodyvenus);
  const T3dvector mercury = *bodytable[bodymercury].position;
  const T3x3matrix horizon = horizonmatrix;
  Tinnertable t;
  Tinneroptions o;
  EXPECT_TRUE(computeinnertable(t, o, currentjd));
  EXPECT_EQ(t.days, 366);
  EXPECT_EQ(t.tabledate.month, 1);
  EXPECT_EQ(t.tabledate.day, 1);
  EXPECT_EQ(t.tabledate.weekday, 1);  // 2024-01-01 was a Monday
  EXPECT_FALSE(computeinnertable(t, o, currentjd));  // nothing changed
  EXPECT_EQ(length(*bodytable[bodymercury].position - mercury), 0.0);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(horizonmatrix[k], horizon[k]);
  // Venus stands low near the Sun in its conjunction of early June 2024 and some 40 degrees east of it at
  // sunset in late December (its greatest elongation of 2025-01-10): offsets are radians times 0.7.
  const int june4 = 31 + 29 + 31 + 30 + 31 + 3, december28 = 365 - 4;
  EXPECT_LT(std::fabs(t.eventtable[3][june4][0]), 0.7 * 3 * degree);
  // East of the Sun in the evening is to the left of it, towards the south: the smaller azimuth.
  EXPECT_LT(t.eventtable[3][december28][0] / 0.7, -20 * degree);
  EXPECT_GT(t.eventtable[3][december28][1] / 0.7, 25 * degree);
  // A different site recomputes.
  observer_latitude = -33.87 * degree;
  EXPECT_TRUE(computeinnertable(t, o, currentjd));
  o.period = 1;
  t.cachedlatitude = -1000.0;
  EXPECT_TRUE(computeinnertable(t, o, currentjd));
  EXPECT_EQ(t.days, 30);
  EXPECT_EQ(t.tabledate.day, 10);
}

TEST_F(SkyAlmanacTest, InnerDateLabels) {
  auto table = [](int year, int month, int day, int days) {
    Tinnertable t;
    t.tabledate.year = year;
    t.tabledate.month = static_cast<std::uint16_t>(month);
    t.tabledate.day = static_cast<std::uint16_t>(day);
    dayofweek(t.tabledate);
    t.startmonth = month;
    t.startday = day;
    t.days = days;
    return t;
  };
  std::vector<int> day, month;
  // Leap year: the 1st of March is point 60 (Feb 29 is point 59) and the 15th of each month is labelled.
  innerdatelabels(table(2024, 1, 1, 366), 2, day, month);
  EXPECT_EQ(day[0], 1);
  EXPECT_EQ(day[14], 15);
  EXPECT_EQ(month[14], 1);
  EXPECT_EQ(day[60], 1);
  EXPECT_EQ(month[60], 3);
  EXPECT_EQ(day[59], 0);
  innerdatelabels(table(2023, 1, 1, 365), 1, day, month);
  EXPECT_EQ(day[59], 1);
  EXPECT_EQ(month[59], 3);
  // From December 20: the 1st of January of the next year is point 12, "1 Gen".
  innerdatelabels(table(2024, 12, 20, 30), 1, day, month);
  for (int m = 0; m < 30; ++m) EXPECT_EQ(day[m] != 0, m == 12) << m;
  EXPECT_EQ(month[12], 1);
  // Weeks: every labelled point is a Sunday, one in seven; the last point never gets a label.
  const Tinnertable weeks = table(2024, 5, 1, 120);
  innerdatelabels(weeks, 3, day, month);
  int count = 0;
  for (int m = 0; m < 120; ++m) {
    Tdatetime d;
    jdtodate(d, datetojd(weeks.tabledate) + m);
    dayofweek(d);
    EXPECT_EQ(day[m] != 0, d.weekday == 0 && m < 119) << m;
    if (day[m]) {
      EXPECT_EQ(day[m], d.day);
      EXPECT_EQ(month[m], d.month);
      ++count;
    }
  }
  EXPECT_EQ(count, 17);
  // 2032-02-29 is a Sunday: the leap day carries its label.
  innerdatelabels(table(2032, 1, 1, 366), 3, day, month);
  EXPECT_EQ(day[59], 29);
  EXPECT_EQ(month[59], 2);
  innerdatelabels(weeks, 0, day, month);
  for (int m = 0; m < 120; ++m) EXPECT_EQ(day[m], 0);
}

// ---- Visibility map --------------------------------------------------------------------------------------------

TEST_F(SkyAlmanacTest, CirclesLieAtTheirDistanceFromTheZenith) {
  const int w = 3600, h = 1800;
  const T3dvector zeniths[] = {{0.2, 0.7, -0.5}, {0, 1, 0}, {-1, 0, 0.001}, {1, 0, 0}};
  for (const T3dvector& z0 : zeniths) {
    T3dvector zenith = z0;
    zenith.Normalize();
    SCOPED_TRACE(testing::Message() << zenith.x << " " << zenith.y << " " << zenith.z);
    for (int i = 1; i <= 9; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(angle(visibilitycirclestart(zenith, i), zenith), i * 10 * degree, 1e-9);
      for (const auto& piece : visibilitycircle(zenith, i, w, h))
        for (const Tmappixel& p : piece) {
          const double lon = (p.x + 0.5) * 2 * pi / w - pi, lat = pi / 2 - (p.y + 0.5) * pi / h;
          const T3dvector back(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
          // A pixel of 0.1 degree; near the poles a pixel spans more of longitude.
          const double slack = 0.1 * degree / std::max(std::cos(lat), 0.02);
          ASSERT_NEAR(angle(back, zenith), i * 10 * degree, std::min(slack, 2 * degree) + 0.1 * degree);
        }
    }
  }
}

TEST_F(SkyAlmanacTest, AxisFallbackAndDateLine) {
  // The x axis itself: the cross product with (1, 0, 0) vanishes and (0, 0, 1) takes over.
  T3dvector r = visibilityaxis({1, 0, 0});
  EXPECT_NEAR(length(r), 1.0, 1e-12);
  EXPECT_NEAR(r.y, -1.0, 1e-12);
  r = visibilityaxis({0.99999, 0.003, 0.0});
  EXPECT_NEAR(std::fabs(r.y), 1.0, 1e-4);  // |(0, 0, 0.003 ...)| < 0.004
  r = visibilityaxis({0.9999, 0.005, 0.0});
  EXPECT_NEAR(std::fabs(r.z), 1.0, 1e-4);  // long enough: the (1, 0, 0) product
  // A zenith on the date line: every circle comes in two pieces, none joined across the map.
  const int w = 1440, h = 720;
  for (int i = 1; i <= 9; ++i) {
    SCOPED_TRACE(i);
    const auto pieces = visibilitycircle(T3dvector(-0.8, 0.6, 0.0), i, w, h);
    EXPECT_GE(pieces.size(), 2u);
    std::size_t points = 0;
    for (const auto& piece : pieces) {
      points += piece.size();
      for (std::size_t k = 1; k < piece.size(); ++k) EXPECT_LT(2 * std::abs(piece[k].x - piece[k - 1].x), w);
    }
    EXPECT_EQ(points, 721u);
  }
  // A zenith at longitude 0: the small circles stay whole.
  EXPECT_EQ(visibilitycircle(T3dvector(0.8, 0.6, 0.0), 3, w, h).size(), 1u);
}

TEST_F(SkyAlmanacTest, ViewAtTheObserversZenithMapsOntoTheObserver) {
  setclock(localjd(2024, 6, 21, 22, 0));
  const T3dvector up = T3dvector(0, 1, 0) * horizonmatrix;
  const T3dvector zenith =
      visibilityzenith(T3fvector(static_cast<float>(up.x), static_cast<float>(up.y), static_cast<float>(up.z)));
  const int w = 1440, h = 720;
  const Tmappixel z = visibilitymappoint(zenith, w, h);
  const Tmappixel o = visibilitymappixel(-observer_longitude, observer_latitude, w, h);
  // Milan: the geodetic latitude differs from the direction's by up to 0.19 degree.
  EXPECT_NEAR(z.x, o.x, 2);
  EXPECT_NEAR(z.y, o.y, 2);
  EXPECT_NEAR(o.x, static_cast<int>((1 + 9.19 / 180) * w / 2), 0);
}

// ---- Finder-chart index -----------------------------------------------------------------------------------------

TEST(FinderChartIndex, ParsesTheLines) {
  const std::string longname(70, 'N');
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::pair<std::string, std::string>> entries;
  } cases[] = {
      {"LF lines", "NGC 224,n224.jpg\nNGC 598,n598.jpg\n", {{"NGC 224", "n224.jpg"}, {"NGC 598", "n598.jpg"}}},
      {"CR LF lines", "NGC 224,n224.jpg\r\nNGC 598,n598.jpg\r\n",
       {{"NGC 224", "n224.jpg"}, {"NGC 598", "n598.jpg"}}},
      {"names of three characters are skipped", "M31,m31.jpg\nM 31,m31.jpg\nabc\n", {{"M 31", "m31.jpg"}}},
      {"a last line without a line end is read", "NGC 224,n224.jpg\nNGC 598,n598.jpg",
       {{"NGC 224", "n224.jpg"}, {"NGC 598", "n598.jpg"}}},
      {"a line without a file part", "NGC 224\nNGC 598,\n", {{"NGC 224", ""}, {"NGC 598", ""}}},
      {"a further comma ends the file", "NGC 224,n224.jpg,remark\r\n", {{"NGC 224", "n224.jpg"}}},
      {"a leading comma leaves no name", ",n224.jpg\n\n\r\n", {}},
      {"long names stay whole", longname + ",long.jpg\n", {{longname, "long.jpg"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto index = parsefinderchartindex(c.text);
    ASSERT_EQ(index.size(), c.entries.size());
    for (std::size_t k = 0; k < index.size(); ++k) {
      EXPECT_EQ(index[k].name, c.entries[k].first);
      EXPECT_EQ(index[k].file, c.entries[k].second);
    }
  }
}

TEST(FinderChartIndex, FirstDuplicateWinsAndNamesMatchExactly) {
  const std::string longname(70, 'N');
  const auto index =
      parsefinderchartindex("NGC 4051,a.jpg\nNGC 4051,b.jpg\nngc 4151,c.jpg\n" + longname + ",d.jpg\n");
  EXPECT_EQ(index.size(), 4u);
  EXPECT_EQ(finderchartfile(index, "NGC 4051"), "a.jpg");
  EXPECT_EQ(finderchartfile(index, "NGC 4151"), "");
  EXPECT_EQ(finderchartfile(index, "ngc 4151"), "c.jpg");
  EXPECT_EQ(finderchartfile(index, longname), "d.jpg");
  EXPECT_EQ(finderchartfile(index, longname.substr(0, 63)), "");
}

}  // namespace
