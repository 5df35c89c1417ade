#include "core/base/timescales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/base/calendar.h"
#include "core/base/datafiles.h"
#include "platform/platform.h"
#include "tests/core/testsupport.h"
#include "tests/timezones.h"

namespace {

namespace fs = std::filesystem;

constexpr double kSecondsPerDay = 86400.0;
// Millisecond rounding of a record plus the resolution of a Julian day near 2.5e6 (about 40 us).
constexpr double kRecordToleranceSeconds = 0.001 + 1e-4;

using coretest::makedate;

std::string text(const Tdatetime& d) {
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month, d.day, d.hour,
                d.minute, d.second, d.millisecond);
  return buffer;
}

double secondsbetween(const Tdatetime& later, const Tdatetime& earlier) {
  return (datetojd(later) - datetojd(earlier)) * kSecondsPerDay;
}

// Japan: UTC+9, no daylight time.
Ttimezoneinfo tokyo() {
  Ttimezoneinfo z;
  z.Bias = -540;
  return z;
}

// Clean state in every test: built-in tables, default calendar, an empty per-user data folder and an empty
// program folder (so that no shipped file is found unless a test puts one there), no CD search.
class TimeScales : public ::testing::Test {
 protected:
  void SetUp() override {
    root = coretest::freshfolder("time", {"prog", "user/quilmar"});
    if (const char* old = std::getenv("XDG_DATA_HOME")) savedxdg = old, hadxdg = true;
    coretest::pointlocatorat(root / "prog", root / "user");
    cdsearch = 0;
    resettimescales();
    resetcalendarsettings();
    timezoneinfo = Ttimezoneinfo{};
    usesystemdst = 1;
    currentdst = 0;
  }
  void TearDown() override {
    resettimescales();
    resetcalendarsettings();
    timezoneinfo = Ttimezoneinfo{};
    usesystemdst = 1;
    currentdst = 0;
    cdsearch = 1;
    platform::setprogramfolder("");
    if (hadxdg)
      setenv("XDG_DATA_HOME", savedxdg.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    fs::remove_all(root);
  }

  // Writes a data file into the per-user data folder ("dati/<name>").
  void writedata(const std::string& name, const std::string& content) {
    fs::create_directories(root / "user/quilmar/dati");
    std::ofstream(root / "user/quilmar/dati" / name, std::ios::binary) << content;
  }

  fs::path root;
  std::string savedxdg;
  bool hadxdg = false;
};

// ---- Tables ----------------------------------------------------------------------------------------------------

TEST_F(TimeScales, BuiltinTablesEqualTheShippedFiles) {
  const auto builtinleap = leapseconds;
  const auto builtindeltat = deltattable.rows;
  const Tdeltatfit builtinfit = deltatfit;
  ASSERT_EQ(builtinleap.size(), 41u);
  EXPECT_EQ(builtinleap.back().year, 2017);
  EXPECT_EQ(builtinleap.back().offset, 37.0);
  ASSERT_EQ(builtindeltat.size(), 1259u);

  platform::setprogramfolder(std::string(QUILMAR_SOURCE_DIR) + "/datagen/static/");
  loadtimescales();
  ASSERT_EQ(leapseconds.size(), builtinleap.size());
  for (std::size_t k = 0; k < leapseconds.size(); ++k) {
    SCOPED_TRACE(k);
    const auto &a = leapseconds[k], &b = builtinleap[k];
    EXPECT_EQ(a.year, b.year);
    EXPECT_EQ(a.month, b.month);
    EXPECT_EQ(a.day, b.day);
    EXPECT_EQ(a.offset, b.offset);
    EXPECT_EQ(a.referencemjd, b.referencemjd);
    EXPECT_EQ(a.drift, b.drift);
  }
  ASSERT_EQ(deltattable.rows.size(), builtindeltat.size());
  for (std::size_t k = 0; k < builtindeltat.size(); ++k) {
    ASSERT_EQ(deltattable.rows[k].year, builtindeltat[k].year) << k;
    ASSERT_EQ(deltattable.rows[k].deltat, builtindeltat[k].deltat) << k;
  }
  EXPECT_EQ(deltatfit.c1, builtinfit.c1);
  EXPECT_EQ(deltatfit.c0, builtinfit.c0);
}

TEST_F(TimeScales, MissingFilesKeepTheBuiltinTables) {
  const auto leap = leapseconds.size();
  const auto rows = deltattable.rows.size();
  loadtimescales();
  EXPECT_EQ(leapseconds.size(), leap);
  EXPECT_EQ(deltattable.rows.size(), rows);

  // Files without a single readable row keep them too.
  writedata("utc.dat", "# nothing here\n\nyear month day\n");
  writedata("deltat.dat", "# nothing\nyear DeltaT\n");
  loadtimescales();
  EXPECT_EQ(leapseconds.size(), leap);
  EXPECT_EQ(deltattable.rows.size(), rows);
}

TEST_F(TimeScales, MalformedLeapSecondLinesAreSkipped) {
  std::string content =
      "# TAI-UTC\n"
      "\n"
      "1961 1 1 1.4228180 37300.0 0.0012960\n"
      "1972,1,1,10.0,41317.0,0.0\n"  // commas separate too
      "1980 1 1 19.0 41317 0\n"
      "1975 1 1 14.0 41317 0\n"      // does not ascend
      "1985 7 1 abc 41317 0\n"       // not a number
      "1986 13 1 23 41317 0\n"       // no month 13
      "1987 1 1 23.5 41317\n";       // five numbers
  content += "1989 1 1 24.5 41317 0" + std::string(280, ' ') + "\n";  // longer than a line may be
  content +=
      "1990 1 1 25.0 41317.0 0.0\r\n"  // CRLF
      "0 0 0 0 0 0\n"                  // ends the table
      "2000 1 1 99.0 0 0\n";
  writedata("utc.dat", content);
  loadtimescales();
  ASSERT_EQ(leapseconds.size(), 4u);
  EXPECT_EQ(leapseconds[0].year, 1961);
  EXPECT_EQ(leapseconds[0].drift, 0.0012960);
  EXPECT_EQ(leapseconds[1].year, 1972);
  EXPECT_EQ(leapseconds[1].offset, 10.0);
  EXPECT_EQ(leapseconds[2].year, 1980);
  EXPECT_EQ(leapseconds[3].year, 1990);
  EXPECT_EQ(leapseconds[3].offset, 25.0);

  // The loaded table is in force: 2000 is still 25 s + 32.184 s.
  Tdatetime tt;
  utctott(tt, makedate(2000, 1, 1));
  EXPECT_NEAR(secondsbetween(tt, makedate(2000, 1, 1)), 57.184, kRecordToleranceSeconds);
}

TEST_F(TimeScales, MalformedDeltaTLinesAreSkipped) {
  std::string content =
      "# Delta T\n"
      "year DeltaT\n"
      "-500 17190\n"
      "1700 abc\n"      // not a number
      "1800 13.7\n"
      "1750 10\n"       // does not ascend
      "1900 -2.7 extra tokens\n"
      "\n"
      "1e40 5\n";       // beyond the table's float years
  content += "1950 29.1" + std::string(1100, ' ') + "\n";  // longer than a line may be
  content += "1950.5 29.5\r\n2000 63.8\n";
  writedata("deltat.dat", content);
  loadtimescales();
  const auto& rows = deltattable.rows;
  ASSERT_EQ(rows.size(), 5u);
  const float years[] = {-500, 1800, 1900, 1950.5f, 2000};
  const float values[] = {17190, 13.7f, -2.7f, 29.5f, 63.8f};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(rows[k].year, years[k]) << k;
    EXPECT_EQ(rows[k].deltat, values[k]) << k;
  }
  EXPECT_NEAR(deltat(1925.25), -2.7 + 25.25 / 50.5 * (29.5 + 2.7), 1e-4);
  // Too few rows to fit: the default polynomial, moved onto the last row.
  EXPECT_EQ(deltatfit.c1, -11.111699);
  EXPECT_NEAR(deltat(2000.0 + 1e-6), 63.8, 1e-4);
}

