// Artificial satellites: element lines, the satellite list and the import, SGP8 and SDP8 against the
// published test case of Spacetrack Report No. 3.
#include "core/solarsystem/artsat.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/datafiles.h"
#include "core/base/frames.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/ephemerides.h"
#include "platform/platform.h"
#include "tests/core/testsupport.h"
#include "tests/statusassert.h"

namespace {

// The report's two element sets (section 13).
const char* const nearline1 = "1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87";
const char* const nearline2 = "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518  1058";
const char* const deepline1 = "1 11801U          80230.29629788  .01431103  00000-0  14311-1       2";
const char* const deepline2 = "2 11801U 46.7916 230.4354 7318036  47.4722  10.4117  2.28537848     2";

// The report's published SGP8 and SDP8 results: minutes since epoch, position (km), velocity (km/s).
struct Treportrow {
  double tsince;
  double x, y, z, xdot, ydot, zdot;
};
const Treportrow sgp8rows[] = {
    {0, 2328.87265015, -5995.21289063, 1720.04884338, 2.91210661, -0.98353850, -7.09081554},
    {360, 2456.04577637, -6071.90490722, 1222.84086609, 2.67936245, -0.44820847, -7.22888553},
    {720, 2567.68383789, -6112.40881348, 713.29282379, 2.43992555, 0.09893919, -7.32018769},
    {1080, 2663.49508667, -6115.18182373, 194.62816810, 2.19525236, 0.65453661, -7.36308974},
    {1440, 2743.29238892, -6078.90783691, -329.73434067, 1.94680957, 1.21500109, -7.35625595},
};
const Treportrow sdp8rows[] = {
    {0, 7469.47631836, 415.99390792, 5829.64318848, 5.11402285, 6.44403201, -0.18296110},
    {360, -3337.38992310, 32351.39086914, -24658.63037109, -1.30200730, -1.15603013, -0.28164955},
    {720, 14226.54333496, 24236.08740234, -4856.19744873, -0.33951668, 2.65315416, -2.08114153},
    {1080, -10151.59838867, 22223.69848633, -23392.39770508, -1.00112480, -2.33532837, 0.76987664},
    {1440, 9420.08203125, 33847.21875000, -15391.06469727, -1.11986055, 0.85410149, -1.49506933},
};

// The report's tables were computed in single precision; 20 m and 2 cm/s cover that rounding.
constexpr double positiontolerancekm = 0.020;
constexpr double velocitytolerancekms = 0.00002;

Tsatellite makesatellite(const char* name, const char* line1, const char* line2) {
  Tsatellite sat{};
  EXPECT_EQ(initsatellite(sat, name, line1, line2), 0);
  return sat;
}

void expectrow(const Treportrow& row, const T3dvector& p, const T3dvector& v, double& worstp, double& worstv) {
  SCOPED_TRACE("tsince " + std::to_string(row.tsince));
  const double dp = std::hypot(p.x - row.x, p.y - row.y, p.z - row.z);
  const double dv = std::hypot(v.x - row.xdot, v.y - row.ydot, v.z - row.zdot);
  EXPECT_LT(dp, positiontolerancekm);
  EXPECT_LT(dv, velocitytolerancekms);
  worstp = std::max(worstp, dp);
  worstv = std::max(worstv, dv);
}

TEST(Sgp8, ReproducesTheReportTable) {
  Tsatellite sat = makesatellite("TEST", nearline1, nearline2);
  ASSERT_EQ(sat.deepspace, 0);
  double worstp = 0, worstv = 0;
  for (const Treportrow& row : sgp8rows) {
    T3dvector p, v;
    sgp8(row.tsince, sat, sat.state.sgp8, p, &v);
    expectrow(row, p, v, worstp, worstv);
  }
  std::printf("SGP8: largest differences %.1f m, %.2f mm/s\n", worstp * 1000, worstv * 1e6);
}

TEST(Sdp8, ReproducesTheReportTable) {
  Tsatellite sat = makesatellite("TEST", deepline1, deepline2);
  ASSERT_EQ(sat.deepspace, 1);
  double worstp = 0, worstv = 0;
  for (const Treportrow& row : sdp8rows) {
    T3dvector p, v;
    sdp8(row.tsince, sat, sat.state.sdp8, p, &v);
    expectrow(row, p, v, worstp, worstv);
  }
  std::printf("SDP8: largest differences %.1f m, %.2f mm/s\n", worstp * 1000, worstv * 1e6);
}

// Resonant orbits, which the report's test case does not reach: a Molniya orbit (half-day resonance,
// e = 0.73) and a geostationary one (synchronous resonance, inclination 0.007 degrees: the low-inclination
// form of the periodic terms). Reference: the SDP4 model of python3-sgp4 2.15 (an independent
// implementation of the same deep-space theory; SDP4 and SDP8 differ in their near-Earth parts, by up to
// about 20 km for the eccentric orbit), produced by
//   /usr/bin/python3 -c "from sgp4.api import Satrec, WGS72OLD
//   s = Satrec.twoline2rv(line1, line2, WGS72OLD)
//   for t in (0, 360, 1440, 4320, 14400, -1440): print(t, s.sgp4_tsince(t)[1])"
struct Tresonantcase {
  const char* name;
  const char* line1;
  const char* line2;
  int synchronous;
  double tolerancekm;
  Treportrow rows[6];
};
const Tresonantcase resonantcases[] = {
    {"MOLNIYA 1-53", "1 13070U 82015A   18019.33649993  .00000405  00000-0 -24669-3 0  9992",
     "2 13070  62.4528 108.1401 7349782 265.0722  44.8738  2.00563378262951", 0, 30.0,
     {{0, -13322.868069, 16157.217153, 14587.805535, 0, 0, 0},
      {360, -17894.512876, -10378.766163, 38832.303481, 0, 0, 0},
      {1440, -13737.124399, 16149.623227, 15447.582094, 0, 0, 0},
      {4320, -14512.908250, 16079.216992, 17109.471966, 0, 0, 0},
      {14400, -16782.167680, 15376.688897, 22367.636460, 0, 0, 0},
      {-1440, -12889.522666, 16143.892825, 13708.226492, 0, 0, 0}}},
    {"GOES 16", "1 41866U 16071A   18019.87773469 -.00000245  00000-0  00000-0 0  9992",
     "2 41866   0.0069 115.0916 0001074 269.6956 335.2025  1.00271237  4322", 1, 6.0,
     {{0, 42160.282239, -0.004018, -14.879982, 0, 0, 0},
      {360, -192.675257, 42162.092457, 1.134150, 0, 0, 0},
      {1440, 42154.145361, 722.573809, -16.779564, 0, 0, 0},
      {4320, 42104.858811, 2164.421463, -19.298430, 0, 0, 0},
      {14400, 41547.278617, 7166.981257, -31.833344, 0, 0, 0},
      {-1440, 42154.019088, -723.525364, -12.494779, 0, 0, 0}}},
};

TEST(Sdp8, ResonantOrbitsAgreeWithAnIndependentDeepSpaceTheory) {
  for (const Tresonantcase& c : resonantcases) {
    SCOPED_TRACE(c.name);
    Tsatellite sat = makesatellite(c.name, c.line1, c.line2);
    ASSERT_EQ(sat.deepspace, 1);
    EXPECT_EQ(sat.state.sdp8.deep.iresfl, 1);
    EXPECT_EQ(sat.state.sdp8.deep.isynfl, c.synchronous);
    double worst = 0;
    // The rows are visited out of time order: the integrator steps back and restarts as needed.
    for (const Treportrow& row : c.rows) {
      T3dvector p;
      sdp8(row.tsince, sat, sat.state.sdp8, p, nullptr);
      const double d = std::hypot(p.x - row.x, p.y - row.y, p.z - row.z);
      EXPECT_LT(d, c.tolerancekm) << row.tsince;
      worst = std::max(worst, d);
    }
    std::printf("%s: largest difference from SDP4 %.1f km\n", c.name, worst);
  }
}

// ---- Element lines ------------------------------------------------------------------------------------------

// The line with its checksum digit (column 69) recomputed.
std::string withchecksum(std::string line) {
  int sum = 0;
  for (int i = 0; i < 68; ++i) {
    if (line[i] >= '0' && line[i] <= '9') sum += line[i] - '0';
    if (line[i] == '-') sum += 1;
  }
  line[68] = static_cast<char>('0' + sum % 10);
  return line;
}

TEST(ElementLines, ChecksumTest) {
  EXPECT_EQ(tlechecksum(nearline1), 0);
  EXPECT_EQ(tlechecksum(nearline2), 0);
  EXPECT_EQ(tlechecksum(deepline1), 0);
  EXPECT_EQ(tlechecksum(deepline2), 0);
  std::string wrongdigit = nearline1;
  wrongdigit[68] = '8';
  EXPECT_NE(tlechecksum(wrongdigit.c_str()), 0);
  EXPECT_EQ(tlechecksum("3 88888U"), -1);
  EXPECT_EQ(tlechecksum("1x88888U"), -1);
  EXPECT_EQ(tlechecksum("1 88888U  too short"), -2);              // the end of the text inside column 68
  std::string tilde = nearline1;
  tilde[30] = '~';
  EXPECT_EQ(tlechecksum(tilde.c_str()), -2);
  EXPECT_EQ(tlechecksum((std::string(nearline1) + "\r\n").c_str()), 0);  // line ends are control characters
  EXPECT_EQ(tlechecksum((std::string(nearline1) + " 12").c_str()), 0);
  EXPECT_EQ(tlechecksum((std::string(nearline1) + "X").c_str()), -3);
}

TEST(ElementLines, AssumedDecimalFields) {
  EXPECT_DOUBLE_EQ(parsetleexponent(" 12345-3"), 0.12345e-3);
  EXPECT_DOUBLE_EQ(parsetleexponent("-12345-3"), -0.12345e-3);
  EXPECT_DOUBLE_EQ(parsetleexponent(" 66816-4"), 0.66816e-4);
  EXPECT_DOUBLE_EQ(parsetleexponent(" 14311-1"), 0.14311e-1);
  EXPECT_DOUBLE_EQ(parsetleexponent(" 12345+2"), 12.345);
  EXPECT_EQ(parsetleexponent("        "), 0.0);
  EXPECT_EQ(parsetleexponent("  2345-3"), 0.0);  // a blank second character means 0
}

TEST(ElementLines, FieldsOfTheReportsElementSet) {
  Tsatellite sat{};
  ASSERT_EQ(parseelements(nearline1, nearline2, sat), 0);
  const double twopi = 6.283185307179586, degree = twopi / 360;
  EXPECT_NEAR(sat.epoch, 2444514.48708465, 1e-8);  // 1980 day 275.98708465
  EXPECT_NEAR(sat.xndt2o, 0.00073094 * twopi / (1440.0 * 1440.0), 1e-20);
  EXPECT_NEAR(sat.xndd6o, 0.13844e-3 * twopi / (1440.0 * 1440.0 * 1440.0), 1e-24);
  EXPECT_NEAR(sat.bstar, 0.66816e-4, 1e-18);
  EXPECT_NEAR(sat.xincl, 72.8435 * degree, 1e-15);
  EXPECT_NEAR(sat.xnodeo, 115.9689 * degree, 1e-15);
  EXPECT_NEAR(sat.eo, 0.0086731, 1e-16);
  EXPECT_NEAR(sat.omegao, 52.6988 * degree, 1e-15);
  EXPECT_NEAR(sat.xmo, 110.5714 * degree, 1e-15);
  EXPECT_NEAR(sat.xno, 16.05824518 * twopi / 1440.0, 1e-15);
}

TEST(ElementLines, EpochYears) {
  struct {
    const char* yy;
    double jd;  // Julian day of day 1.0 of that year
  } cases[] = {{"57", 2435839.5}, {"99", 2451179.5}, {"00", 2451544.5}, {"56", 2471998.5}, {"24", 2460310.5}};
  for (const auto& c : cases) {
    std::string line1 = nearline1;
    line1.replace(18, 2, c.yy);
    line1.replace(20, 12, "001.00000000");
    line1 = withchecksum(line1);
    Tsatellite sat{};
    ASSERT_EQ(parseelements(line1.c_str(), nearline2, sat), 0) << c.yy;
    EXPECT_DOUBLE_EQ(sat.epoch, c.jd) << c.yy;
  }
}

TEST(ElementLines, RejectedLinesLeaveTheRecordUntouched) {
  Tsatellite sat{};
  std::strcpy(sat.name, "KEEP");
  sat.xno = 42;
  std::string badsum = nearline2;
  badsum[68] = badsum[68] == '9' ? '0' : static_cast<char>(badsum[68] + 1);
  std::string swapped = nearline2;  // a line 2 where line 1 belongs
  std::string zero = nearline2;
  zero.replace(52, 11, " 0.00000000");
  zero = withchecksum(zero);
  EXPECT_NE(initsatellite(sat, "X", nearline1, badsum.c_str()), 0);
  EXPECT_NE(initsatellite(sat, "X", swapped.c_str(), nearline2), 0);
  EXPECT_NE(initsatellite(sat, "X", nearline1, nearline1), 0);
  EXPECT_NE(initsatellite(sat, "X", nearline1, zero.c_str()), 0);  // a mean motion of 0
  EXPECT_STREQ(sat.name, "KEEP");
  EXPECT_EQ(sat.xno, 42);
}

TEST(ElementLines, Names) {
  Tsatellite sat{};
  struct {
    std::string line;
    const char* name;
  } cases[] = {
      {"ISS (ZARYA)             \n", "ISS (ZARYA)"},
      {"ISS (ZARYA)\r\n", "ISS (ZARYA)"},
      {"NOAA 19", "NOAA 19"},
      {std::string(80, 'A') + "\n", nullptr},  // cut to 63 characters
      {"\n", ""},
  };
  for (const auto& c : cases) {
    setsatellitename(sat, c.line.c_str());
    if (c.name)
      EXPECT_STREQ(sat.name, c.name);
    else
      EXPECT_EQ(std::string(sat.name), std::string(63, 'A'));
  }
  // The layout of a magnitude catalogue keeps only the first 14 characters.
  std::string catalogue(45, ' ');
  catalogue.replace(0, 14, "HST           ");
  catalogue.replace(16, 4, "13.1");
  catalogue.replace(21, 4, " 2.4");
  catalogue.replace(26, 9, " 0.0 10.0");
  catalogue[36] = 'v';
  setsatellitename(sat, (catalogue + "\n").c_str());
  EXPECT_STREQ(sat.name, "HST");
  catalogue[36] = 'x';
  setsatellitename(sat, catalogue.c_str());
  EXPECT_EQ(std::string(sat.name).substr(0, 3), "HST");
  EXPECT_GT(std::strlen(sat.name), 14u);
}

TEST(ElementLines, DeepSpaceChoiceFollowsThePeriod) {
  Tsatellite sat{};
  ASSERT_EQ(initsatellite(sat, "N", nearline1, nearline2), 0);
  EXPECT_EQ(sat.deepspace, 0);
  ASSERT_EQ(initsatellite(sat, "D", deepline1, deepline2), 0);
  EXPECT_EQ(sat.deepspace, 1);
  // Periods of 225.7 and 224.3 minutes on either side of the 225-minute limit.
  std::string slow = nearline2;
  slow.replace(52, 11, " 6.38000000");
  ASSERT_EQ(initsatellite(sat, "S", nearline1, withchecksum(slow).c_str()), 0);
  EXPECT_EQ(sat.deepspace, 1);
  slow.replace(52, 11, " 6.42000000");
  ASSERT_EQ(initsatellite(sat, "S", nearline1, withchecksum(slow).c_str()), 0);
  EXPECT_EQ(sat.deepspace, 0);
}

// ---- Age of the elements -------------------------------------------------------------------------------------

// Low orbits are drawn 30 days either side of their epoch, high ones (period of 225 minutes or more) 90 days;
// the report's two sets stand for the two kinds. The chart's clock is TT, the epoch UT: the test's days are
// whole days of UT plus TT - UT at the epoch.
TEST(ElementAge, EachKindHasItsDaysEitherSideOfTheEpoch) {
  const Tsatellite nearearth = makesatellite("N", nearline1, nearline2);
  const Tsatellite deepspace = makesatellite("D", deepline1, deepline2);
  ASSERT_EQ(nearearth.deepspace, 0);
  ASSERT_EQ(deepspace.deepspace, 1);
  const struct {
    const Tsatellite* sat;
    double days;  // UT days from the epoch
    bool outdated;
  } cases[] = {
      {&nearearth, 0.0, false},  {&nearearth, 29.9, false}, {&nearearth, 30.1, true}, {&nearearth, -29.9, false},
      {&nearearth, -30.1, true}, {&nearearth, 2900, true},  {&deepspace, 30.1, false}, {&deepspace, 89.9, false},
      {&deepspace, 90.1, true},  {&deepspace, -89.9, false}, {&deepspace, -90.1, true},
  };
  for (const auto& c : cases) {
    const double ut = c.sat->epoch + c.days;
    const double tt = ut + (ut - tttout(ut));  // TT of that UT, to well under a second
    EXPECT_NEAR(elementage(*c.sat, tt), c.days, 1e-5) << c.days;
    EXPECT_EQ(elementsoutdated(*c.sat, tt), c.outdated) << (c.sat->deepspace ? "deep space " : "near earth ") << c.days;
  }
}

// The user hears once per run that elements are too old, with how many and how to load current ones.
TEST(ElementAge, TheUserIsToldOnceThatElementsAreOld) {
  std::vector<std::string> notices;
  platform::setmessagehandler([&](const std::string& text, const std::string&) { notices.push_back(text); });
  satellitestate.reset();
  satellitestate.storage = {makesatellite("N", nearline1, nearline2), makesatellite("D", deepline1, deepline2)};
  satellitelist = satellitestate.storage.data();
  satellitecount = 2;
  const double epoch = satellitelist[0].epoch;
  EXPECT_FALSE(noteoutdatedelements(epoch + 1));  // both valid: nothing to say
  EXPECT_TRUE(noteoutdatedelements(epoch + 400));
  EXPECT_FALSE(noteoutdatedelements(epoch + 401));  // told already
  EXPECT_FALSE(noteoutdatedelements(epoch + 5000));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("2 dei 2 satelliti"), std::string::npos) << notices[0];
  EXPECT_NE(notices[0].find("Carica elementi TLE"), std::string::npos) << notices[0];
  freesatellites();
  platform::setmessagehandler(nullptr);
}

