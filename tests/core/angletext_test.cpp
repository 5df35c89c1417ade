#include "core/base/angletext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "core/base/refraction.h"
#include "core/base/uistrings.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double deg = kPi / 180.0;
constexpr double hourangle = kPi / 12.0;

// Degrees, minutes and seconds of arc (or hours, minutes, seconds of time) in radians.
double dms(double d, double m, double s) { return (d + m / 60 + s / 3600) * deg; }
double hms(double h, double m, double s) { return (h + m / 60 + s / 3600) * hourangle; }

struct Tanglecase {
  double angle;
  unsigned type;
  int flags;
  const char* want;  // Windows-1252: \xB0 is the degree sign
};

TEST(AngleText, FormatAngle) {
  const Tanglecase cases[] = {
      // Examples of the program's formats.
      {-kPi / 2, 0, 0, "-90\xB0 00' 00''"},
      {-kPi / 2, 0, 2, "90\xB0 00' 00''"},
      {1.0, 2, 1, "03h 49m 10.987s"},
      {-0.5, 4, 0, "-0.500000000"},
      {4.0, 4, 0, "-2.283185307"},
      {0.99999 * deg, 1, 0, "001\xB0 00' 00''"},  // rounded on the total: never 60 seconds
      // Signed degrees.
      {dms(12, 34, 56.78), 0, 1, "+12\xB0 34' 56.78''"},
      {-dms(12, 34, 56.78), 0, 1, "-12\xB0 34' 56.78''"},
      {dms(12, 34, 56.78), 0, 0, "+12\xB0 34' 57''"},
      {dms(0, 0, 59.999), 0, 1, "+00\xB0 01' 00.00''"},
      {dms(123, 4, 5), 0, 0, "+123\xB0 04' 05''"},
      // Degrees 0..360: negative angles turned once.
      {-10 * deg, 1, 0, "350\xB0 00' 00''"},
      {dms(7, 8, 9.5), 1, 1, "007\xB0 08' 09.50''"},
      // Hours.
      {-hourangle, 2, 0, "23h 00m 00s"},
      {hms(23, 59, 59.9996), 2, 1, "24h 00m 00.000s"},
      {hms(5, 6, 7.25), 2, 0, "05h 06m 07s"},
      // Compact forms: magnitudes only, leading zero fields left out.
      {dms(1, 2, 3), 0, 2, "1\xB0 02' 03''"},
      {-dms(0, 12, 3), 0, 2, "12' 03''"},
      {dms(0, 0, 5.5), 1, 3, "5.50''"},
      {dms(0, 0, 5), 0, 2, "5''"},
      {dms(0, 3, 0), 1, 3, "3' 00.00''"},
      {hms(1, 0, 0), 2, 2, "1h 00m 00s"},
      {hms(0, 5, 3), 2, 2, "5m 03s"},
      {hms(0, 0, 7.25), 2, 3, "7.250s"},
      {hms(0, 0, 7), 2, 2, "7s"},
      {hms(10, 1, 2.5), 2, 3, "10h 01m 02.500s"},
      // Radians ignore the flags.
      {-1.0, 3, 3, "5.283185307"},
      {1.0, 4, 3, "+1.000000000"},
      // No text for an unknown type or an angle that is not a number.
      {1.0, 5, 0, ""},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0, ""},
      {std::numeric_limits<double>::infinity(), 2, 1, ""},
  };
  for (const Tanglecase& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " type " << c.type << " flags " << c.flags);
    EXPECT_EQ(formatangle(c.angle, c.type, c.flags), c.want);
  }
}

