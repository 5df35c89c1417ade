#include "core/solarsystem/ephemerides.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/checksum.h"
#include "core/base/datafiles.h"
#include "core/solarsystem/bodies.h"
#include "platform/platform.h"
#include "tests/core/testsupport.h"
#include "tests/statusassert.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double arcsec = kPi / 648000.0;  // radians
constexpr double degree = kPi / 180.0;     // radians

struct Tephemerisreference {
  double jd;
  int body;  // 0 Mercury, 1 Venus, 2 barycentre, 3 Mars .. 8 Pluto, 9 Moon, 10 Earth
  double lon, lat, dist;
};
#include "tests/core/ephemerides_reference.inc"

const char* const bodynames[10] = {"Mercury", "Venus",  "EMB",     "Mars",  "Jupiter",
                                   "Saturn",  "Uranus", "Neptune", "Pluto", "Moon"};
const Tseries* const planettables[9] = {&mercuryseries, &venusseries,  &embseries,     &marsseries, &jupiterseries,
                                        &saturnseries,  &uranusseries, &neptuneseries, &plutoseries};

// Polar values of one body from the evaluators, as the reference tables give them.
void evaluate(int body, double jd, double polar[3]) {
  T3dvector p;
  if (body == 9)
    moongeocentric(jd, p, nullptr);
  else if (body == 2)
    seriesmeanlongitude(jd, embseries, p, 3, nullptr);
  else
    seriesplanet(jd, *planettables[body], p, nullptr);
  for (int k = 0; k < 3; ++k) polar[k] = seriespolar[k];
}

// Signed difference of two angles, reduced to (-pi, pi].
double anglediff(double a, double b) { return std::remainder(a - b, 2 * kPi); }

class Ephemerides : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(succeeded(loadephemerides())); }
};

// The evaluators reproduce astronomical-almanac's own evaluation of the same tables (1500-2500).
TEST_F(Ephemerides, MatchTheReferenceEvaluationOfTheSameSeries) {
  const double tolerance = 0.01 * arcsec;
  double worst[3] = {0, 0, 0};
  for (const auto& r : aareference) {
    double got[3];
    evaluate(r.body, r.jd, got);
    const double dl = anglediff(got[0], r.lon) * std::cos(r.lat), db = got[1] - r.lat, dr = (got[2] - r.dist) / r.dist;
    SCOPED_TRACE(::testing::Message() << bodynames[r.body] << " at JD " << r.jd);
    EXPECT_LE(std::fabs(dl), tolerance);
    EXPECT_LE(std::fabs(db), tolerance);
    EXPECT_LE(std::fabs(dr), tolerance);
    worst[0] = std::fmax(worst[0], std::fabs(dl));
    worst[1] = std::fmax(worst[1], std::fabs(db));
    worst[2] = std::fmax(worst[2], std::fabs(dr));
  }
  std::printf("largest difference from aa: L %.2e\", B %.2e\", R %.2e (relative)\n", worst[0] / arcsec,
              worst[1] / arcsec, worst[2]);
}

// Against JPL DE431 over 1900-2100, the series keep their published fit: 1" for Mercury to Uranus, the
// barycentre and the geocentric Moon, 3" for Neptune, 7" for Pluto.
TEST_F(Ephemerides, StayWithinTheirFitToTheJplEphemeris) {
  const double limit_arcsec[10] = {1, 1, 1, 1, 1, 1, 1, 3, 7, 1};
  double worst[10] = {};
  for (const auto& r : de431reference) {
    if (r.body > 9) continue;  // the Earth is the body table's (updatebody)
    double got[3];
    evaluate(r.body, r.jd, got);
    const double lat = r.lat * degree;
    const T3dvector want = polar_d(r.dist, r.lon * degree, lat);
    const T3dvector have = polar_d(got[2], got[0], got[1]);
    // Angle between the two directions, and the distance difference seen at the reference distance.
    const double angle = length(want % have) / (length(want) * length(have)) / arcsec;
    const double radial = std::fabs(got[2] - r.dist) / r.dist / arcsec;
    SCOPED_TRACE(::testing::Message() << bodynames[r.body] << " at JD " << r.jd);
    EXPECT_LE(angle, limit_arcsec[r.body]);
    EXPECT_LE(radial, limit_arcsec[r.body]);
    worst[r.body] = std::fmax(worst[r.body], std::fmax(angle, radial));
  }
  for (int b = 0; b < 10; ++b) std::printf("%-8s largest difference from DE431: %.3f\"\n", bodynames[b], worst[b]);
}