// Elements dated after the chart (the chart set decades before their epoch) are not old: the notice says they
// are not valid for the chart's date; when some lie on either side it says how many on each.
TEST(ElementAge, ElementsDatedAfterTheChartAreNotCalledOld) {
  std::vector<std::string> notices;
  platform::setmessagehandler([&](const std::string& text, const std::string&) { notices.push_back(text); });
  const Tsatellite nearearth = makesatellite("N", nearline1, nearline2);
  const Tsatellite deepspace = makesatellite("D", deepline1, deepline2);
  struct Tcase {
    const char* what;
    double daysfromfirst;  // the chart's date, UT days from the first set's epoch
    double movesecond;     // days added to the second set's epoch
    const char* heading;
    const char* absent;
    const char* count;
  } cases[] = {
      {"both sets old", 400, 0, "Elementi orbitali vecchi: 2 dei 2", "non validi", "2 dei 2"},
      {"both sets dated after the chart", -30 * 365.25, 0, "Elementi orbitali non validi per la data della carta: ",
       "vecchi", "tutti di una data successiva"},
      {"one on each side", 0, 30 * 365.25, "Elementi orbitali non validi per la data della carta: ", "vecchi",
       "1 di una data successiva e 1 di una data precedente"},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.what);
    notices.clear();
    satellitestate.reset();
    satellitestate.storage = {nearearth, deepspace};
    satellitestate.storage[1].epoch += c.movesecond;
    satellitelist = satellitestate.storage.data();
    satellitecount = 2;
    const double ut = nearearth.epoch + c.daysfromfirst + (c.movesecond != 0 ? 400 : 0);
    EXPECT_TRUE(noteoutdatedelements(ut + (ut - tttout(ut))));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind(c.heading, 0), 0u) << notices[0];
    EXPECT_EQ(notices[0].find(c.absent), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find(c.count), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("Carica elementi TLE"), std::string::npos) << notices[0];
    freesatellites();
  }
  platform::setmessagehandler(nullptr);
}