TEST(AngleText, LongitudeLatitudeAndAltitudeOfAVector) {
  // The scene frame: longitude from +x towards +z, latitude towards +y.
  EXPECT_EQ(formatlongitude({0, 0, 2}, 1, 0), "090\xB0 00' 00''");
  EXPECT_EQ(formatlongitude({-1, 0, 0}, 1, 0), "180\xB0 00' 00''");
  EXPECT_EQ(formatlongitude({0, 0, -1}, 2, 0), "18h 00m 00s");
  EXPECT_EQ(formatlongitude({0, 1, 0}, 1, 0), "000\xB0 00' 00''");  // the pole: longitude 0
  EXPECT_EQ(formatlatitude({1, 1, 0}, 0, 0), "+45\xB0 00' 00''");
  EXPECT_EQ(formatlatitude({0, -3, 0}, 0, 0), "-90\xB0 00' 00''");

  // Altitudes include the refraction of the observer's air.
  air_pressure = 0;
  EXPECT_EQ(formataltitude({std::cos(5 * deg), std::sin(5 * deg), 0}, 0, 0), "+05\xB0 00' 00''");
  air_pressure = 1013;
  air_temperature = 10;
  // True altitude 5 deg is seen at 5.1595986 deg = 5 deg 09' 34.56" (see refraction_test.cpp).
  EXPECT_EQ(formataltitude({std::cos(5 * deg), std::sin(5 * deg), 0}, 0, 0), "+05\xB0 09' 35''");
}

// A site's longitude is written as the location dialog writes it: unsigned, with the hemisphere letter (east
// negative, as the sites store it; 0 and the date line's west side are "O").
TEST(AngleText, ASitesLongitudeCarriesItsHemisphereLetter) {
  const struct {
    double degrees;
    const char* want;
  } cases[] = {
      {-(9 + 11 / 60.0 + 59 / 3600.0), "09\xB0 11' 59'' E"},  // Milan, Brera
      {77.0369, "77\xB0 02' 13'' O"},                          // Washington
      {0.0, "00\xB0 00' 00'' O"},
      {-179.99999, "180\xB0 00' 00'' E"},
      {-0.6 / 3600.0, "00\xB0 00' 01'' E"},  // seconds rounded on the total
  };
  for (const auto& c : cases) EXPECT_EQ(formatsitelongitude(c.degrees * deg), c.want) << c.degrees;
}

// One convention for the altitude shown and the horizon of rising and setting: a direction at the true
// altitude of the horizon (unrefract(0), -0.5706 deg in standard air) is shown at 0; with refraction off the
// true altitude is shown and the horizon is the true horizon.
TEST(AngleText, TheHorizonOfEventsIsShownAtAltitudeZero) {
  air_pressure = 1013;
  air_temperature = 10;
  const auto at = [](double altitude) { return T3dvector(std::cos(altitude), std::sin(altitude), 0); };
  ASSERT_EQ(refraction_on, 1);
  EXPECT_NEAR(horizontruealtitude(), -0.5705731449 * deg, 1e-7);
  EXPECT_EQ(formataltitude(at(horizontruealtitude()), 0, 0).substr(1), "00\xB0 00' 00''");  // either sign
  EXPECT_NEAR(shownaltitude(horizontruealtitude()), 0, 1e-7);
  refraction_on = 0;
  EXPECT_EQ(horizontruealtitude(), 0);
  EXPECT_EQ(shownaltitude(0.25), 0.25);
  EXPECT_EQ(formataltitude(at(5 * deg), 0, 0), "+05\xB0 00' 00''");
  EXPECT_EQ(formataltitude(at(-0.5705731449 * deg), 0, 0), "-00\xB0 34' 14''");
  refraction_on = 1;
}

struct Tspancase {
  const char* text;
  long double seconds;
};

TEST(TimeSpan, Parse) {
  const Tspancase cases[] = {
      {"1,5 h", 5400},       {"-2d", -172800},     {"10 ms", 0.01L},      {"3 min", 180},
      {"5 m", 300},          {"1e3 s", 1},         {"1 5 h", 0},          {"3 ore", 10800},
      {"1 ora", 3600},       {"2 o", 7200},        {"+ 7 giorni", 604800}, {"1 anno", 31557600},
      {"2 y", 63115200},     {"1,5", 1.5L},        {"  -0.25 secondi", -0.25L}, {"5 us", 5e-6L},
      {"7 ns", 7e-9L},       {"3 ps", 3e-12L},     {"2 fs", 2e-15L},      {"4 hours", 14400},
      {"1 HRS", 3600},       {"2 Min", 120},       {"2 MS", 0.002L},      {"5 mh", 18000},
      {".5 s", 0.5L},        {"5.", 5},            {"5 mx", 5},           {"4 x", 4},
      {"x5", 0},             {"5 m 3", 0},         {"5 h.", 18000},       {"1.2.3 s", 0},
      {"", 0},               {"-", 0},             {"3 g", 259200},       {"1 a", 31557600},
  };
  for (const Tspancase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NEAR(static_cast<double>(parsetimespan(c.text)), static_cast<double>(c.seconds),
                1e-15 * std::fabs(static_cast<double>(c.seconds)));
  }
  EXPECT_EQ(parsetimespan(nullptr), 0);
}