// Rows whose numbers parse but make no sense are skipped like malformed ones, and the load says how many.
TEST_F(TimeScales, RowsOutOfRangeAreSkippedAndCounted) {
  writedata("utc.dat",
            "1961 1 1 1.4228180 37300.0 0.0012960\n"
            "1962 1 1 1e300 37665.0 0.0011232\n"    // TAI - UTC of 1e300 s
            "1963 1 1 1.9458580 37665.0 -86400\n"   // a drift of a day a day
            "1964 1 1 3.2401300 1e12 0.001296\n"    // a reference date out of any calendar
            "1972 1 1 10.0 41317.0 0.0\n"
            "2017 1 1 37.0 41317.0 0.0\n");
  writedata("deltat.dat",
            "# Delta T\n"
            "1800 13.7\n"
            "1900 3e38\n"  // Delta T near the float limit
            "1950 -1e7\n"  // minus 115 days
            "2000 63.8\n"
            "2023.333333 69.1771384\n");
  const Tstatus status = loadtimescales();
  ASSERT_EQ(leapseconds.size(), 3u);
  EXPECT_EQ(leapseconds[1].year, 1972);
  ASSERT_EQ(deltattable.rows.size(), 3u);
  EXPECT_EQ(deltattable.rows[1].year, 2000.0f);
  EXPECT_EQ(status.code, timescalerowsskipped);
  EXPECT_NE(status.message.find("utc.dat: 3 righe"), std::string::npos) << status.message;
  EXPECT_NE(status.message.find("deltat.dat: 2 righe"), std::string::npos) << status.message;
}