// ---- The list and the import ---------------------------------------------------------------------------------

class SatelliteFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root = coretest::freshfolder("artsat", {"user", "program/dati"});
    coretest::pointlocatorat(root / "program", root / "user", root / "cache");
    platform::setmessagehandler([this](const std::string& text, const std::string& caption) {
      messages.push_back(caption + ": " + text);
    });
  }
  void TearDown() override {
    freesatellites();
    platform::setmessagehandler(nullptr);
    platform::setprogramfolder("");
    std::filesystem::remove_all(root);
  }
  std::string write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = root / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  static std::string triple(const std::string& name) {
    return name + "\n" + nearline1 + "\n" + nearline2 + "\n";
  }
  std::filesystem::path root;
  std::vector<std::string> messages;
};

// The loader took whatever the name gave: /dev/zero grew it to gigabytes in seconds, a FIFO stopped it. Only a
// regular file no larger than maxsatellitefilebytes is read; the list is emptied otherwise.
TEST_F(SatelliteFiles, OnlyRegularFilesWithinTheLimitAreRead) {
  ASSERT_TRUE(loadsatellites(write("one.txt", triple("ONE")).c_str()).ok());
  ASSERT_EQ(satellitecount, 1);
  const std::string fifo = (root / "fifo.txt").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Sparse: one byte over the limit without the disc space.
  const std::string large = (root / "large.txt").string();
  {
    std::ofstream(large, std::ios::binary) << triple("BIG");
    std::filesystem::resize_file(large, maxsatellitefilebytes + 1);
  }
  for (const std::string& path : {std::string("/dev/zero"), std::string("/dev/null"), fifo, large, root.string()}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(loadsatellites(write("one.txt", triple("ONE")).c_str()).ok());
    EXPECT_TRUE(loadsatellites(path.c_str()).failed());
    EXPECT_EQ(satellitecount, 0);
  }
  // In the data folder: a FIFO under the name is not the file.
  write("user/quilmar/dati/placeholder", "");
  ASSERT_EQ(mkfifo((root / "user/quilmar/dati/satellit.txt").c_str(), 0600), 0);
  EXPECT_TRUE(loadsatellites("dati\\satellit.txt").failed());
}