// The analytic velocities are the time derivatives of the positions.
TEST_F(Ephemerides, VelocitiesAreTheDerivativesOfThePositions) {
  const double dt_days = 0.001;
  for (double jd : {2451545.0, 2305447.25, 2634000.75}) {
    for (int body = 0; body < 10; ++body) {
      T3dvector p, v, a, b;
      auto run = [&](double t, T3dvector& pos, T3dvector* vel) {
        if (body == 9)
          moongeocentric(t, pos, vel);
        else if (body == 2)
          seriesmeanlongitude(t, embseries, pos, 3, vel);
        else
          seriesplanet(t, *planettables[body], pos, vel);
      };
      run(jd, p, &v);
      run(jd + dt_days, a, nullptr);
      run(jd - dt_days, b, nullptr);
      const T3dvector numeric = (a - b) * (1.0 / (2 * dt_days * 86400.0));
      SCOPED_TRACE(::testing::Message() << bodynames[body] << " at JD " << jd);
      EXPECT_LE(length(numeric - v), 1e-6 * length(v));
    }
  }
}

// The rectangular form is (R cos B cos L, R sin B, R cos B sin L) of the polar values.
TEST_F(Ephemerides, RectangularFormFollowsThePolarValues) {
  T3dvector p;
  seriesplanet(2460000.5, marsseries, p, nullptr);
  const T3dvector want = polar_d(seriespolar[2], seriespolar[0], seriespolar[1]);
  EXPECT_NEAR(length(p - want), 0, 1e-15);
}

// The Moon's longitude is wrapped once on each side of +-645000": one turn at most is taken off, so the
// result lies between -651000" and +645000" (the sum of the series stays within 6000" of the mean longitude).
TEST_F(Ephemerides, MoonLongitudeIsWrappedOnce) {
  for (double jd = 2451545.0; jd < 2451545.0 + 60; jd += 0.25) {
    T3dvector p;
    moongeocentric(jd, p, nullptr);
    EXPECT_GE(seriespolar[0], -651000.0 * arcsec);
    EXPECT_LE(seriespolar[0], 645000.0 * arcsec);
  }
}

// The integer evaluators report rates per second consistent with their sums.
TEST_F(Ephemerides, IntegerEvaluatorRatesMatchTheirSums) {
  const double jd = 2455000.3, h = 0.001;
  double lon, rad, lonrate, radrate, lon1, rad1, lon0, rad0;
  serieslonrad(jd, moonlrseries, lon, rad, &lonrate, &radrate);
  serieslonrad(jd + h, moonlrseries, lon1, rad1, nullptr, nullptr);
  serieslonrad(jd - h, moonlrseries, lon0, rad0, nullptr, nullptr);
  EXPECT_NEAR(lonrate, (lon1 - lon0) / (2 * h * 86400), 1e-6 * std::fabs(lonrate) + 1e-12);
  EXPECT_NEAR(radrate, (rad1 - rad0) / (2 * h * 86400), 1e-6 * std::fabs(radrate) + 1e-12);
  double latrate = 0;
  serieslat(jd, moonlatseries, &latrate);
  EXPECT_NEAR(latrate, (serieslat(jd + h, moonlatseries, nullptr) - serieslat(jd - h, moonlatseries, nullptr)) /
                           (2 * h * 86400),
              1e-6 * std::fabs(latrate));
}

// Mean-argument rates are the derivatives of the arguments (radians per Julian century).
TEST(MeanArguments, RatesAreDerivatives) {
  const double jd = 2440000.5, h = 0.01;
  double a[seriesargumentslots], b[seriesargumentslots], rate[seriesargumentslots];
  meanarguments(jd);
  for (int i = 0; i < seriesargumentslots; ++i) rate[i] = meanargrates[i];
  meanarguments(jd + h);
  for (int i = 0; i < seriesargumentslots; ++i) a[i] = meanargs[i];
  meanarguments(jd - h);
  for (int i = 0; i < seriesargumentslots; ++i) b[i] = meanargs[i];
  for (int i = 0; i < seriesargumentslots; ++i) {
    const double numeric = std::remainder(a[i] - b[i], 2 * kPi) / (2 * h / 36525.0);
    EXPECT_NEAR(rate[i], numeric, 1e-6 * std::fabs(numeric) + 1e-9) << "slot " << i;
  }
  EXPECT_EQ(meanargs[8], 0.0);
}