// A cut file is taken as it stands, but the load says how much of the table is missing.
TEST_F(TimeScales, ACutTableIsReportedShort) {
  writedata("utc.dat",
            "1961 1 1 1.4228180 37300.0 0.0012960\n"
            "1972 1 1 10.0 41317.0 0.0\n"
            "1999 1 1 32.0 41317.0 0.0\n");
  const Tstatus status = loadtimescales();
  EXPECT_EQ(leapseconds.size(), 3u);
  EXPECT_EQ(status.code, timescalerowsskipped);
  // Five leap seconds from 2006 to 2017 are missing.
  EXPECT_NE(status.message.find("utc.dat: la tabella finisce nel 1999, mancano 5 righe"), std::string::npos)
      << status.message;

  // The shipped files load without a word.
  platform::setprogramfolder(std::string(QUILMAR_SOURCE_DIR) + "/datagen/static/");
  std::filesystem::remove_all(std::filesystem::path(platform::userdatafolder()) / "dati");
  const Tstatus shipped = loadtimescales();
  EXPECT_TRUE(shipped.ok()) << shipped.message;
}

// ---- Delta T ---------------------------------------------------------------------------------------------------

TEST_F(TimeScales, DeltaTRowsAndInterpolation) {
  struct {
    double year, deltat, tolerance;
  } cases[] = {
      {-1000, 27131.2, 1e-9},  // before the table: 1360 + 320 u + 44.3 u^2, u = -28
      {-500, 17190, 1e-9},       {-450, 16360, 1e-6},  // halfway between -500 and -400
      {1600, 120, 1e-9},         {1630, 80, 1e-4},     // across the 1600..1657 gap (120 s .. 44 s)
      {1657.25, 43.5, 1e-4},     {1800.0, 12.6, 1e-5},  {1950.0, 29.15, 1e-5},
      {2000.0, 63.8285221, 1e-5}, {2023.333333, 69.1771384, 1e-4},  // the last row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_NEAR(deltat(c.year), c.deltat, c.tolerance);
  }
}

TEST_F(TimeScales, DeltaTSearchFromTheLastIndexAgreesWithAFreshSearch) {
  // Independent linear interpolation over the table.
  const auto& rows = deltattable.rows;
  const auto reference = [&](double y) {
    std::size_t i = 0;
    while (i + 2 < rows.size() && rows[i + 1].year <= y) ++i;
    return rows[i].deltat + (y - rows[i].year) * (double(rows[i + 1].deltat) - rows[i].deltat) /
                                (double(rows[i + 1].year) - rows[i].year);
  };
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> anywhere(-500.0, 2023.3);
  std::uniform_real_distribution<double> step(-0.3, 0.3);
  double y = 1900;
  for (int i = 0; i < 3000; ++i) {
    // Alternate jumps across the table and small steps, as the clock does.
    y = (i % 3 == 0) ? anywhere(random) : std::clamp(y + step(random), -500.0, 2023.3);
    const double cached = deltat(y);
    deltattable.lastindex = -1;
    ASSERT_EQ(deltat(y), cached) << y;
    ASSERT_NEAR(cached, reference(y), 1e-9 * std::fabs(cached) + 1e-9) << y;
  }
  // Walking the whole table up and down, row by row.
  for (std::size_t k = 0; k + 1 < rows.size(); ++k) ASSERT_EQ(deltat(rows[k].year), rows[k].deltat) << k;
  for (std::size_t k = rows.size() - 1; k-- > 0;) ASSERT_EQ(deltat(rows[k].year), rows[k].deltat) << k;
}

TEST_F(TimeScales, DeltaTAfterTheTableContinuesTheLastRow) {
  const Tdeltatrow last = deltattable.rows.back();
  EXPECT_EQ(deltatfit.c2, 0.003);
  EXPECT_NEAR(deltat(last.year + 1e-6), last.deltat, 1e-6);
  // Over the next month it moves like the last year of data (tenths of a second per year at most), and
  // stays plausible for a century.
  EXPECT_NEAR(deltat(last.year + 1.0 / 12), last.deltat, 0.05);
  EXPECT_GT(deltat(2100.0), 60.0);
  EXPECT_LT(deltat(2100.0), 120.0);
}

TEST_F(TimeScales, DeltaTFitRecoversAPolynomialAndMeetsTheLastRow) {
  // 12 monthly rows on 0.003 y^2 - 12 y + 12190 (plus earlier rows that the fit must ignore).
  const auto poly = [](double y) { return (0.003 * y - 12.0) * y + 12190.0; };
  std::string content = "1900 -2.7\n1950 29.15\n";
  for (int k = 0; k < 12; ++k) {
    const double y = 2000.0 + k / 4.0;  // quarter years: exact in float
    content += std::to_string(y) + " " + std::to_string(poly(y)) + "\n";
  }
  writedata("deltat.dat", content);
  loadtimescales();
  EXPECT_NEAR(deltatfit.c1, -12.0, 1e-4);
  EXPECT_NEAR(deltat(2010.0), poly(2010.0), 0.05);  // the float values carry about 1e-5 s

  // Raise the last row by 0.5 s: the fitted line misses it, the polynomial is moved onto it.
  content += "2003 " + std::to_string(poly(2003.0) + 0.5) + "\n";
  writedata("deltat.dat", content);
  loadtimescales();
  EXPECT_NEAR(deltat(2003.0 + 1e-6), poly(2003.0) + 0.5, 1e-4);
}