TEST_F(SatelliteFiles, ReadsTriplesAndSkipsRejectedOnes) {
  std::string wrong = nearline1;
  wrong[68] = wrong[68] == '9' ? '0' : static_cast<char>(wrong[68] + 1);
  const std::string text = triple("ONE") + "BAD\n" + wrong + "\n" + nearline2 + "\n" + "DEEP\n" + deepline1 +
                           "\n" + deepline2;  // the last line has no line end
  EXPECT_TRUE(loadsatellites(write("a.txt", text).c_str()).ok());
  ASSERT_EQ(satellitecount, 2);
  EXPECT_STREQ(satellitelist[0].name, "ONE");
  EXPECT_STREQ(satellitelist[1].name, "DEEP");
  EXPECT_EQ(satellitelist[1].deepspace, 1);
}

TEST_F(SatelliteFiles, LineCountsDecideHowManyTriplesAreRead) {
  // 7 lines: two triples and a name line.
  EXPECT_TRUE(loadsatellites(write("seven.txt", triple("A") + triple("B") + "C\n").c_str()).ok());
  EXPECT_EQ(satellitecount, 2);
  // 9 lines with a final line end: three.
  EXPECT_TRUE(loadsatellites(write("nine.txt", triple("A") + triple("B") + triple("C")).c_str()).ok());
  EXPECT_EQ(satellitecount, 3);
  // 8 lines: the third triple is incomplete.
  std::string eight = triple("A") + triple("B") + "C\n" + nearline1 + "\n";
  EXPECT_TRUE(loadsatellites(write("eight.txt", eight).c_str()).ok());
  EXPECT_EQ(satellitecount, 2);
  // A file without any element set is read (false) and gives an empty list.
  EXPECT_TRUE(loadsatellites(write("empty.txt", "").c_str()).ok());
  EXPECT_EQ(satellitecount, 0);
  EXPECT_EQ(satellitelist, nullptr);
}