// At J2000 the arguments are their constant terms.
TEST(MeanArguments, ValuesAtJ2000) {
  meanarguments(2451545.0);
  EXPECT_NEAR(meanargs[2], 361679.198 * arcsec, 1e-15);
  EXPECT_NEAR(meanargs[9], 1072261.2202445078 * arcsec, 1e-15);
  EXPECT_DOUBLE_EQ(meanargL_arcsec, 785939.8092105242);
  EXPECT_DOUBLE_EQ(meanargF_arcsec, 335779.5141288474);
  EXPECT_NEAR(meanargs[17], meanargs[13] - meanargs[10], 1e-15);
  EXPECT_NEAR(meanargs[18], (324000.0 - 629543.967373) * arcsec + meanargs[17], 1e-15);
}

// A harmonic of 39 reads the 39th multiple of its own argument, not a neighbouring row.
TEST(SeriesWalk, HighestHarmonicReadsItsOwnRow) {
  // x = cos(39 a3) , y = sin(-39 a2 + 2 a4), z = 1.5 (one polynomial term): coefficients in 1e-4".
  static const std::int8_t args[] = {0, 0, 1, 39, 3, 0, 2, -39, 2, 2, 4, 0, -1};
  static const double x[] = {0, 10000, 0, 0, 0};
  static const double y[] = {0, 0, 0, 0, 10000};
  static const double z[] = {15000, 0, 0, 0, 0};
  Tseries t{};
  t.argumentcount = 19;
  t.maxharmonic[1] = 39;
  t.maxharmonic[2] = 39;
  t.maxharmonic[3] = 2;
  t.args = args;
  t.lon = x;
  t.lat = y;
  t.rad = z;
  t.timescale_days = 3652500;
  t.truncation = 1e-4;
  double sum[3], rate[3];
  const double jd = 2453000.25;
  seriesrect(jd, t, sum, rate);
  meanarguments(jd);
  EXPECT_NEAR(sum[0], std::cos(39 * meanargs[2]), 1e-9);
  EXPECT_NEAR(sum[1], std::sin(-39 * meanargs[1] + 2 * meanargs[3]), 1e-9);
  EXPECT_NEAR(sum[2], 1.5, 1e-15);
  const double per_second = 1.0 / (36525.0 * 86400.0);
  EXPECT_NEAR(rate[0], -39 * std::sin(39 * meanargs[2]) * meanargrates[2] * per_second, 1e-15);
  EXPECT_EQ(rate[2], 0.0);
}

TEST(SeriesWalk, MultipleAnglesFollowTheAdditionFormulas) {
  const double a = 1.2345;
  multipleangles(5, a, 39);
  static const std::int8_t args[] = {1, 39, 6, 0, 1, -7, 6, 0, -1};
  static const double x[] = {1, 0, 0, 0};
  static const double y[] = {0, 0, 0, 1};
  static const double z[] = {0, 0, 0, 0};
  Tseries t{};
  t.argumentcount = 9;
  t.maxharmonic[5] = 39;
  t.args = args;
  t.lon = x;
  t.lat = y;
  t.rad = z;
  t.timescale_days = 3652500;
  t.truncation = 1;
  // seriesrect refills the row from the mean argument of slot 5 (Saturn); compare with that angle.
  double sum[3];
  seriesrect(2451545.0, t, sum, nullptr);
  const double s = meanargs[5];
  EXPECT_NEAR(sum[0], std::cos(39 * s), 1e-11);
  EXPECT_NEAR(sum[1], std::sin(-7 * s), 1e-12);
}

// ---- Loader ------------------------------------------------------------------------------------------------

const char* const goodtable =
    "# test table\n"
    "[header]\n"
    "series test\n"
    "argument_count 3\n"
    "max_harmonic 2 0 1\n"
    "max_power_of_t 1\n"
    "distance_au 1.5\n"
    "timescale_days 3652500\n"
    "trunclvl 1e-4\n"
    "coefficient_type int32\n"
    "variables longitude radius\n"
    "[args] entries=9\n"
    "0 1\n"
    "2 2 1 -1 3 1\n"
    "-1\n"
    "[longitude] count=6\n"
    "10 20\n"
    "1 2 3 4\n"
    "[radius] count=6\n"
    "5 6\n"
    "7 8 9 10\n";