TEST_F(TimeScales, ManualDeltaT) {
  manualdeltat = 1;
  manualdeltatvalue = 100.0;
  for (double y : {-3000.0, 1000.0, 2000.0, 3000.0}) EXPECT_EQ(deltat(y), 100.0) << y;

  // Before 1961 the manual value converts UTC and TT both ways ...
  Tdatetime tt, utc;
  utctott(tt, makedate(1900, 1, 1));
  EXPECT_NEAR(secondsbetween(tt, makedate(1900, 1, 1)), 100.0, kRecordToleranceSeconds);
  tttoutc(utc, tt);
  EXPECT_NEAR(secondsbetween(utc, makedate(1900, 1, 1)), 0.0, kRecordToleranceSeconds);
  // ... while UTC after 1961 still follows the leap seconds.
  utctott(tt, makedate(2000, 1, 1));
  EXPECT_NEAR(secondsbetween(tt, makedate(2000, 1, 1)), 64.184, kRecordToleranceSeconds);
}

// ---- UTC and TT ------------------------------------------------------------------------------------------------

// TAI - UTC from ERFA:
//   /usr/bin/python3 -c "import erfa; print(erfa.dat(y, m, d, fd))"   (python3-erfa 2.0.0.1)
TEST_F(TimeScales, TtMinusUtcMatchesErfa) {
  struct {
    int year, month, day;
    double fraction, taiutc;
  } cases[] = {
      {1961, 1, 1, 0.0, 1.422818},
      {1961, 7, 31, 0.5, 1.6969219999999998},
      {1965, 6, 15, 0.5, 3.8546180000000003},
      {1968, 3, 1, 0.0, 6.26085},
      {1971, 12, 31, 0.75, 9.891594000000001},
      {1972, 1, 1, 0.0, 10.0},
      {1985, 6, 30, 0.9583333333333334, 22.0},
      {1997, 6, 30, 0.5, 30.0},
      {1999, 1, 1, 0.0, 32.0},
      {2005, 12, 31, 0.5, 32.0},
      {2012, 7, 1, 0.0, 35.0},
      {2016, 12, 31, 0.5, 36.0},
      {2017, 1, 1, 0.0, 37.0},
      {2024, 6, 1, 0.0, 37.0},
  };
  for (const auto& c : cases) {
    const int ms = static_cast<int>(std::lround(c.fraction * 86400000.0));
    const Tdatetime utc =
        makedate(c.year, c.month, c.day, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    SCOPED_TRACE(text(utc));
    Tdatetime tt;
    utctott(tt, utc);
    EXPECT_NEAR(secondsbetween(tt, utc), 32.184 + c.taiutc, kRecordToleranceSeconds);
  }
}

TEST_F(TimeScales, LeapSecondTableOf1997Gives63184sOnNewYear1999) {
  // The table as it stood after the leap second of 1997 July 1 (35 rows, 31 s).
  std::string content;
  for (const auto& r : leapseconds) {
    if (r.year > 1997) break;
    content += std::to_string(r.year) + " " + std::to_string(r.month) + " " + std::to_string(r.day) + " " +
               std::to_string(r.offset) + " " + std::to_string(r.referencemjd) + " " + std::to_string(r.drift) +
               "\n";
  }
  writedata("utc.dat", content);
  loadtimescales();
  ASSERT_EQ(leapseconds.size(), 35u);
  Tdatetime tt;
  utctott(tt, makedate(1999, 1, 1));
  EXPECT_NEAR(secondsbetween(tt, makedate(1999, 1, 1)), 63.184, kRecordToleranceSeconds);
}

TEST_F(TimeScales, CurrentTableStepsOnNewYear1999) {
  Tdatetime tt;
  utctott(tt, makedate(1998, 12, 31, 23, 59, 59));
  EXPECT_NEAR(secondsbetween(tt, makedate(1998, 12, 31, 23, 59, 59)), 63.184, kRecordToleranceSeconds);
  utctott(tt, makedate(1999, 1, 1));
  EXPECT_NEAR(secondsbetween(tt, makedate(1999, 1, 1)), 64.184, kRecordToleranceSeconds);
}

TEST_F(TimeScales, LeapSecondsShowAsSecond60) {
  struct {
    Tdatetime tt;
    Tdatetime utc;  // expected, millisecond within 1 below
  } cases[] = {
      // 1997 July 1: TAI - UTC 30 s -> 31 s.
      {makedate(1997, 7, 1, 0, 1, 2, 684), makedate(1997, 6, 30, 23, 59, 60, 500)},
      {makedate(1997, 7, 1, 0, 1, 3, 684), makedate(1997, 7, 1, 0, 0, 0, 500)},
      {makedate(1997, 7, 1, 0, 1, 2, 84), makedate(1997, 6, 30, 23, 59, 59, 900)},
      // 2017 January 1: 36 s -> 37 s.
      {makedate(2017, 1, 1, 0, 1, 8, 284), makedate(2016, 12, 31, 23, 59, 60, 100)},
      {makedate(2017, 1, 1, 0, 1, 9, 100), makedate(2016, 12, 31, 23, 59, 60, 916)},
      {makedate(2017, 1, 1, 0, 1, 9, 684), makedate(2017, 1, 1, 0, 0, 0, 500)},
      {makedate(2017, 1, 1, 0, 1, 7, 684), makedate(2016, 12, 31, 23, 59, 59, 500)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text(c.tt));
    Tdatetime utc;
    tttoutc(utc, c.tt);
    Tdatetime want = c.utc;
    EXPECT_EQ(text(utc).substr(0, 19), text(want).substr(0, 19));
    EXPECT_LE(utc.millisecond, want.millisecond);
    EXPECT_GE(utc.millisecond + 1, want.millisecond);

    // And back: the second 60 converts to the TT instant inside the leap second.
    Tdatetime tt;
    utctott(tt, utc);
    EXPECT_NEAR(secondsbetween(tt, c.tt), 0.0, 2 * kRecordToleranceSeconds);
  }
}

TEST_F(TimeScales, UtcToTtAndBackReturnsTheInstant) {
  const Tdatetime cases[] = {
      makedate(-500, 3, 1, 12),            makedate(1000, 6, 15, 6, 30),   makedate(1630, 1, 1),
      makedate(1700, 1, 1),                makedate(1950, 6, 1, 18, 45, 12, 345),
      makedate(1961, 3, 1, 0, 0, 0, 1),    makedate(1965, 7, 1, 6),        makedate(1980, 1, 1, 0, 0, 0, 500),
      makedate(1999, 12, 31, 23, 59, 59, 500), makedate(2012, 6, 30, 23, 59, 59),
      makedate(2020, 2, 29, 12),           makedate(2030, 1, 1),           makedate(2100, 1, 1),
      makedate(3000, 1, 1),
  };
  for (const auto& utc : cases) {
    SCOPED_TRACE(text(utc));
    Tdatetime tt, back;
    utctott(tt, utc);
    tttoutc(back, tt);
    EXPECT_NEAR(secondsbetween(back, utc), 0.0, kRecordToleranceSeconds);
  }
}

TEST_F(TimeScales, TheClockShowsTheTimeThatWasSet) {
  // Set as the time dialog sets it: a UTC or local record to TT, its Julian day the clock; the calendar forms
  // of the clock then read back to the millisecond what was typed, in and out of daylight time.
  timezoneinfo = centraleurope();
  struct Tcase {
    Tdatetime set;
    int daylight;  // -1: a UTC record; else a local one in standard (0) or daylight (1) time
  } cases[] = {
      {makedate(2024, 7, 1, 23, 0, 1, 0), -1},  {makedate(2024, 12, 16, 21, 20, 0, 0), 0},
      {makedate(2024, 7, 1, 21, 20, 0, 0), 1},  {makedate(1999, 12, 31, 23, 59, 59, 999), -1},
      {makedate(2017, 1, 1, 0, 0, 0, 1), -1},   {makedate(1850, 3, 3, 3, 3, 3, 3), -1},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(text(c.set));
    const bool local = c.daylight >= 0;
    Tdatetime utc = c.set, tt;
    if (local) localtoutc(utc, c.set, c.daylight);
    utctott(tt, utc);
    currentjd = datetojd(tt);
    updateclockdates();
    EXPECT_EQ(text(local ? currentlocal : currentutc), text(c.set));
  }
}

TEST_F(TimeScales, BeforeTheLeapSecondTableUtcFollowsDeltaT) {
  // 1950 January 1 0h UT is decimal year 1950.0 exactly, a row of the table: 29.15 s.
  Tdatetime tt, utc;
  utctott(tt, makedate(1950, 1, 1));
  EXPECT_NEAR(secondsbetween(tt, makedate(1950, 1, 1)), 29.15, kRecordToleranceSeconds);
  // TT to UT through Delta T: the Julian-day form and the record form agree.
  const double jdtt = datetojd(makedate(1950, 1, 1, 0, 0, 29, 150));
  EXPECT_NEAR((jdtt - tttout(jdtt)) * kSecondsPerDay, 29.15, 1e-4);
  tttoutc(utc, makedate(1950, 1, 1, 0, 0, 29, 150));
  EXPECT_NEAR(secondsbetween(utc, makedate(1950, 1, 1)), 0.0, kRecordToleranceSeconds);

  // The day before the first row (1961-01-01) still follows Delta T, the first row does not.
  utctott(tt, makedate(1960, 12, 31, 12));
  EXPECT_NEAR(secondsbetween(tt, makedate(1960, 12, 31, 12)), deltat(decimalyear(datetojd(makedate(1960, 12, 31, 12)))),
              kRecordToleranceSeconds);
  utctott(tt, makedate(1961, 1, 1));
  EXPECT_NEAR(secondsbetween(tt, makedate(1961, 1, 1)), 32.184 + 1.422818, kRecordToleranceSeconds);
}

TEST_F(TimeScales, UseUt1TakesDeltaTEverywhere) {
  useut1 = 1;
  // 2000 January 1 12h UT is decimal year 2000.0, a row of the table.
  Tdatetime tt, back;
  utctott(tt, makedate(2000, 1, 1, 12));
  EXPECT_NEAR(secondsbetween(tt, makedate(2000, 1, 1, 12)), 63.8285221, kRecordToleranceSeconds);
  tttoutc(back, tt);
  EXPECT_NEAR(secondsbetween(back, makedate(2000, 1, 1, 12)), 0.0, kRecordToleranceSeconds);
}

// The UTC Julian day of a TT instant (the scale of satellite element epochs), with TAI - UTC from ERFA as in
// TtMinusUtcMatchesErfa: the leap-second table whether civil time is UTC or UT1, where UT1 would differ by
// up to 0.9 s; Delta T before the table; standing at the next day's 0 h through an inserted second.
TEST_F(TimeScales, UtcJulianDayFollowsTheLeapSecondsWhateverTheCivilScale) {
  struct {
    Tdatetime utc;
    double taiutc;
  } cases[] = {
      {makedate(1961, 7, 31, 12), 1.6969219999999998},
      {makedate(1971, 12, 31, 18), 9.891594000000001},
      {makedate(1980, 10, 2, 11, 41, 24), 19.0},
      {makedate(2016, 12, 31, 23, 59, 59), 36.0},
      {makedate(2017, 1, 1), 37.0},
      {makedate(2018, 1, 20, 21, 33, 30), 37.0},
      {makedate(2026, 12, 16, 12), 37.0},
  };
  for (const int ut1 : {0, 1}) {
    useut1 = ut1;
    for (const auto& c : cases) {
      SCOPED_TRACE(text(c.utc) + (ut1 ? " with civil time UT1" : ""));
      const double jdutc = datetojd(c.utc);
      const double jdtt = jdutc + (32.184 + c.taiutc) / kSecondsPerDay;
      EXPECT_NEAR((tttoutcjd(jdtt) - jdutc) * kSecondsPerDay, 0.0, 1e-4);
    }
  }
  useut1 = 0;
  // Inside the second inserted at the end of 2016 (TT 68.184 to 69.184 s after 2017-01-01 0h UTC) UTC stands at
  // 0h; it runs on from there.
  const double newyear = datetojd(makedate(2017, 1, 1));
  for (const double ttseconds : {68.3, 68.684, 69.1})
    EXPECT_NEAR((tttoutcjd(newyear + ttseconds / kSecondsPerDay) - newyear) * kSecondsPerDay, 0.0, 1e-4)
        << ttseconds;
  EXPECT_NEAR((tttoutcjd(newyear + 69.684 / kSecondsPerDay) - newyear) * kSecondsPerDay, 0.5, 1e-4);
  EXPECT_NEAR((newyear - tttoutcjd(newyear + 68.0 / kSecondsPerDay)) * kSecondsPerDay, 0.184, 1e-4);
  // Before the table (1961) UTC is UT through Delta T: 29.15 s on 1950 January 1.
  const double jd1950 = datetojd(makedate(1950, 1, 1));
  EXPECT_NEAR((tttoutcjd(jd1950 + 29.15 / kSecondsPerDay) - jd1950) * kSecondsPerDay, 0.0, 1e-4);
}

// TDB - TT at the geocentre from ERFA:
//   /usr/bin/python3 -c "import erfa; print(erfa.dtdb(jd, 0.0, 0.0, 0.0, 0.0, 0.0))"   (python3-erfa 2.0.0.1)
// The two-term model leaves out terms of up to about 30 us; a Julian day resolves 40 us.
TEST_F(TimeScales, TdbMinusTtMatchesErfaToTheModelsAccuracy) {
  struct {
    double jd, tdbminustt;
  } cases[] = {
      {2415020.5, -1.8460232010485015e-05}, {2440000.5, 0.0010484644587352592},
      {2451545.0, -9.930719894379447e-05},  {2455000.25, 0.0004840510286015611},
      {2460000.5, 0.0012838740080682797},   {2470000.5, -0.00021239527119637174},
      {2500000.5, -0.0013260873174072937},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jd);
    EXPECT_NEAR((c.jd - tdbtott(c.jd)) * kSecondsPerDay, c.tdbminustt, 6e-5);
  }
}

