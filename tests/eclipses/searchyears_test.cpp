// The year fields of the eclipse searches and the lines of their result lists.
#include <gtest/gtest.h>

#include <string>

#include "core/base/calendar.h"
#include "core/base/timescales.h"
#include "eclipses/searchyears.h"

namespace {

// Blanks around the number and one leading sign are accepted, and both ends of the span, -1400 and
// 3000, count as inside. A text is taken whole or refused: "20a4" must not be read as 20.
TEST(SearchYears, TypedYearsAreNumbersWithinTheSpan) {
  const struct {
    const char* text;
    bool valid;
    // For refused texts this 0 is only a filler; the loop compares with its own starting value
    // instead.
    int year;
  } cases[] = {
      {"2024", true, 2024},   {" 2024 ", true, 2024},  {"+17", true, 17},        {"-1400", true, -1400},
      {"3000", true, 3000},   {"0", true, 0},          {"-0", true, 0},          {"-1401", false, 0},
      {"3001", false, 0},     {"", false, 0},          {"   ", false, 0},        {"-", false, 0},
      {"abc", false, 0},      {"20a4", false, 0},      {"2024.5", false, 0},     {"1e3", false, 0},
      {"99999999999999", false, 0}, {"--5", false, 0}, {"20 24", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // No accepted text yields 12345, so a write on the refusal path would show up.
    int year = 12345;
    EXPECT_EQ(parseeclipseyear(c.text, year), c.valid);
    EXPECT_EQ(year, c.valid ? c.year : 12345);  // a refused text leaves the year alone
  }
}

// The year that was not spun moves only when the step leaves first after last, and then by one
// year rather than to equality: {2010, 2000} with first up gives {2011, 2001}, still out of order.
TEST(SearchYears, SpinMovesOneYearAndTheOtherFollowsByOneStep) {
  const struct {
    const char* name;
    Tsearchyears before;
    // True spins the first year, false the last.
    bool firstspin;
    // 0 raises the year, 1 lowers it; the last case checks that 5 does neither.
    int code;
    Tsearchyears after;
  } cases[] = {
      {"first up past the last: the last follows by one", {2010, 2000}, true, 0, {2011, 2001}},
      {"first down leaves the last", {2024, 2024}, true, 1, {2023, 2024}},
      {"last down at equal years lowers both", {2024, 2024}, false, 1, {2023, 2023}},
      {"last up leaves the first", {2024, 2024}, false, 0, {2024, 2025}},
      {"first down at the span's start stays", {eclipsefirstyear, 2000}, true, 1, {eclipsefirstyear, 2000}},
      {"first up at the span's end stays", {eclipselastyear, eclipselastyear}, true, 0,
       {eclipselastyear, eclipselastyear}},
      {"last down at the span's start stays", {eclipsefirstyear, eclipsefirstyear}, false, 1,
       {eclipsefirstyear, eclipsefirstyear}},
      {"a typed year beyond the span is brought back by its spin", {-2999, 2000}, true, 0, {eclipsefirstyear, 2000}},
      {"other scroll codes change nothing", {2010, 2000}, true, 5, {2010, 2000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Tsearchyears got = spinsearchyears(c.before, c.firstspin, c.code);
    EXPECT_EQ(got.first, c.after.first);
    EXPECT_EQ(got.last, c.after.last);
  }
}

class ResultLines : public ::testing::Test {
 protected:
  void SetUp() override {
    resettimescales();
    resetcalendarsettings();
  }
  // The reset is repeated here because a test may leave dateformat at 1, which would otherwise
  // carry over into later tests of the same process.
  void TearDown() override {
    resettimescales();
    resetcalendarsettings();
  }
};

// The total solar eclipse of 2024-04-08, greatest at 18:17:20 UT (69.1 s of Delta T), and the penumbral lunar
// eclipse of 2020-07-05 at 04:29:55 UT.
TEST_F(ResultLines, DateInUtcThenTheType) {
  TSolarEclipse solar;
  // The record's jd is in TT, so Delta T is added to the UT instant. A line that failed to take it
  // off again would read 18:18 (18:18:29).
  solar.jd = 2460409.262041 + 69.1 / 86400;
  const struct {
    int type;
    const char* text;
  } solartypes[] = {{solarpartial, "parziale"}, {solarannular, "anulare"}, {solarhybrid, "ibrida"},
                    {solartotal, "totale"}};
  for (const auto& t : solartypes) {
    SCOPED_TRACE(t.text);
    solar.type = t.type;
    EXPECT_EQ(solareclipseline(solar), std::string("2024-04-08  18:17 UTC  - ") + t.text);
  }
  TMoonEclipse lunar;
  // At 04:29:55 the expected 04:29 shows that seconds are cut off, not rounded; left in TT the
  // time would read 04:31.
  lunar.jd = 2459035.687447 + 69.4 / 86400;
  const struct {
    int type;
    const char* text;
  } lunartypes[] = {{lunarpenumbral, "penombra"}, {lunarpartial, "parziale"}, {lunartotal, "totale"}};
  for (const auto& t : lunartypes) {
    SCOPED_TRACE(t.text);
    lunar.type = t.type;
    EXPECT_EQ(lunareclipseline(lunar), std::string("2020-07-05  04:29 UTC  - ") + t.text);
  }
  // The user's date order.
  dateformat = 1;
  // The loop left the type at total. The jd is unchanged, so only the date's order and separators
  // differ from the lines above.
  solar.type = solarhybrid;
  EXPECT_EQ(solareclipseline(solar), "08/04/2024  18:17 UTC  - ibrida");
}

}  // namespace