TEST(SeriesLoader, ParsesAWellFormedTable) {
  Tseries t{};
  const Tstatus parsed = parseseriestext("test", goodtable, t);
  ASSERT_EQ(parsed.code, 0) << parsed.message;
  EXPECT_EQ(t.argumentcount, 3);
  EXPECT_EQ(t.maxharmonic[0], 2);
  EXPECT_EQ(t.maxharmonic[2], 1);
  EXPECT_EQ(t.maxpower, 1);
  EXPECT_EQ(t.distance_au, 1.5);
  EXPECT_EQ(t.truncation, 1e-4);
  EXPECT_EQ(t.args[5], -1);
  EXPECT_EQ(t.lon[5], 4);
  EXPECT_EQ(t.rad[0], 5);
  EXPECT_EQ(t.lat[3], 0);  // an absent variable reads as zeros
}

// One fault at a time in the good table; every one is refused with its line.
TEST(SeriesLoader, RefusesMalformedTables) {
  struct Tcase {
    const char* what;
    const char* from;
    const char* to;
    const char* reason;
  } cases[] = {
      {"no header", "[header]\n", "", "[header] expected"},
      {"argument count too large", "argument_count 3", "argument_count 20", "argument_count"},
      {"harmonic above 39", "max_harmonic 2 0 1", "max_harmonic 40 0 1", "harmonic"},
      {"too few harmonics", "max_harmonic 2 0 1", "max_harmonic 2 0", "max_harmonic"},
      {"unknown coefficient type", "int32", "float", "coefficient_type"},
      {"missing key", "trunclvl 1e-4\n", "", "incomplete"},
      {"harmonic above the header's", "2 2 1 -1 3 1", "2 3 1 -1 3 1", "max_harmonic"},
      {"argument number out of range", "2 2 1 -1 3 1", "2 2 1 -1 4 1", "argument number"},
      {"degree above max power", "entries=9\n0 1\n", "entries=9\n0 2\n", "degree"},
      {"no end marker", "-1\n[longitude]", "[longitude]", "without -1"},
      {"entries mismatch", "entries=9", "entries=10", "entries="},
      {"count mismatch", "[longitude] count=6", "[longitude] count=7", "count="},
      {"short list", "1 2 3 4\n[radius]", "1 2 3\n[radius]", "too short"},
      {"long list", "7 8 9 10\n", "7 8 9 10 11\n", "too long"},
      {"bad number", "1 2 3 4\n", "1 2 x 4\n", "bad int32"},
      {"int32 overflow", "10 20\n", "10 2147483648\n", "bad int32"},
      {"sections swapped", "variables longitude radius", "variables radius longitude", "out of order"},
      {"trailing text", "7 8 9 10\n", "7 8 9 10\n[extra]\n", "unexpected"},
      {"truncated file", "[radius] count=6\n5 6\n7 8 9 10\n", "[radius] count=6\n5 6\n", "too short"},
  };
  for (const auto& c : cases) {
    std::string text = goodtable;
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.what;
    text.replace(at, std::strlen(c.from), c.to);
    Tseries t{};
    t.argumentcount = 77;
    const Tstatus parsed = parseseriestext("broken.txt", text.c_str(), t);
    EXPECT_EQ(parsed.code, -2) << c.what;
    EXPECT_EQ(t.argumentcount, 77) << c.what << ": the table must stay untouched";
    const std::string error = parsed.message;
    EXPECT_NE(error.find("broken.txt line "), std::string::npos) << c.what << ": " << error;
    bool found = false;
    std::string reasons = c.reason;
    for (std::size_t p = 0; !found && p != std::string::npos;) {
      const std::size_t q = reasons.find('|', p);
      found = error.find(reasons.substr(p, q == std::string::npos ? q : q - p)) != std::string::npos;
      p = q == std::string::npos ? q : q + 1;
    }
    EXPECT_TRUE(found) << c.what << ": " << error;
  }
}