// ---- Local time ------------------------------------------------------------------------------------------------

struct Zonecase {
  Tdatetime utc;
  int daylight;
  Tdatetime local;
};

void checkzone(const std::vector<Zonecase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(text(c.utc));
    EXPECT_EQ(isdaylighttime(c.utc), c.daylight);
    Tdatetime local, utc;
    int daylight = -1;
    utctolocal(local, c.utc, daylight);
    EXPECT_EQ(daylight, c.daylight);
    EXPECT_EQ(text(local), text(c.local));
    localtoutc(utc, local, daylight);
    EXPECT_EQ(text(utc), text(c.utc));
  }
}

TEST_F(TimeScales, NorthernZone) {
  timezoneinfo = centraleurope();
  // 2024: daylight time from March 31 01:00 UTC to October 27 01:00 UTC.
  checkzone({
      {makedate(2024, 1, 15, 12), 0, makedate(2024, 1, 15, 13)},
      {makedate(2024, 3, 31, 0, 59, 59, 999), 0, makedate(2024, 3, 31, 1, 59, 59, 999)},
      {makedate(2024, 3, 31, 1), 1, makedate(2024, 3, 31, 3)},
      {makedate(2024, 7, 1, 22, 30), 1, makedate(2024, 7, 2, 0, 30)},
      {makedate(2024, 10, 27, 0, 59, 59), 1, makedate(2024, 10, 27, 2, 59, 59)},
      {makedate(2024, 10, 27, 1), 0, makedate(2024, 10, 27, 2)},
      {makedate(2024, 12, 31, 23, 30), 0, makedate(2025, 1, 1, 0, 30)},
      // 2021: the last Sunday of March is the 28th, of October the 31st.
      {makedate(2021, 3, 28, 0, 59), 0, makedate(2021, 3, 28, 1, 59)},
      {makedate(2021, 3, 28, 1), 1, makedate(2021, 3, 28, 3)},
      {makedate(2021, 10, 31, 0, 59), 1, makedate(2021, 10, 31, 2, 59)},
      {makedate(2021, 10, 31, 1), 0, makedate(2021, 10, 31, 2)},
  });
}