TEST_F(SatelliteFiles, TwoAndThreeLineSetsOfAnyLineLength) {
  const std::string longname(300, 'N');
  const struct {
    const char* what;
    std::string text;
    int count;
    int skipped;
    const char* lastname;
  } cases[] = {
      {"a blank line between sets", triple("A") + "\n" + triple("B"), 2, 0, "B"},
      {"blank lines with CR and blanks", triple("A") + " \r\n\r\n" + triple("B"), 2, 0, "B"},
      {"two-line sets without names", std::string(nearline1) + "\n" + nearline2 + "\n" + deepline1 + "\n" + deepline2 + "\n",
       2, 0, "11801"},
      {"two- and three-line sets mixed", std::string(nearline1) + "\n" + nearline2 + "\n" + triple("C"), 2, 0, "C"},
      {"a long name", triple(longname) + triple("B"), 2, 0, "B"},
      {"a stray line between sets", triple("A") + "junk\n" + "\n" + triple("B"), 2, 1, "B"},
      {"CRLF line ends", "A\r\n" + std::string(nearline1) + "\r\n" + nearline2 + "\r\n", 1, 0, "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    int skipped = -1;
    EXPECT_TRUE(loadsatellites(write("sets.txt", c.text).c_str(), &skipped).ok());
    ASSERT_EQ(satellitecount, c.count);
    EXPECT_STREQ(satellitelist[c.count - 1].name, c.lastname);
    EXPECT_EQ(skipped, c.skipped);
    // What was skipped is reported.
    EXPECT_EQ(messages.size(), c.skipped > 0 ? 1u : 0u);
  }
  // The long name is kept to 63 characters.
  ASSERT_TRUE(loadsatellites(write("long.txt", triple(longname)).c_str()).ok());
  EXPECT_EQ(std::string(satellitelist[0].name), longname.substr(0, 63));
}

TEST_F(SatelliteFiles, AFolderIsAFileThatCannotBeRead) {
  ASSERT_TRUE(loadsatellites(write("a.txt", triple("A")).c_str()).ok());
  std::filesystem::create_directories(root / "folder.txt");
  EXPECT_TRUE(loadsatellites((root / "folder.txt").c_str()).failed());
  EXPECT_EQ(satellitecount, 0);
}

TEST_F(SatelliteFiles, ImportOfFewerSetsIsReported) {
  const std::filesystem::path userfile = root / "user" / "quilmar" / "dati" / "satellit.txt";
  write("user/quilmar/dati/satellit.txt", triple("A") + triple("B") + triple("C"));
  ASSERT_TRUE(loadsatellites("dati\\satellit.txt").ok());
  ASSERT_EQ(satellitecount, 3);
  const std::string chosen = write("one.tle", triple("ONE"));
  messages.clear();
  EXPECT_EQ(importsatellitefile(chosen).code, 0);
  EXPECT_EQ(satellitecount, 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("1 satellite al posto di 3"), std::string::npos) << messages[0];
  // A folder chosen as the file replaces nothing.
  const std::string folder = (root / "folder.tle").string();
  std::filesystem::create_directories(folder);
  EXPECT_EQ(importsatellitefile(folder).code, satellitefileunreadable);
  std::ifstream in(userfile);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), triple("ONE"));
}

