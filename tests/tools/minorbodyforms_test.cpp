// The numbers of the asteroid and comet windows without the windows: the filter's clamps, the order of the
// column-format checks, the element editors' texts both ways, new bodies, the export's bytes and the date line.
#include "tools/minorbodyforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>

#include "core/base/angletext.h"
#include "core/base/filenotices.h"
#include "tests/core/minorbodytestsupport.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kAu = 149597870660.0;

// ---- Filter bounds ----------------------------------------------------------------------------------------------
TEST(MinorBodyFilterBounds, ClampsOfTheDialog) {
  struct Case {
    const char* name;
    int test;
    const char* minimum;  // as typed
    const char* maximum;
    double storedmin, storedmax;  // stored units
  } cases[] = {
      {"negative perihelion distance", filterperihelion, "-5", "2", 0, 2},
      {"a max below min", filtersemimajoraxis, "3", "2", 3, 3},
      {"e max inf", filtereccentricity, "0", "inf", 0, kInf},
      {"H min -inf", filterabsolutemagnitude, "-inf", "12", -kInf, 12},
      {"H max below min", filterabsolutemagnitude, "10", "8", 10, 10},
      {"observer 1 to 2 AU", filterobserverdistance, "1", "2", kAu, 2 * kAu},
      {"Sun distance negative", filtersundistance, "-1", "-3", 0, 0},
      {"apparent magnitude max below min", filtermagnitude, "5", "-2", 5, 5},
      {"right ascension 25 to 30 h", filterrightascension, "25", "30", 2 * kPi, 2 * kPi},
      {"right ascension -3 to 5 h", filterrightascension, "-3", "5", 0, 5 * kPi / 12},
      {"right ascension 10 to 2 h", filterrightascension, "10", "2", 10 * kPi / 12, 10 * kPi / 12},
      {"declination -100 to 100", filterdeclination, "-100", "100", -kPi / 2, kPi / 2},
      {"text that is no number", filterperihelion, "abc", "+INF", 0, kInf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tminorbodyfilter filter;
    Tfilterbounds bounds = filterdisplaybounds(filter);
    bounds.minimum[static_cast<std::size_t>(c.test)] = static_cast<double>(parsenumberinf(c.minimum));
    bounds.maximum[static_cast<std::size_t>(c.test)] = static_cast<double>(parsenumberinf(c.maximum));
    storefilterbounds(bounds, filter);
    for (const auto& [stored, want] : {std::pair{filter.minimum[c.test], c.storedmin}, {filter.maximum[c.test], c.storedmax}}) {
      if (std::isinf(want)) {
        EXPECT_EQ(stored, want);
      } else {
        EXPECT_NEAR(stored, want, 1e-12 * std::max(1.0, std::fabs(want)));
      }
    }
  }
}

TEST(MinorBodyFilterBounds, CentreDistanceAndTheTextsShownAgain) {
  struct Case {
    double degrees;
    double cosine;
  } cases[] = {{200, -1}, {180, -1}, {-10, 1}, {0, 1}, {60, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    Tminorbodyfilter filter;
    Tfilterbounds bounds = filterdisplaybounds(filter);
    bounds.centredegrees = c.degrees;
    storefilterbounds(bounds, filter);
    EXPECT_NEAR(filter.cosinelimit, c.cosine, 1e-12);
  }
  // Observer distance 1 to 2 AU is stored in metres and shown again as 1 and 2; infinities as +INF / -INF.
  Tminorbodyfilter filter;
  filter.minimum[filterobserverdistance] = kAu;
  filter.maximum[filterobserverdistance] = 2 * kAu;
  filter.minimum[filterabsolutemagnitude] = -kInf;
  filter.maximum[filterabsolutemagnitude] = kInf;
  filter.maximum[filterrightascension] = 2 * kPi;
  const Tfilterbounds shown = filterdisplaybounds(filter);
  EXPECT_EQ(formatlongdouble(shown.minimum[filterobserverdistance]), "1");
  EXPECT_EQ(formatlongdouble(shown.maximum[filterobserverdistance]), "2");
  EXPECT_EQ(formatlongdouble(shown.minimum[filterabsolutemagnitude]), "-INF");
  EXPECT_EQ(formatlongdouble(shown.maximum[filterabsolutemagnitude]), "+INF");
  EXPECT_EQ(formatlongdouble(shown.maximum[filterrightascension]), "24");
  EXPECT_EQ(formatlongdouble(shown.centredegrees), "180");
}

// ---- Column format checks ---------------------------------------------------------------------------------------
TEST(MinorBodyColumnFormat, RulesInTheirOrder) {
  Tcolumnformat format;  // all zero: the epoch comes first
  EXPECT_EQ(columnformatproblem(format).index, ui::mb_need_epoch.index);
  format.epoch = {1, 10};
  EXPECT_EQ(columnformatproblem(format).index, ui::mb_need_q.index);
  format.semimajoraxis = 1;
  EXPECT_EQ(columnformatproblem(format).index, ui::mb_need_a.index);
  format.elements[columnorbitsize] = {12, 10};
  EXPECT_EQ(columnformatproblem(format).index, ui::mb_need_e.index);
  format.elements[columneccentricity] = {23, 0};  // a zero width is absent
  EXPECT_EQ(columnformatproblem(format).index, ui::mb_need_e.index);
  format.elements[columneccentricity] = {23, 10};
  EXPECT_EQ(columnformatproblem(format).index, ui::mb_need_w.index);
  format.elements[columnperihelion] = {34, 10};
  EXPECT_EQ(columnformatproblem(format).index, ui::mb_need_i.index);
  format.elements[columninclination] = {45, 10};
  EXPECT_EQ(columnformatproblem(format).index, ui::mb_need_node.index);
  format.elements[columnnode] = {-56, -10};  // only zero fails a check
  EXPECT_EQ(columnformatproblem(format).index, 0);
  format.hasmeananomaly = 1;
  EXPECT_EQ(columnformatproblem(format).index, ui::mb_need_m.index);
  format.meananomaly = {67, 10};
  EXPECT_EQ(columnformatproblem(format).index, 0);
  EXPECT_EQ(std::string(uistring(ui::mb_need_epoch)), "Specificare una posizione e una lunghezza valide per l'epoca");
}

// ---- Element editors ------------------------------------------------------------------------------------------------
TEST(MinorBodyElementTexts, AsteroidTable) {
  Tminorbody body = newminorbody(false);
  body.perihelion = 1.5707963267948966;
  Telementtexts t = elementtexts(body, false);
  EXPECT_EQ(t[elementperihelion], "90.000000");
  EXPECT_EQ(t[elementmagnitude], "8.00");
  EXPECT_EQ(t[elementslope], "0.15");
  EXPECT_EQ(t[elementsize], "1.000000");
  EXPECT_EQ(t[elementepoch], "2451545.000000");

  struct Case {
    const char* designation;
    std::int32_t number;
    const char* stored;
  } cases[] = {{"433", 433, "433"},
               {"  -12 x", -12, "  -12 x"},
               {"K24A00A", 0, "K24A00A"},
               {"12345678901234567890", 2147483647, "123456789012345"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.designation);
    t[elementnumber] = c.designation;
    Tminorbody edited = body;
    ASSERT_TRUE(storeelementtexts(t, false, edited));
    EXPECT_EQ(edited.number, c.number);
    EXPECT_STREQ(edited.designation, c.stored);
  }
  t[elementnumber] = "433";
  t[elementperihelion] = "180";
  t[elementname] = "Eros";
  Tminorbody edited = body;
  ASSERT_TRUE(storeelementtexts(t, false, edited));
  EXPECT_DOUBLE_EQ(edited.perihelion, kPi);
  EXPECT_STREQ(edited.name, "Eros");

  // An eccentricity of 1 or more (or not a number) is refused and the record stays as it was.
  for (const char* e : {"1", "1.2", "nan", "inf"}) {
    SCOPED_TRACE(e);
    t[elementeccentricity] = e;
    Tminorbody refused = body;
    EXPECT_FALSE(storeelementtexts(t, false, refused));
    EXPECT_EQ(std::memcmp(&refused, &body, sizeof body), 0);
  }
  t[elementeccentricity] = "0.999";
  EXPECT_TRUE(storeelementtexts(t, false, edited));
}

TEST(MinorBodyElementTexts, CometPerihelionDistance) {
  Tminorbody comet = newminorbody(true);
  comet.distance = 2.5;
  comet.eccentricity = 0.6;
  Telementtexts t = elementtexts(comet, true);
  EXPECT_EQ(t[elementsize], "1.000000");  // q = (1 - e) a
  EXPECT_EQ(t[elementnumber], "");
  Tminorbody same = comet;
  ASSERT_TRUE(storeelementtexts(t, true, same));
  EXPECT_NEAR(same.distance, 2.5, 1e-12);

  // e 0.5 -> 1.2: the entered q is the orbit size itself.
  comet.eccentricity = 0.5;
  comet.distance = 2.0;
  t = elementtexts(comet, true);
  EXPECT_EQ(t[elementsize], "1.000000");
  t[elementeccentricity] = "1.2";
  Tminorbody open = comet;
  ASSERT_TRUE(storeelementtexts(t, true, open));
  EXPECT_EQ(open.eccentricity, 1.2);
  EXPECT_EQ(open.distance, 1.0);
  // A parabola shows and stores q as it is.
  EXPECT_EQ(elementtexts(open, true)[elementsize], "1.000000");
}

TEST(MinorBodyElementTexts, NewBodies) {
  const Tminorbody a = newminorbody(false), c = newminorbody(true);
  EXPECT_EQ(a.kind, minorbodyasteroid);
  EXPECT_EQ(c.kind, minorbodycomet);
  EXPECT_EQ(a.eccentricity, 0.0);
  EXPECT_EQ(c.eccentricity, 1.0);
  EXPECT_EQ(a.absolutemagnitude, 8.0f);
  EXPECT_EQ(a.slope, 0.15f);
  EXPECT_EQ(c.absolutemagnitude, 12.0f);
  EXPECT_EQ(c.slope, 4.0f);
  std::uint64_t bits;
  std::memcpy(&bits, &a.spare, 8);
  EXPECT_EQ(bits, 0x7FFFFFFFFFFFFFFFu);
  std::memcpy(&bits, &c.osculationepoch, 8);
  EXPECT_EQ(bits, 0x7FFFFFFFFFFFFFFFu);
}

// ---- Export ------------------------------------------------------------------------------------------------------
class MinorBodyExport : public MinorBodyTest {};

TEST_F(MinorBodyExport, SizesAndFlags) {
  const std::string path = (root / "out.vsa").string();
  asteroidlist.loaded = true;
  ASSERT_TRUE(exportminorbodytable(path, minorbodyasteroid).ok());
  EXPECT_EQ(readfile(path), std::string("ASTERTABLE1") + std::string(4, '\0'));  // 15 bytes
  asteroidtabledated = 1;
  asteroidtabledate = Tdatetime{2024, 9, 0, 2, 10, 0, 0, 0};  // 2 September 2024
  ASSERT_TRUE(exportminorbodytable(path, minorbodyasteroid).ok());
  EXPECT_EQ(std::filesystem::file_size(path), 33u);
  EXPECT_EQ(readfile(path).substr(0, 11), "ASTERTABLE2");
  EXPECT_EQ(elementsdateline(false), "Elementi validi per 02/09/2024");
  asteroidtabledated = 0;
  EXPECT_EQ(elementsdateline(false), "");

  // A five-letter name and a one-character designation: 85 + 6 + 2 bytes; a shown asteroid's flags are 7.
  Tminorbody body = newminorbody(false);
  std::strcpy(body.name, "Ceres");
  std::strcpy(body.designation, "1");
  body.shown = 1;
  asteroidlist.records = {body};
  ASSERT_TRUE(exportminorbodytable(path, minorbodyasteroid).ok());
  const std::string bytes = readfile(path);
  ASSERT_EQ(bytes.size(), 15u + 93u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[15 + 8]), 7);
  // A hidden comet: 8.
  Tminorbody comet = newminorbody(true);
  cometlist.records = {comet};
  cometlist.loaded = true;
  ASSERT_TRUE(exportminorbodytable(path, minorbodycomet).ok());
  const std::string cometbytes = readfile(path);
  EXPECT_EQ(cometbytes.substr(0, 11), "COMETTABLE1");
  EXPECT_EQ(static_cast<unsigned char>(cometbytes[15 + 2]), 8);

  // A folder in the way: a failure naming the path, already told why by the writer; nothing is left behind.
  const std::string folder = (root / "folder.vsa").string();
  std::filesystem::create_directories(folder);
  const Tstatus failed = exportminorbodytable(folder, minorbodyasteroid);
  EXPECT_EQ(failed.code, savetold);
  EXPECT_EQ(failed.message, folder + ": Impossibile salvare il database");
}

}  // namespace