TEST_F(TimeScales, SouthernZone) {
  timezoneinfo = sydney();
  // 2024: daylight time until April 6 16:00 UTC and from October 5 16:00 UTC.
  checkzone({
      {makedate(2024, 1, 15, 0), 1, makedate(2024, 1, 15, 11)},
      {makedate(2024, 4, 6, 15, 59), 1, makedate(2024, 4, 7, 2, 59)},
      {makedate(2024, 4, 6, 16), 0, makedate(2024, 4, 7, 2)},
      {makedate(2024, 7, 15, 0), 0, makedate(2024, 7, 15, 10)},
      {makedate(2024, 10, 5, 15, 59), 0, makedate(2024, 10, 6, 1, 59)},
      {makedate(2024, 10, 5, 16), 1, makedate(2024, 10, 6, 3)},
      {makedate(2024, 12, 31, 13), 1, makedate(2025, 1, 1, 0)},
  });
}

TEST_F(TimeScales, ZoneWithoutDaylightTime) {
  timezoneinfo = tokyo();
  checkzone({
      {makedate(2024, 1, 15, 12), 0, makedate(2024, 1, 15, 21)},
      {makedate(2024, 7, 15, 20), 0, makedate(2024, 7, 16, 5)},
  });
  // A rule month outside 1..12 cannot be placed: no daylight time rather than a stray read.
  timezoneinfo = centraleurope();
  timezoneinfo.DaylightDate.wMonth = 13;
  EXPECT_EQ(isdaylighttime(makedate(2024, 7, 1)), 0);
  timezoneinfo.DaylightDate.wMonth = 0;
  EXPECT_EQ(isdaylighttime(makedate(2024, 7, 1)), 0);
}