// A missing or broken table file is reported by name at load time; nothing is loaded.
class SeriesFiles : public coretest::DataFolderTest {
 protected:
  SeriesFiles() : DataFolderTest("series") {}
  // The installed series tables, copied into the test's program folder.
  void SetUp() override {
    DataFolderTest::SetUp();
    for (const auto& e : std::filesystem::directory_iterator(std::string(QUILMAR_BIN_DIR) + "/dati")) {
      const std::string name = e.path().filename().string();
      if (name.rfind("plan404_", 0) == 0 || name == "moonorient.txt")
        std::filesystem::copy_file(e.path(), root / "prog" / "dati" / name);
    }
  }
  std::filesystem::path table(const char* name) const { return root / "prog" / "dati" / name; }
  std::string readtable(const char* name) const {
    std::ifstream in(table(name));
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  void writetable(const char* name, const std::string& text) const { std::ofstream(table(name)) << text; }
};

TEST_F(SeriesFiles, MissingFileIsNamed) {
  std::filesystem::remove(table("plan404_saturn.txt"));
  const Tstatus loaded = loadephemerides();
  EXPECT_EQ(loaded.code, -1);
  EXPECT_NE(messages.find("dati/plan404_saturn.txt 0"), std::string::npos) << messages;
  EXPECT_NE(loaded.message.find("plan404_saturn.txt"), std::string::npos);
}

TEST_F(SeriesFiles, MalformedFileIsNamedWithItsLine) {
  std::string text = readtable("plan404_venus.txt");
  // Damage one coefficient line in the radius section.
  const std::size_t at = text.find("[radius]");
  ASSERT_NE(at, std::string::npos);
  const std::size_t line = text.find('\n', text.find('\n', at) + 1);
  text.insert(line + 1, "1.0 nonsense\n");
  writetable("plan404_venus.txt", text);
  const Tstatus loaded = loadephemerides();
  EXPECT_EQ(loaded.code, -2);
  EXPECT_NE(messages.find("dati/plan404_venus.txt "), std::string::npos) << messages;
  EXPECT_NE(loaded.message.find("bad coefficient"), std::string::npos) << loaded.message;
}

// A well-formed table that seriesplanet cannot evaluate (arguments beyond the planets, integer scale).
TEST_F(SeriesFiles, PlanetTableOfTheWrongKindIsRefused) {
  std::string text = readtable("plan404_mars.txt");
  const std::size_t at = text.find("trunclvl 1.0");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 12, "trunclvl 1e-4");
  writetable("plan404_mars.txt", text);
  EXPECT_EQ(loadephemerides().code, -2);
  EXPECT_NE(messages.find("dati/plan404_mars.txt"), std::string::npos) << messages;
}

// The tables are asked for by the start-up and again by the first computation of the bodies: a damaged or
// missing file is told once in a run, however often it is read.
TEST_F(SeriesFiles, ADamagedOrMissingFileIsToldOnce) {
  writetable("moonorient.txt", "damaged\n");
  EXPECT_EQ(loadephemerides().code, -2);
  EXPECT_EQ(loadephemerides().code, -2);
  EXPECT_EQ(messages, "Errore nel caricamento dati/moonorient.txt 1\n");
  std::filesystem::remove(table("moonorient.txt"));
  messages.clear();
  EXPECT_EQ(loadephemerides().code, -1);
  EXPECT_EQ(loadephemerides().code, -1);
  EXPECT_EQ(messages, "Errore nel caricamento dati/moonorient.txt 0\n");
  // The satellites' rotation terms the same way.
  writetable("satrot94.txt", "[nothing]\n");
  messages.clear();
  EXPECT_NE(loadrotationterms().code, 0);
  EXPECT_NE(loadrotationterms().code, 0);
  EXPECT_EQ(messages, "Errore nel caricamento dati/satrot94.txt 1\n");
}

TEST_F(SeriesFiles, EmptyFileIsRefused) {
  writetable("moonorient.txt", "");
  EXPECT_EQ(loadephemerides().code, -2);
  EXPECT_NE(messages.find("dati/moonorient.txt 0"), std::string::npos) << messages;
}

// ---- The binary form ----

// A loaded table with copies of its arrays.
struct Ttablecopy {
  Tseries header;
  std::vector<std::int8_t> args;
  std::vector<double> lists[3];
};

Tseries* const alltables[12] = {&mercuryseries, &venusseries,   &embseries,    &marsseries,
                                &jupiterseries, &saturnseries,  &uranusseries, &neptuneseries,
                                &plutoseries,   &moonlrseries,  &moonlatseries, &moonorientationseries};

std::vector<Ttablecopy> copytables() {
  std::vector<Ttablecopy> out;
  for (const Tseries* t : alltables) {
    Ttablecopy c{*t, {}, {}};
    std::size_t i = 0, coefficients = 0;
    while (t->args[i] >= 0) {
      const int n = t->args[i];
      const int degree = t->args[i + (n == 0 ? 1 : 1 + 2 * static_cast<std::size_t>(n))];
      coefficients += static_cast<std::size_t>(degree + 1) * (n == 0 ? 1 : 2);
      i += n == 0 ? 2 : 2 + 2 * static_cast<std::size_t>(n);
    }
    c.args.assign(t->args, t->args + i + 1);
    c.lists[0].assign(t->lon, t->lon + coefficients);
    c.lists[1].assign(t->lat, t->lat + coefficients);
    c.lists[2].assign(t->rad, t->rad + coefficients);
    out.push_back(std::move(c));
  }
  return out;
}