TEST_F(SatelliteFiles, AMissingFileEmptiesTheList) {
  ASSERT_TRUE(loadsatellites(write("a.txt", triple("A")).c_str()).ok());
  ASSERT_EQ(satellitecount, 1);
  EXPECT_TRUE(loadsatellites((root / "missing.txt").c_str()).failed());
  EXPECT_EQ(satellitecount, 0);
  EXPECT_EQ(satellitelist, nullptr);
}

TEST_F(SatelliteFiles, DataFileNamesGoThroughTheLocator) {
  write("program/dati/satellit.txt", triple("INSTALLED"));
  ASSERT_TRUE(loadsatellites("dati\\satellit.txt").ok());
  ASSERT_EQ(satellitecount, 1);
  EXPECT_STREQ(satellitelist[0].name, "INSTALLED");
  // The user's copy comes first.
  write("user/quilmar/dati/satellit.txt", triple("MINE"));
  ASSERT_TRUE(loadsatellites("DATI\\SATELLIT.TXT").ok());
  EXPECT_STREQ(satellitelist[0].name, "MINE");
}

TEST_F(SatelliteFiles, ImportReplacesTheUsersFileOnlyAfterAGoodRead) {
  const std::filesystem::path userfile = root / "user" / "quilmar" / "dati" / "satellit.txt";
  std::string chosen;

  // A good file becomes the user's element file.
  chosen = write("new.tle", triple("NEW"));
  EXPECT_EQ(importsatellitefile(chosen).code, 0);
  ASSERT_EQ(satellitecount, 1);
  std::ifstream in(userfile);
  std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, triple("NEW"));
  EXPECT_FALSE(std::filesystem::exists(userfile.string() + ".tmp"));
  EXPECT_TRUE(messages.empty());

  // A file that cannot be read: a failure that names the file (the window says so), nothing asked or shown
  // here, the list emptied, the saved file kept.
  chosen = (root / "gone.tle").string();
  const Tstatus gone = importsatellitefile(chosen);
  EXPECT_EQ(gone.code, satellitefileunreadable);
  EXPECT_EQ(gone.message, chosen + ": Errore durante la lettura del file");
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(satellitecount, 0);
  std::ifstream again(userfile);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), triple("NEW"));

  // A file without element sets does not replace the saved file either.
  chosen = write("junk.txt", "not\nan\nelement set\n");
  EXPECT_EQ(importsatellitefile(chosen).code, 0);
  EXPECT_EQ(satellitecount, 0);
  std::ifstream third(userfile);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(third)), std::istreambuf_iterator<char>()), triple("NEW"));

  // Stopped through the progress function: the list and the saved file stay as they were.
  ASSERT_TRUE(loadsatellites(userfile.c_str()).ok());
  std::string many;
  for (int i = 0; i < 500; ++i) many += triple("S" + std::to_string(i));
  std::vector<std::pair<std::size_t, std::size_t>> reports;
  const Tstatus stopped = importsatellitefile(write("many.tle", many), [&](std::size_t done, std::size_t total) {
    reports.emplace_back(done, total);
    return false;
  });
  EXPECT_EQ(stopped.code, satelliteloadstopped);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].second, 1500u);
  EXPECT_EQ(satellitecount, 1);
  std::ifstream fourth(userfile);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(fourth)), std::istreambuf_iterator<char>()), triple("NEW"));

  // Run to the end, the reports go up to every line.
  reports.clear();
  EXPECT_EQ(importsatellitefile(write("many.tle", many), [&](std::size_t done, std::size_t total) {
              reports.emplace_back(done, total);
              return true;
            }).code,
            0);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), std::make_pair(std::size_t{1500}, std::size_t{1500}));
  EXPECT_EQ(satellitecount, 500);
}