TEST_F(TimeScales, AbsoluteRuleDates) {
  timezoneinfo = centraleurope();
  timezoneinfo.DaylightDate.wYear = 1990;  // 1990-05-01 02:00, moved to the year asked
  timezoneinfo.DaylightDate.wDay = 1;
  timezoneinfo.DaylightDate.wMonth = 5;
  timezoneinfo.StandardDate.wYear = 1990;  // 1990-09-15 03:00
  timezoneinfo.StandardDate.wDay = 15;
  timezoneinfo.StandardDate.wMonth = 9;
  EXPECT_EQ(isdaylighttime(makedate(2024, 5, 1, 0, 59)), 0);
  EXPECT_EQ(isdaylighttime(makedate(2024, 5, 1, 1)), 1);
  EXPECT_EQ(isdaylighttime(makedate(2024, 9, 15, 0, 59)), 1);
  EXPECT_EQ(isdaylighttime(makedate(2024, 9, 15, 1)), 0);
}

TEST_F(TimeScales, ManualDaylightFlag) {
  timezoneinfo = tokyo();
  timezoneinfo.DaylightBias = -60;
  usesystemdst = 0;
  currentdst = 1;
  Tdatetime local;
  int daylight = 0;
  utctolocal(local, makedate(2024, 1, 15, 12), daylight);
  EXPECT_EQ(daylight, 1);
  EXPECT_EQ(text(local), text(makedate(2024, 1, 15, 22)));
  currentdst = 0;
  EXPECT_EQ(isdaylighttime(makedate(2024, 1, 15, 12)), 0);
}