void expectsametables(const std::vector<Ttablecopy>& expected, const std::vector<Ttablecopy>& got) {
  ASSERT_EQ(expected.size(), got.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    const Tseries &a = expected[k].header, &b = got[k].header;
    EXPECT_EQ(a.argumentcount, b.argumentcount);
    EXPECT_EQ(0, std::memcmp(a.maxharmonic, b.maxharmonic, sizeof a.maxharmonic));
    EXPECT_EQ(a.maxpower, b.maxpower);
    EXPECT_EQ(a.distance_au, b.distance_au);
    EXPECT_EQ(a.timescale_days, b.timescale_days);
    EXPECT_EQ(a.truncation, b.truncation);
    EXPECT_EQ(expected[k].args, got[k].args);
    for (int v = 0; v < 3; ++v) EXPECT_EQ(expected[k].lists[v], got[k].lists[v]);
  }
}

class SeriesBinary : public SeriesFiles {
 protected:
  // The tables parsed from the text files, and their binary form written beside them.
  void SetUp() override {
    SeriesFiles::SetUp();
    freeseriestables();
    ASSERT_TRUE(succeeded(loadephemerides()));  // no binary form yet: the text files
    fromtext = copytables();
    std::string why;
    binary = encodeseriesbinary(why);
    ASSERT_FALSE(binary.empty()) << why;
    EXPECT_FALSE(ephemeridesloaded());
  }
  void TearDown() override {
    freeseriestables();
    SeriesFiles::TearDown();
  }
  void writebinary(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream(root / "prog" / "dati" / "series.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The binary form with the last coefficient (the Moon orientation's third variable) changed to `value`,
  // its checksum made again.
  std::vector<std::uint8_t> marked(double value) const {
    std::vector<std::uint8_t> bytes = unsealed(binary);
    storef64le(bytes.data() + bytes.size() - 8, value);
    appendchecksum(bytes);
    return bytes;
  }
  // The bytes without their checksum.
  static std::vector<std::uint8_t> unsealed(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(checksumbytes)};
  }
  // Where coefficient k of variable v (0..2) of table t (0 Mercury .. 11 the Moon's orientation) lies, walked
  // through the records as the format lays them out.
  static std::size_t coefficientat(const std::vector<std::uint8_t>& bytes, int t, int v, std::size_t k) {
    constexpr std::size_t recordheader = 8 + 1 + 19 + 1 + 24 + 8;
    std::size_t at = 12;
    for (int i = 0;; ++i) {
      const std::size_t entries = loadu32le(bytes.data() + at + recordheader - 8);
      const std::size_t coefficients = loadu32le(bytes.data() + at + recordheader - 4);
      const std::size_t first = at + recordheader + entries;
      if (i == t) return first + 8 * (static_cast<std::size_t>(v) * coefficients + k);
      at = first + 24 * coefficients;
    }
  }
  double lastcoefficient() const { return copytables().back().lists[2].back(); }
  // Mars where the reference evaluation of the series puts it (1500-2500).
  static void expectmarsplaced() {
    int tried = 0;
    for (const auto& r : aareference) {
      if (r.body != 3) continue;
      double got[3];
      evaluate(r.body, r.jd, got);
      SCOPED_TRACE(::testing::Message() << "Mars at JD " << r.jd);
      EXPECT_LE(std::fabs(anglediff(got[0], r.lon)), 0.01 * arcsec);
      EXPECT_LE(std::fabs(got[1] - r.lat), 0.01 * arcsec);
      EXPECT_LE(std::fabs(got[2] - r.dist), 1e-9 * r.dist);
      ++tried;
    }
    EXPECT_GT(tried, 0);
  }
  std::vector<Ttablecopy> fromtext;
  std::vector<std::uint8_t> binary;
};

// Read from the binary form, every table is the one parsed from its text, value for value.
TEST_F(SeriesBinary, HoldsTheTablesOfTheTextFiles) {
  writebinary(binary);
  ASSERT_TRUE(succeeded(loadephemerides()));
  expectsametables(fromtext, copytables());
  // And the tables did come from it: a value changed there is the value loaded.
  freeseriestables();
  writebinary(marked(12345.5));
  ASSERT_TRUE(succeeded(loadephemerides()));
  EXPECT_EQ(lastcoefficient(), 12345.5);
  EXPECT_EQ(messages, "");
}

// A binary form that no longer stands for the text files, or that is damaged, is passed over for the text.
TEST_F(SeriesBinary, IsPassedOverWhenStaleOrDamaged) {
  constexpr std::size_t firstargs = 12 + 8 + 1 + 19 + 1 + 24 + 8;  // Mercury's argument stream
  struct Tcase {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::function<void(const std::filesystem::path&)> change;  // of the data folder, after writing
    bool sealed = true;  // the checksum made again after the damage (false: the undamaged form's kept)
  };
  const auto none = [](const std::filesystem::path&) {};
  const Tcase cases[] = {
      {"a text file newer than it", [](std::vector<std::uint8_t>&) {},
       [](const std::filesystem::path& dati) {
         const auto file = dati / "plan404_mars.txt";
         std::filesystem::last_write_time(file, std::filesystem::last_write_time(dati / "series.bin") +
                                                    std::chrono::seconds(10));
       }},
      {"a text file of another size", [](std::vector<std::uint8_t>&) {},
       [](const std::filesystem::path& dati) {
         const auto file = dati / "plan404_venus.txt";
         const auto time = std::filesystem::last_write_time(file);
         std::ofstream(file, std::ios::app) << "# one more comment\n";
         std::filesystem::last_write_time(file, time);
       }},
      {"a text file missing", [](std::vector<std::uint8_t>&) {},
       [](const std::filesystem::path& dati) { std::filesystem::remove(dati / "plan404_pluto.txt"); }},
      {"cut short", [](std::vector<std::uint8_t>& b) { b.pop_back(); }, none},
      {"a byte too many", [](std::vector<std::uint8_t>& b) { b.push_back(0); }, none},
      {"another magic", [](std::vector<std::uint8_t>& b) { b[0] = 'X'; }, none},
      {"another version", [](std::vector<std::uint8_t>& b) { b[4] = 1; }, none},
      {"another table count", [](std::vector<std::uint8_t>& b) { b[8] = 11; }, none},
      {"an argument beyond the count", [](std::vector<std::uint8_t>& b) { b[firstargs + 2] = 30; }, none},
      {"a harmonic above the highest", [](std::vector<std::uint8_t>& b) { b[firstargs + 1] = 100; }, none},
      {"a term count that breaks the stream", [](std::vector<std::uint8_t>& b) { b[firstargs] = 127; }, none},
      {"a power above the highest", [](std::vector<std::uint8_t>& b) { b[12 + 8 + 1 + 19] = 0; }, none},
      {"no arguments", [](std::vector<std::uint8_t>& b) { b[12 + 8] = 0; }, none},
      {"a unit of time that is no number", [](std::vector<std::uint8_t>& b) { std::memset(b.data() + 12 + 8 + 21 + 8, 0xff, 8); },
       none},
      {"a coefficient of Mars that is no number",
       [](std::vector<std::uint8_t>& b) { storef64le(b.data() + coefficientat(b, 3, 0, 5), NAN); }, none},
      {"an infinite coefficient of the Moon",
       [](std::vector<std::uint8_t>& b) { storef64le(b.data() + coefficientat(b, 9, 0, 0), INFINITY); }, none},
      {"a negative infinite coefficient of the Moon's latitude",
       [](std::vector<std::uint8_t>& b) { storef64le(b.data() + coefficientat(b, 10, 1, 3), -INFINITY); }, none},
      {"one bit of a coefficient of Mars flipped",
       [](std::vector<std::uint8_t>& b) { b[coefficientat(b, 3, 0, 0) + 6] ^= 0x10; }, none, false},
      {"one bit of the argument stream flipped", [](std::vector<std::uint8_t>& b) { b[firstargs + 1] ^= 1; }, none,
       false},
      {"the checksum changed", [](std::vector<std::uint8_t>& b) { b.back() ^= 0x80; }, none, false},
      {"no checksum", [](std::vector<std::uint8_t>& b) { b.erase(b.end() - static_cast<std::ptrdiff_t>(checksumbytes), b.end()); },
       none, false},
  };
  const std::filesystem::path dati = root / "prog" / "dati";
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.what);
    // The installed text files again, then the binary form after them.
    for (const auto& e : std::filesystem::directory_iterator(std::string(QUILMAR_BIN_DIR) + "/dati")) {
      const std::string name = e.path().filename().string();
      if (name.rfind("plan404_", 0) == 0 || name == "moonorient.txt")
        std::filesystem::copy_file(e.path(), dati / name, std::filesystem::copy_options::overwrite_existing);
    }
    // Damaged without its checksum, then sealed again (or given the undamaged form's checksum).
    const std::vector<std::uint8_t> whole = marked(12345.5);
    std::vector<std::uint8_t> bytes = c.sealed ? unsealed(whole) : whole;
    c.damage(bytes);
    if (c.sealed) appendchecksum(bytes);
    writebinary(bytes);
    c.change(dati);
    freeseriestables();
    messages.clear();
    platform::resetfilenotices();
    const Tstatus loaded = loadephemerides();
    if (!std::filesystem::exists(dati / "plan404_pluto.txt")) {
      EXPECT_EQ(loaded.code, -1);  // the text file's own failure, as without a binary form
      EXPECT_NE(messages.find("dati/plan404_pluto.txt 0"), std::string::npos) << messages;
      continue;
    }
    ASSERT_TRUE(succeeded(loaded));
    EXPECT_NE(lastcoefficient(), 12345.5);
    expectsametables(fromtext, copytables());
    expectmarsplaced();
  }
  // Undamaged and fresh, it is read again.
  writebinary(marked(12345.5));
  freeseriestables();
  ASSERT_TRUE(succeeded(loadephemerides()));
  EXPECT_EQ(lastcoefficient(), 12345.5);
}