TEST(TimeSpan, Validate) {
  const struct {
    const char* text;
    int want;
  } cases[] = {
      {"1 h", 1},       {"-2d", 1},        {" + 3,5 ore ", 1}, {"10 ms", 1},     {"3 min", 1},
      {"5 m", 1},       {"5", 1},          {"5 ", 1},          {".5", 1},        {"1 o", 1},
      {"2 or", 1},      {"3 ora", 1},      {"1 sec", 1},       {"1 SECONDI", 1}, {"1 second", 1},
      {"1 secondo", 1}, {"1 minuto", 1},   {"1 g", 1},         {"2 yrs", 1},     {"2 Years", 1},
      {"7 us", 1},      {"- 5 h", 1},
      {"h", 0},         {"", 0},           {"-", 0},           {"1 5 h", 0},     {"1 ores", 0},
      {"1 oraa", 0},    {"1 hx", 0},       {"1 h x", 0},       {"1.2.3", 0},     {"1,2.3 h", 0},
      {"1 minuti x", 0}, {"1 mese", 0},    {"1 ns", 0},        {"1 secondoo", 0}, {"1 minutoo", 0},
      {"1e3 s", 0},     {"+-5", 0},        {"1 h!", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(validtimespan(c.text), c.want) << '"' << c.text << '"';
  EXPECT_EQ(validtimespan(nullptr), 0);
}

// Every unit word the validator accepts (from the UI table itself, with every prefix of the words before the
// marker) parses with the factor of its meaning.
TEST(TimeSpan, AcceptedUnitWordsParseByTheirMeaning) {
  const struct {
    const char* word;
    long double seconds;
  } meanings[] = {
      {"secondi", 1},     {"minuti", 60},      {"ore", 3600},      {"giorni", 86400},  {"anni", 31557600},
      {"secondo", 1},     {"minuto", 60},      {"ora", 3600},      {"giorno", 86400},  {"anno", 31557600},
      {"h", 3600},        {"d", 86400},        {"y", 31557600},    {"hrs", 3600},      {"hr", 3600},
      {"hs", 3600},       {"ys", 31557600},    {"yrs", 31557600},  {"hours", 3600},    {"years", 31557600},
      {"ms", 0.001L},     {"us", 1e-6L},
  };
  auto meaning = [&](const std::string& word) -> long double {
    for (const auto& m : meanings)
      if (word == m.word) return m.seconds;
    ADD_FAILURE() << "no meaning known for the unit word " << word;
    return 0;
  };
  bool partial = true;
  int words = 0;
  for (int i = 0; i < 100; ++i) {
    const std::string word = uistring(ui::timeunits + i);
    if (word == "nomoretimeunits") break;
    if (word == "nomorepartialmatches") {
      partial = false;
      continue;
    }
    ++words;
    const long double factor = meaning(word);
    for (std::size_t length = partial ? 1 : word.size(); length <= word.size(); ++length) {
      const std::string text = "2 " + word.substr(0, length);
      SCOPED_TRACE(text);
      EXPECT_EQ(validtimespan(text.c_str()), 1);
      EXPECT_EQ(parsetimespan(text.c_str()), 2 * factor);
    }
  }
  EXPECT_EQ(words, 22);
}

TEST(TimeSpan, StepLists) {
  struct {
    const char* text;
    bool signedlist;
    const char* up;
    const char* down;
  } cases[] = {
      {"1 h", false, "1.5 h", "45 min"},
      {"60 min", false, "1.5 h", "45 min"},  // equal values step alike
      {"50 y", false, "50 y", "30 y"},
      {"100 y", false, "50 y", "50 y"},
      {"0 s", false, "0.1 s", "0 s"},
      {"4 min", false, "5 min", "3 min"},
      {"90 min", false, "2 h", "1 h"},
      {"-3 h", false, "0 s", "0 s"},
      {"0 s", true, "0.1 s", "-0.1 s"},
      {"-50 y", true, "-30 y", "-50 y"},
      {"-1 min", true, "-45 s", "-1.5 min"},
      {"-1000 y", true, "-50 y", "-50 y"},
      {"0.15 s", true, "0.2 s", "0.1 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << (c.signedlist ? " signed" : ""));
    EXPECT_STREQ(timespanstepup(c.text, c.signedlist), c.up);
    EXPECT_STREQ(timespanstepdown(c.text, c.signedlist), c.down);
  }
}

TEST(TimeSpan, StepListsAscendAndAreValidTexts) {
  for (bool signedlist : {false, true}) {
    // Walk the whole list upwards from its first entry.
    const char* step = signedlist ? "-50 y" : "0 s";
    int count = 1;
    long double previous = parsetimespan(step);
    for (;;) {
      EXPECT_EQ(validtimespan(step), 1) << step;
      const char* next = timespanstepup(step, signedlist);
      if (std::string(next) == step) break;
      EXPECT_GT(parsetimespan(next), previous) << next;
      EXPECT_STREQ(timespanstepdown(next, signedlist), step);
      previous = parsetimespan(next);
      step = next;
      ++count;
      ASSERT_LT(count, 200);
    }
    EXPECT_STREQ(step, "50 y");
    EXPECT_EQ(count, signedlist ? 113 : 57);
  }
}

TEST(Length, Parse) {
  const struct {
    const char* text;
    long double metres;
  } cases[] = {
      {"1.5 kpc", 4.628516370999462e19L},     // 1.5 x 1000 x 30856775806663080 m
      {"2 MPC", 6.171355161332616e22L},       // any case
      {"3 km", 3000},       {"-2 au", -299195741320.0L}, {"12", 12},          {"5 Dam", 50},
      {"5 dam", 50},        {"1 parsec", 30856775806663080.0L}, {"1 ly", 9460730475736560.0L},
      {"1 al", 9460730475736560.0L}, {"2 Gly", 2e9L * 9460730475736560.0L}, {"3 kal", 3e3L * 9460730475736560.0L},
      {"7mm", 0.007L},      {"1,5 hm", 150},       {"4 cm", 0.04L},  {"4 DM", 0.4L},
      {"1 5 km", 0},        {"1 furlong", 1},      {"abc", 0},       {"", 0},
      {"2 kpcx", 2},        // no unit of that name: metres
      {"10 a.l.", 10 * 9460730475736560.0L}, {"10 A.L.", 10 * 9460730475736560.0L},  // as formatlength writes it
      {"10 a.l", 10 * 9460730475736560.0L},  {"2 a", 2}, {"4 UA", 4 * 149597870660.0L},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NEAR(static_cast<double>(parselength(c.text)), static_cast<double>(c.metres),
                1e-15 * std::fabs(static_cast<double>(c.metres)));
  }
}

TEST(Length, Validate) {
  const struct {
    const char* text;
    int want;
  } cases[] = {
      {"1.5 kpc", 1}, {"2 MPC", 1}, {"3", 1},      {"5 DAM", 1},       {"1 Gly", 1},    {"-3,5 au", 1},
      {"  7 parsec ", 1}, {"1mm", 1}, {"10 a.l.", 1}, {"10 a.l", 1}, {"2 UA", 1},
      {"10 a.", 0}, {"10 a.l.x", 0},
      {"1 kilometri", 0}, {"1 k", 0}, {"1 furlong", 0}, {"1 5 km", 0}, {"km", 0}, {"1 km x", 0},
      {"1.2.3 m", 0}, {"1 pcs", 0}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(validlength(c.text), c.want) << '"' << c.text << '"';
  // Every word the validator accepts is a unit the parser knows.
  for (int i = 0; i < 100; ++i) {
    const std::string word = uistring(ui::lengthunits + i);
    if (word == "nomorelengthunits") break;
    const std::string text = "1 " + word;
    EXPECT_EQ(validlength(text.c_str()), 1) << text;
    EXPECT_TRUE(word == "m" || parselength(text.c_str()) != 1.0L) << "unit not parsed: " << text;
  }
}

TEST(Length, Format) {
  const struct {
    long double metres;
    const char* want;
  } cases[] = {
      {1.5e11L, "1.002688 UA"},   {-2500, "-2500 m"},       {0, "0 m"},
      {5e-11L, "50 pm"},          {3e-8L, "30 nm"},         {2.5e-5L, "25 um"},
      {0.05L, "50 mm"},           {0.1L, "0.1 m"},          {12345, "12.345 km"},
      // 1e9 m / 149597870660 m = 0.006684587; 1e17 / 9460730475736560 = 10.570008;
      // 1e20 / 3.085677580666308e19 = 3.240779 (and so for Mpc and Gpc).
      {1e9L, "0.006685 UA"},      {1e17L, "10.570008 a.l."}, {1e20L, "3.240779 kpc"},
      {1e23L, "3.240779 Mpc"},    {1e26L, "3.240779 Gpc"},  {-1e26L, "-3.240779 Gpc"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatlength(c.metres), c.want) << static_cast<double>(c.metres);
  // What formatlength writes, the location dialog's height field reads back (with the formatter's rounding).
  for (const long double metres : {1.5e11L, 1e17L, 4.2e16L, 128.0L, 1e20L}) {
    const std::string text = formatlength(metres);
    EXPECT_EQ(validlength(text.c_str()), 1) << text;
    EXPECT_NEAR(static_cast<double>(parselength(text.c_str()) / metres), 1.0, 1e-6) << text;
  }
}

TEST(Length, FormatLongDouble) {
  EXPECT_EQ(formatlongdouble(2.5L), "2.5");
  EXPECT_EQ(formatlongdouble(3), "3");
  EXPECT_EQ(formatlongdouble(-0.125L), "-0.125");
  EXPECT_EQ(formatlongdouble(1e-7L), "0");
  EXPECT_EQ(formatlongdouble(1234567.25L), "1234567.25");
  EXPECT_EQ(formatlongdouble(100), "100");
  EXPECT_EQ(formatlongdouble(HUGE_VALL), "+INF");
  EXPECT_EQ(formatlongdouble(-HUGE_VALL), "-INF");
}

TEST(Number, ParseWithPrefix) {
  const long double inf = std::numeric_limits<long double>::infinity();
  const struct {
    const char* text;
    long double want;
  } cases[] = {
      {"inf", inf},    {"+INF", inf},   {"-Inf", -inf},   {"  inf  ", inf},
      {"5k", 5000},    {"5 k", 5000},   {"2m", 0.002L},   {"2M", 2e6L},     {"3d", 0.3L},
      {"3D", 30},      {"1.5g", 1.5e9L}, {"1.5G", 1.5e9L}, {"7u", 7e-6L},    {"4c", 0.04L},
      {"2h", 200},     {"1t", 1e12L},   {"2p", 2e-12L},   {"2n", 2e-9L},    {"2f", 2e-15L},
      {"9", 9},        {"9x", 9},       {"-2k", -2000},   {"abc", 0},       {"1 5", 0},
      {"infinity", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const long double got = parsenumberinf(c.text);
    if (std::isinf(c.want)) {
      EXPECT_EQ(got, c.want);
    } else {
      EXPECT_NEAR(static_cast<double>(got), static_cast<double>(c.want), 1e-15 * std::fabs(static_cast<double>(c.want)));
    }
  }
}

// The one comparison without regard to case: the Windows-1252 letters, accented ones too, and no other byte; a
// length or a prefix longer than the text never matches.
TEST(NoCase, WindowsLettersOnlyAndWholeTexts) {
  struct Tcase {
    const char* a;
    const char* b;
    bool equal;
    bool starts;  // a starts with b
  };
  const Tcase cases[] = {
      {"Sirio", "SIRIO", true, true},
      {"NonLinear", "NONLINEAR", true, true},
      {"anni luce", "ANNI", false, true},
      {"a.l", "A.L", true, true},
      {"\xe9", "\xc9", true, true},            // accented letters too: e and E acute
      {"\x8a" "a", "\x9a" "A", true, true},     // S caron
      {"\xd7", "\xf7", false, false},          // the multiplication and division signs are no letters
      {"Sirio", "Sirio b", false, false},
      {"", "", true, true},
      {"x", "", false, true},
      {"[", "{", false, false},  // 0x5B and 0x7B are 32 apart but are no letters
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(equalsnocase(c.a, c.b), c.equal);
    EXPECT_EQ(equalsnocase(c.b, c.a), c.equal);
    EXPECT_EQ(startsnocase(c.a, c.b), c.starts);
  }
}

}  // namespace