TEST_F(TimeScales, LocalToUtcCarriesIntoTheDate) {
  struct {
    int bias;
    Tdatetime local, utc;
  } cases[] = {
      {-60, makedate(2000, 3, 15, 0, 30), makedate(2000, 3, 14, 23, 30)},
      {-60, makedate(2000, 1, 1, 0, 30), makedate(1999, 12, 31, 23, 30)},
      {-60, makedate(2000, 3, 1, 0, 30), makedate(2000, 2, 29, 23, 30)},
      {300, makedate(2000, 12, 31, 22), makedate(2001, 1, 1, 3)},
      {-330, makedate(2024, 6, 1, 5, 15), makedate(2024, 5, 31, 23, 45)},  // UTC+5:30
      {-840, makedate(2024, 1, 1, 0, 0), makedate(2023, 12, 31, 10, 0)},    // UTC+14
      {-60, makedate(1582, 10, 15, 0, 30), makedate(1582, 10, 4, 23, 30)},  // across the reform
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text(c.local));
    timezoneinfo = Ttimezoneinfo{};
    timezoneinfo.Bias = c.bias;
    Tdatetime local = c.local, utc;
    local.weekday = 4;
    localtoutc(utc, local, 0);
    EXPECT_EQ(text(utc), text(c.utc));
    EXPECT_EQ(utc.weekday, 4);  // copied, not recomputed
  }
}

// The system's rules (through the platform layer) agree with the C library's local time hour by hour.
TEST_F(TimeScales, SystemZoneRulesAgreeWithTheCLibrary) {
  const char* saved = std::getenv("TZ");
  const std::string savedtz = saved ? saved : "";
  for (const char* zone : {"Europe/Rome", "Australia/Sydney", "America/New_York", "Asia/Tokyo"}) {
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    tzset();
    timezoneinfo = platform::localtimezoneinfo(2024);
    const std::time_t start = 1704067200;  // 2024-01-01 00:00 UTC
    int mismatches = 0;
    for (std::time_t t = start; t < start + 366 * 86400 && mismatches < 3; t += 1800) {
      std::tm u{}, l{};
      gmtime_r(&t, &u);
      localtime_r(&t, &l);
      const Tdatetime utc = makedate(u.tm_year + 1900, u.tm_mon + 1, u.tm_mday, u.tm_hour, u.tm_min);
      Tdatetime local;
      int daylight = 0;
      utctolocal(local, utc, daylight);
      const Tdatetime want = makedate(l.tm_year + 1900, l.tm_mon + 1, l.tm_mday, l.tm_hour, l.tm_min);
      if (daylight != (l.tm_isdst > 0) || text(local) != text(want)) {
        ++mismatches;
        ADD_FAILURE() << text(utc) << " UTC: got " << text(local) << " dst " << daylight << ", want " << text(want);
      }
    }
  }
  if (saved)
    setenv("TZ", savedtz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(TimeScales, FormatJdLocalMarksDaylightTime) {
  timezoneinfo = centraleurope();
  dateformat = 0;
  Tdatetime tt;
  utctott(tt, makedate(2024, 7, 1, 12));
  EXPECT_STREQ(formatjdlocal(datetojd(tt) + 1e-7, false, 0, 4, false).c_str(), "2024-07-01  14:00 (OE)");
  utctott(tt, makedate(2024, 1, 1, 12));
  EXPECT_STREQ(formatjdlocal(datetojd(tt) + 1e-7, false, 0, 4, false).c_str(), "2024-01-01  13:00");
}

// ---- The clock -------------------------------------------------------------------------------------------------

TEST_F(TimeScales, ClockStartsAtTheSystemTime) {
  const std::time_t before = std::time(nullptr);
  initclock();
  const std::time_t after = std::time(nullptr);
  const double unixjd = 2440587.5;  // 1970-01-01 0h
  const double utcjd = datetojd(currentutc);
  // time() reads the coarse clock, which may lag the precise one by a few milliseconds: allow 2 s.
  EXPECT_GE(utcjd, unixjd + (before - 2) / kSecondsPerDay);
  EXPECT_LE(utcjd, unixjd + (after + 2) / kSecondsPerDay);
  EXPECT_EQ(currentjd, datetojd(currenttt));
  EXPECT_NEAR(secondsbetween(currenttt, currentutc), 69.184, kRecordToleranceSeconds);  // no leap second since 2017

  // The calendar forms follow the clock.
  currentjd = datetojd(makedate(2024, 7, 1, 12, 1, 9, 184)) + 1e-7;
  timezoneinfo = centraleurope();
  updateclockdates();
  EXPECT_EQ(text(currenttt).substr(0, 19), "2024-07-01 12:01:09");
  EXPECT_EQ(text(currentutc).substr(0, 19), "2024-07-01 12:00:00");
  EXPECT_EQ(text(currentlocal).substr(0, 19), "2024-07-01 14:00:00");
  EXPECT_EQ(currentdst, 1);
}

}  // namespace