// A copy of the binary form in the per-user data folder is read before the installed one, and checked the same
// way: damaged, it is passed over for the text files, whatever the installed one holds.
TEST_F(SeriesBinary, ACopyInThePerUserFolderIsCheckedToo) {
  const std::filesystem::path usercopy =
      std::filesystem::path(makepath(platform::userdatafolder(), seriesbinaryfile));
  struct Tcase {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    bool sealed;
  } cases[] = {
      {"a coefficient of Mars that is no number",
       [](std::vector<std::uint8_t>& b) { storef64le(b.data() + coefficientat(b, 3, 2, 0), NAN); }, true},
      {"an infinite coefficient of the Moon",
       [](std::vector<std::uint8_t>& b) { storef64le(b.data() + coefficientat(b, 9, 2, 1), INFINITY); }, true},
      {"one bit of a coefficient of Mars flipped",
       [](std::vector<std::uint8_t>& b) { b[coefficientat(b, 3, 0, 1) + 3] ^= 0x01; }, false},
  };
  writebinary(binary);
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> whole = marked(12345.5);
    std::vector<std::uint8_t> bytes = c.sealed ? unsealed(whole) : whole;
    c.damage(bytes);
    if (c.sealed) appendchecksum(bytes);
    coretest::writebytes(usercopy, bytes);
    freeseriestables();
    messages.clear();
    ASSERT_TRUE(succeeded(loadephemerides()));
    EXPECT_NE(lastcoefficient(), 12345.5);
    expectsametables(fromtext, copytables());
    expectmarsplaced();
    EXPECT_EQ(messages, "");
  }
  // Sound, the user's copy is the one read.
  coretest::writebytes(usercopy, marked(12345.5));
  freeseriestables();
  ASSERT_TRUE(succeeded(loadephemerides()));
  EXPECT_EQ(lastcoefficient(), 12345.5);
}

// A file larger than any binary form of the tables can be (here a sparse file of 4 GB in the user's folder,
// which takes no room) is refused before anything of it is read, told once, and the text files give the tables.
TEST_F(SeriesBinary, AFileLargerThanAnyTablesCanBeIsRefusedAtOnce) {
  const std::filesystem::path usercopy =
      std::filesystem::path(makepath(platform::userdatafolder(), seriesbinaryfile));
  std::filesystem::create_directories(usercopy.parent_path());
  coretest::writebytes(usercopy, binary);
  std::filesystem::resize_file(usercopy, std::uintmax_t{4} << 30);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first load" : "second load");
    freeseriestables();
    ASSERT_TRUE(succeeded(loadephemerides()));
    expectsametables(fromtext, copytables());
    expectmarsplaced();
  }
  EXPECT_EQ(messages, "dati/series.bin non \xE8 un file normale o \xE8 troppo grande e non viene letto.\n");
}

}  // namespace