// ---- Positions and the Earth's shadow ---------------------------------------------------------------------------

TEST(EarthShadow, SunlitShadowedAndTheEdgeOfTheUmbra) {
  const T3dvector earth(1.495978707e11, 0, 0);  // the Sun at the origin, the Earth on +x
  const T3x3matrix e = identitymatrix;
  const double r = 6378137.0, km = 1000.0;
  struct {
    const char* name;
    T3dvector offset;  // from the Earth's centre
    int shadow;
  } cases[] = {
      {"above the sunlit hemisphere", T3dvector(-7000 * km, 0, 0), 0},
      {"behind the Earth on the Sun-Earth line", T3dvector(7000 * km, 0, 0), 1},
      {"geostationary distance behind the Earth", T3dvector(42164 * km, 0, 0), 1},
      {"beside the Earth", T3dvector(0, 0, 7000 * km), 0},
      {"behind, outside the Earth's cylinder", T3dvector(42164 * km, 0, r + 100 * km), 0},
      // 42164 km behind the Earth the Sun's radius (0.00465 rad) spans about 196 km: inside the cylinder
      // by 100 km the Sun's centre is hidden but not its far limb (penumbra); by 400 km both are.
      {"penumbra", T3dvector(42164 * km, 0, r - 100 * km), 0},
      {"umbra near its edge", T3dvector(42164 * km, 0, r - 400 * km), 1},
      {"penumbra below the pole", T3dvector(42164 * km, -(6356755.0 - 100 * km), 0), 0},
      {"umbra below the pole", T3dvector(42164 * km, -(6356755.0 - 400 * km), 0), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(inearthshadow(earth + c.offset, earth, e), c.shadow) << c.name;
  // The Earth's orientation decides which radius faces the satellite. 210 km inside the equatorial radius
  // the satellite sees the far limb hidden (umbra: the limb ray passes about 194 km farther out); with the
  // polar axis turned onto scene z, the same point lies only 189 km inside the polar radius (penumbra).
  const T3dvector edge = earth + T3dvector(42164 * km, 0, r - 210 * km);
  EXPECT_EQ(inearthshadow(edge, earth, e), 1);
  const T3x3matrix polaronz(1, 0, 0, 0, 0, -1, 0, 1, 0);  // E * v = (v.x, v.z, -v.y): body y is scene z
  EXPECT_EQ(inearthshadow(edge, earth, polaronz), 0);
}

// The element epoch is UTC: half a day after it in UTC the satellite is at the report's 720-minute place. The chart's
// instant is TT, 51.184 s ahead of UTC in October 1980 (TAI - UTC 19 s, TT - TAI 32.184 s); the UT1 instant that
// Delta T (51.15 s) gives lies 0.03 s later, where the satellite has moved 0.2 km along its track.
TEST(CalcSatellite, PositionsAndTheirOneSecondTwins) {
  Tsatellite sat = makesatellite("TEST", nearline1, nearline2);
  const double jd = sat.epoch + 0.5 + 51.184 / 86400;  // TT
  calcframesfor(jd);
  const T3dvector earth(1.0e11, 2.0e10, -1.0e11), earth1s = earth - T3dvector(29780, 0, 0);
  calcsatelliteat(sat, jd, earth, earth1s, identitymatrix);
  const Treportrow& row = sgp8rows[2];
  ASSERT_EQ(row.tsince, 720);
  const T3dvector p(row.x, row.y, row.z), v(row.xdot, row.ydot, row.zdot);
  // Equatorial km become scene-axis metres on the mean equator of date, turned to J2000 by the precession.
  const T3dvector expected = T3dvector(p.x * 1000, p.z * 1000, p.y * 1000) * precessionmatrix + earth;
  EXPECT_LT(length(sat.position - expected), positiontolerancekm * 1000);
  // Precession since 1980 turns the direction by about 0.3 degrees at most.
  const T3dvector offset = sat.position - earth;
  const T3dvector scene(p.x * 1000, p.z * 1000, p.y * 1000);
  EXPECT_LT(std::acos((offset * scene) / std::sqrt((offset * offset) * (scene * scene))), 0.006);
  // One second earlier: the satellite's own motion (about 7.4 km/s) plus the Earth's.
  const T3dvector motion = (sat.position - sat.position1s) - (earth - earth1s);
  EXPECT_NEAR(std::sqrt(motion * motion), std::sqrt(v * v) * 1000, 1.0);
  // The same date again gives the same positions (the propagator state carries nothing over).
  const T3dvector first = sat.position;
  calcsatelliteat(sat, jd, earth, earth1s, identitymatrix);
  EXPECT_EQ(sat.position, first);
}

TEST(CalcSatellite, DeepSpaceSatellitesToo) {
  Tsatellite sat = makesatellite("TEST", deepline1, deepline2);
  const double jd = sat.epoch + 0.25;
  calcframesfor(jd);
  calcsatelliteat(sat, jd, T3dvector(0, 0, 0), T3dvector(0, 0, 0), identitymatrix);
  const double r = std::sqrt(sat.position * sat.position);
  EXPECT_GT(r, 6378137.0);
  EXPECT_LT(r, 50000e3);
  const T3dvector motion = sat.position - sat.position1s;
  EXPECT_GT(std::sqrt(motion * motion), 500.0);   // metres in one second
  EXPECT_LT(std::sqrt(motion * motion), 11000.0);
}

TEST(CalcSatellite, ADecayedOrbitIsPlacedAtTheEarthsCentre) {
  // A re-entering satellite of gpredict's element file: 16.48 revolutions a day (about 150 km up) and
  // strong drag; the drag model's solution ends about 140 minutes after the epoch.
  Tsatellite sat = makesatellite("IRIDIUM 6 [-]", "1 24794U 97020C   17357.29133070  .33479621 -16083-5  31051-3 0  9994",
                                 "2 24794  86.3482 237.4619 0038730  97.6871 263.3574 16.47860342 80605");
  ASSERT_EQ(sat.deepspace, 0);
  const T3dvector earth(1.0e11, 2.0e10, -1.0e11), earth1s = earth - T3dvector(29780, 0, 0);
  calcframesfor(sat.epoch);
  calcsatelliteat(sat, sat.epoch + 10.0 / 1440, earth, earth1s, identitymatrix);
  EXPECT_GT(std::sqrt((sat.position - earth) * (sat.position - earth)), 6300e3);
  calcsatelliteat(sat, sat.epoch + 1.0, earth, earth1s, identitymatrix);
  EXPECT_EQ(sat.position, earth);
  EXPECT_EQ(sat.position1s, earth1s);
  EXPECT_EQ(sat.inshadow, 1);
}

// GOES 16 on its station at 75.2 degrees west, at the March equinox of 2018: the Earth's shadow covers it
// for about 70 minutes around its local midnight (05:05 UT); at local noon and three hours before midnight it
// is in sunlight. Uses the body table (the Earth's position and rotation) as the program does.
TEST(CalcSatellite, GeostationaryEclipseSeasonWithTheBodyTable) {
  platform::setprogramfolder(std::string(QUILMAR_BIN_DIR) + "/");
  ASSERT_TRUE(succeeded(loadephemerides()));
  Tsatellite sat = makesatellite("GOES 16", "1 41866U 16071A   18019.87773469 -.00000245  00000-0  00000-0 0  9992",
                                 "2 41866   0.0069 115.0916 0001074 269.6956 335.2025  1.00271237  4322");
  struct {
    double hoursut;
    int shadow;
  } cases[] = {{5.1, 1}, {4.8, 1}, {5.4, 1}, {2.0, 0}, {17.1, 0}, {6.5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hoursut);
    const double jd = 2458198.5 + c.hoursut / 24 + 69.2 / 86400;  // 2018 March 21, TT
    calcframesfor(jd);
    updatesolarsystem(jd);
    EXPECT_EQ(calcsatellite(sat, jd), 0);
    const T3dvector earth = *bodytable[bodyearth].position;
    EXPECT_NEAR(std::sqrt((sat.position - earth) * (sat.position - earth)), 42164e3, 60e3);
    EXPECT_EQ(sat.inshadow, c.shadow);
  }
  freebodytable();
  platform::setprogramfolder("");
}

}  // namespace
