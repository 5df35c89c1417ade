// The clock as the date and time dialog edits it: the fixed zone texts and biases, the region tags of site
// names, the millisecond field, midnight, the month and year steps, leap seconds and the one-second steps of
// universal time across a change of Delta T.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/base/calendar.h"
#include "core/base/timescales.h"
#include "settings/timesetting.h"
#include "tests/timezones.h"

namespace {


class Clock : public ::testing::Test {
 protected:
  void SetUp() override {
    clockstate.reset();
    resettimescales();
    resetcalendarsettings();
    zonestate.reset();
    usesystemdst = 0;
    applyfixedzone(gmtzoneindex);
    currentdst = 0;
  }
  void TearDown() override {
    clockstate.reset();
    resettimescales();
    zonestate.reset();
  }
};

Tdatetime date(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  Tdatetime t;
  t.year = y, t.month = static_cast<std::uint16_t>(mo), t.day = static_cast<std::uint16_t>(d);
  t.hour = static_cast<std::uint16_t>(h), t.minute = static_cast<std::uint16_t>(mi);
  t.second = static_cast<std::uint16_t>(s), t.millisecond = static_cast<std::uint16_t>(ms);
  return t;
}

std::string text(const Tdatetime& t) {
  char out[64];
  std::snprintf(out, sizeof out, "%d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.millisecond);
  return out;
}

TEST(FixedZones, TextsAndBiases) {
  struct {
    int index;
    const char* text;
    int bias;
  } const cases[] = {{0, "GMT - 12.00", 720},  {1, "GMT - 11.30", 690}, {23, "GMT - 0.30", 30}, {24, "GMT", 0},
                     {25, "GMT + 0.30", -30},  {35, "GMT + 5.30", -330}, {26, "GMT + 1.00", -60},
                     {50, "GMT + 13.00", -780}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(fixedzonetext(c.index), c.text);
    EXPECT_EQ(fixedzonebias(c.index), c.bias);
    EXPECT_EQ(zoneindexofbias(c.bias), c.index);
  }
  EXPECT_EQ(zoneindexofbias(-900), gmtzoneindex) << "UTC+15 is not among the zones";
  EXPECT_EQ(zoneindexofbias(750), gmtzoneindex);
}

TEST_F(Clock, AFixedZoneHasNoDaylightRules) {
  timezoneinfo.StandardDate.wMonth = 10;
  timezoneinfo.DaylightBias = -30;
  applyfixedzone(26);
  EXPECT_EQ(timezoneinfo.Bias, -60);
  EXPECT_EQ(timezoneinfo.StandardBias, 0);
  EXPECT_EQ(timezoneinfo.DaylightBias, -60);
  EXPECT_EQ(timezoneinfo.StandardDate.wMonth, 0);
}

TEST(RegionTags, TheTextAfterTheBracket) {
  struct {
    const char* a;
    const char* b;
    bool same;
  } const cases[] = {
      {"Roma [Italy]", "Milano [Italy]", true},
      {"Roma [Italy]", "Paris [France]", false},
      {"Roma [Italy]", "Brera", true},                  // a name without a tag counts as the same region
      {"Roma", "Paris [France]", true},
      {"Roma [Italy]", "Bari [Italy] extra", true},     // compared up to the ']'
      {"Roma [Ital]", "Bari [Italy]", false},           // one reaches ']' before the other
      {"Roma [Italy", "Bari [Italy", true},             // both end without ']' at the same place
      {"Roma [Italy", "Bari [Italy]", false},
      {"A [USA]", "B, Texas [USA]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(sameregion(c.a, c.b), c.same);
  }
}

TEST(MillisecondField, ReadAsTheDigitsAfterAPoint) {
  struct {
    const char* text;
    int ms;
  } const cases[] = {{"5", 500}, {"05", 50}, {"005", 5}, {"", 0}, {"999", 999}, {"12", 120}, {"0", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readmilliseconds(c.text), c.ms);
  }
}

TEST_F(Clock, MidnightGoesBackBeforeNoonAndOnAfter) {
  applyfixedzone(26);  // UTC+1, no daylight time
  struct {
    int hour, minute;
    int day;  // of the midnight reached
  } const cases[] = {{11, 59, 10}, {12, 0, 11}, {0, 0, 10}, {23, 59, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    Ttimeform f;
    f.local = date(2024, 3, 10, c.hour, c.minute, 30, 250);
    timefromlocal(f, false);
    nearestmidnight(f, false);
    EXPECT_EQ(text(f.local), text(date(2024, 3, c.day, 0, 0, 0)));
    EXPECT_EQ(text(f.ut), text(date(2024, 3, c.day - 1, 23, 0, 0)));
  }
}

TEST_F(Clock, MonthStepsCarryTheYear) {
  Ttimeform f;
  f.local = date(2024, 1, 15, 12, 0, 0);
  timefromlocal(f, false);
  steptimefield(f, Ttimerow::local, Ttimefield::month, -1, false);
  EXPECT_EQ(text(f.local), text(date(2023, 12, 15, 12, 0, 0)));
  steptimefield(f, Ttimerow::local, Ttimefield::month, +1, false);
  EXPECT_EQ(text(f.local), text(date(2024, 1, 15, 12, 0, 0)));
  f.tt = date(2024, 12, 15, 0, 0, 0);
  timefromtt(f);
  steptimefield(f, Ttimerow::tt, Ttimefield::month, +1, false);
  EXPECT_EQ(text(f.tt), text(date(2025, 1, 15, 0, 0, 0)));
  steptimefield(f, Ttimerow::tt, Ttimefield::year, -1, false);
  EXPECT_EQ(text(f.tt), text(date(2024, 1, 15, 0, 0, 0)));
}

TEST_F(Clock, AUniversalSecondSixtyIsTheLeapSecond) {
  // 2016-12-31 23:59:60 UTC: TAI - UTC 36 s, so TT = UTC + 68.184 s (IERS Bulletin C 52).
  Ttimeform f;
  f.ut = date(2016, 12, 31, 23, 59, 60);
  timefromut(f);
  EXPECT_EQ(text(f.tt), text(date(2017, 1, 1, 0, 1, 8, 184)));
  timefromjd(f);
  EXPECT_EQ(text(f.ut), text(date(2016, 12, 31, 23, 59, 60)));
}

TEST_F(Clock, OneSecondStepsWalkThroughTheLeapSecond) {
  Ttimeform f;
  f.ut = date(2016, 12, 31, 23, 59, 59);
  timefromut(f);
  steptimefield(f, Ttimerow::ut, Ttimefield::second, +1, false);
  EXPECT_EQ(text(f.ut), text(date(2016, 12, 31, 23, 59, 60)));
  steptimefield(f, Ttimerow::ut, Ttimefield::second, +1, false);
  EXPECT_EQ(text(f.ut), text(date(2017, 1, 1, 0, 0, 0)));
  steptimefield(f, Ttimerow::ut, Ttimefield::second, -1, false);
  EXPECT_EQ(text(f.ut), text(date(2016, 12, 31, 23, 59, 60)));
  steptimefield(f, Ttimerow::ut, Ttimefield::second, -1, false);
  EXPECT_EQ(text(f.ut), text(date(2016, 12, 31, 23, 59, 59)));
}

TEST_F(Clock, OneSecondStepAcrossAStepOfTaiMinusUtc) {
  // 1968-02-01: TAI - UTC drops by 0.1 s (USNO table); a UTC second is still a UTC second.
  Ttimeform f;
  f.ut = date(1968, 1, 31, 23, 59, 59, 950);
  timefromut(f);
  const double deltat = formdeltat(f);
  steptimefield(f, Ttimerow::ut, Ttimefield::second, +1, false);
  EXPECT_EQ(text(f.ut), text(date(1968, 2, 1, 0, 0, 0, 950)));
  EXPECT_NEAR(formdeltat(f) - deltat, -0.1, 0.002) << "Delta T did change";
  // The TT row is not compensated: a TT second is a TT second.
  f.tt = date(1968, 2, 1, 0, 0, 37, 0);
  timefromtt(f);
  const double jd = f.jd;
  steptimefield(f, Ttimerow::tt, Ttimefield::second, -1, false);
  EXPECT_NEAR((jd - f.jd) * 86400, 1.0, 1e-4);
}

TEST_F(Clock, OneSecondStepOfUt1FollowsDeltaT) {
  useut1 = 1;
  // Over a year Delta T moves by a large fraction of a second: the step is still exact in UT1.
  Ttimeform f;
  f.ut = date(1900, 6, 30, 23, 59, 59, 500);
  timefromut(f);
  for (int k = 0; k < 3; ++k) steptimefield(f, Ttimerow::ut, Ttimefield::second, +1, false);
  EXPECT_EQ(text(f.ut), text(date(1900, 7, 1, 0, 0, 2, 500)));
  steptimefield(f, Ttimerow::ut, Ttimefield::day, +1, false);
  EXPECT_EQ(text(f.ut), text(date(1900, 7, 2, 0, 0, 2, 500)));
}

TEST_F(Clock, DaylightTimeOfTheLocalRow) {
  // Rome's rules: CET, CEST from the last Sunday of March at 2:00 to the last Sunday of October at 3:00.
  timezoneinfo = centraleurope();
  usesystemdst = 1;
  Ttimeform f;
  f.local = date(2024, 7, 1, 12, 0, 0);
  currentdst = 0;
  timefromlocal(f, true);
  EXPECT_EQ(currentdst, 1);
  EXPECT_EQ(text(f.ut), text(date(2024, 7, 1, 10, 0, 0)));
  f.local = date(2024, 1, 1, 12, 0, 0);
  timefromlocal(f, true);
  EXPECT_EQ(currentdst, 0);
  EXPECT_EQ(text(f.ut), text(date(2024, 1, 1, 11, 0, 0)));
  // With a fixed zone the manual flag stays as the user set it.
  usesystemdst = 0;
  currentdst = 1;
  f.local = date(2024, 1, 1, 12, 0, 0);
  timefromlocal(f, false);
  EXPECT_EQ(text(f.ut), text(date(2024, 1, 1, 10, 0, 0)));
}

TEST_F(Clock, JulianDateAndRowsAgree) {
  // J2000.0 is 2000-01-01 12:00 TT, 11:58:55.816 UTC (TT - UTC = 64.184 s).
  Ttimeform f;
  f.jd = 2451545.0;
  timefromjd(f);
  EXPECT_EQ(text(f.tt), text(date(2000, 1, 1, 12, 0, 0)));
  EXPECT_EQ(text(f.ut), text(date(2000, 1, 1, 11, 58, 55, 816)));
  EXPECT_NEAR(formdeltat(f), 64.184, 1e-3);
  f.tt = date(2000, 1, 1, 12, 0, 0);
  timefromtt(f);
  EXPECT_NEAR(f.jd, 2451545.0, 1e-9);
}

}  // namespace
