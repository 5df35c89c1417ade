// The constellation name table, the constellation files and their loaders, and the three layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chart/layers/constellations.h"
#include "chart/startup/loader.h"
#include "chart/view/canvas.h"
#include "chart/view/screencoords.h"
#include "core/base/bytes.h"
#include "core/base/checksum.h"
#include "core/base/datafiles.h"
#include "core/base/frames.h"
#include "platform/platform.h"
#include "raster/labels.h"
#include "sky/indexfiles.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "tests/chart/chartdatatest.h"
#include "tests/core/testsupport.h"

namespace {

namespace fs = std::filesystem;
using charttest::degree;

// ---- Name table ---------------------------------------------------------------------------------------------

TEST(ConstellationNames, TellingRows) {
  struct {
    int row;
    const char *italian, *latin, *genitive, *abbreviation;
  } rows[] = {
      {0, "Andromeda", "Andromeda", "Andromedae", "And"},
      {1, "Macchina pneumatica", "Antlia", "Antliae", "Ant"},
      {10, "Giraffa", "Camelopardalis", "Camelopardalis", "Cam"},
      {12, "Cani da caccia", "Canes Venatici", "Canum Venaticorum", "CVn"},
      {21, "Camaleonte", "Chamaeleon", "Chamaeleontis", "Cha"},  // the IAU spelling
      {65, "Pesci", "Pisces", "Piscium", "Psc"},
      {66, "Pesce australe", "Piscis Austrinus", "Piscis Austrini", "PsA"},
      {67, "Poppa", "Puppis", "Puppis", "Pup"},
      {75, "Serpente", "Serpens", "Serpentis", "Ser"},
      {87, "Volpetta", "Vulpecula", "Vulpeculae", "Vul"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    const Tconstellationrow& row = constellationnames()[static_cast<std::size_t>(r.row)];
    EXPECT_STREQ(row[conname_italian], r.italian);
    EXPECT_STREQ(row[conname_latin], r.latin);
    EXPECT_STREQ(row[conname_genitive], r.genitive);
    EXPECT_STREQ(row[conname_abbreviation], r.abbreviation);
  }
  // Latin and genitive alike in rows 10 and 67 only among these; Boötes in Windows-1252.
  EXPECT_STREQ(constellationname(8, conname_latin), "Bo\xF6tes");
  EXPECT_STREQ(constellationname(-1, 0), "");
  EXPECT_STREQ(constellationname(88, 0), "");
  EXPECT_STREQ(constellationname(0, 4), "");
}

TEST(ConstellationNames, AbbreviationsInAlphabeticalOrderOfTheLatinNames) {
  const char* const abbreviations =
      "And Ant Aps Aqr Aql Ara Ari Aur Boo Cae Cam Cnc CVn CMa CMi Cap Car Cas Cen Cep Cet Cha Cir Col Com CrA CrB Crv "
      "Crt Cru Cyg Del Dor Dra Equ Eri For Gem Gru Her Hor Hya Hyi Ind Lac Leo LMi Lep Lib Lup Lyn Lyr Men Mic Mon Mus "
      "Nor Oct Oph Ori Pav Peg Per Phe Pic Psc PsA Pup Pyx Ret Sge Sgr Sco Scl Sct Ser Sex Tau Tel Tri TrA Tuc UMa UMi "
      "Vel Vir Vol Vul";
  std::istringstream in(abbreviations);
  std::string a;
  int k = 0;
  for (; in >> a; ++k) EXPECT_EQ(constellationname(k, conname_abbreviation), a) << k;
  EXPECT_EQ(k, constellationcount);
  // Every row has four texts, and the Latin names run in alphabetical order.
  for (int r = 0; r < constellationcount; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_GT(std::string(constellationname(r, c)).size(), 2u) << r << " " << c;
  for (int r = 1; r < constellationcount; ++r)
    EXPECT_LT(std::string(constellationname(r - 1, conname_latin)), std::string(constellationname(r, conname_latin)));
}

// ---- File images ----------------------------------------------------------------------------------------------

std::vector<std::uint8_t> labelimage(std::int32_t count, const std::vector<Tconlabel>& labels) {
  std::vector<std::uint8_t> b;
  appendi32le(b, count);
  for (const Tconlabel& l : labels) {
    appendf32le(b, l.direction.x);
    appendf32le(b, l.direction.y);
    appendf32le(b, l.direction.z);
    appendi32le(b, l.sector);
    appendi32le(b, l.constellation);
  }
  return b;
}

TEST(ConstellationFiles, LabelCountsAreCheckedAgainstTheBytes) {
  const Tconlabel good{{1, 0, 0}, 3, 59};
  std::vector<Tconlabel> out;
  int dropped = 0;
  const std::vector<std::uint8_t> ok = labelimage(1, {good});
  ASSERT_EQ(decodeconlabels(ok.data(), ok.size(), out, dropped), 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].sector, 3);
  EXPECT_EQ(out[0].constellation, 59);
  struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } bad[] = {
      {"empty", {}},
      {"short count", {1, 0}},
      {"count beyond the bytes", labelimage(2, {good})},
      {"negative count", labelimage(-1, {good})},
      {"count beyond the limit", labelimage(maxconlabels + 1, {})},
  };
  for (const auto& b : bad) EXPECT_EQ(decodeconlabels(b.bytes.data(), b.bytes.size(), out, dropped), -1) << b.what;
  // Records that make no sense are dropped, the others kept.
  const float nan = std::nanf("");
  const std::vector<std::uint8_t> mixed = labelimage(
      5, {good, {{nan, 0, 1}, 3, 1}, {{0, 0, 0}, 3, 1}, {{0, 1, 0}, 6820, 1}, {{0, 1, 0}, 2, constellationcount}});
  ASSERT_EQ(decodeconlabels(mixed.data(), mixed.size(), out, dropped), 0);
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(dropped, 4);
  // Bytes after the records are ignored.
  std::vector<std::uint8_t> longer = ok;
  longer.push_back(7);
  EXPECT_EQ(decodeconlabels(longer.data(), longer.size(), out, dropped), 0);
}

TEST(ConstellationFiles, BoundaryCountsAreCheckedAgainstTheBytes) {
  std::vector<std::uint8_t> b;
  appendi32le(b, 2);
  for (double v : {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0}) appendf64le(b, v);
  std::vector<Tconbound> out;
  int dropped = 0;
  ASSERT_EQ(decodeconbounds(b.data(), b.size(), out, dropped), 0);
  EXPECT_EQ(out.size(), 1u);  // the second has an end of zero length
  EXPECT_EQ(dropped, 1);
  EXPECT_DOUBLE_EQ(out[0].b.y, 1.0);
  std::vector<std::uint8_t> shortened(b.begin(), b.end() - 1);
  EXPECT_EQ(decodeconbounds(shortened.data(), shortened.size(), out, dropped), -1);
}

TEST(ConstellationFigures, DetachedLinesKeepAGapOfFourPixelsAndTwoMorePerExtraWidth) {
  EXPECT_EQ(conlinegap(0), 4);
  EXPECT_EQ(conlinegap(1), 4);
  EXPECT_EQ(conlinegap(2), 6);
  EXPECT_EQ(conlinegap(3), 8);
}

// ---- With the generated data -------------------------------------------------------------------------------------

class Constellations : public charttest::ChartDataTest {};

// The HIP number of the star record a figure end leads to.
std::int32_t hipof(std::int32_t sector, std::int32_t offset) {
  ensuresector(sector, sectorlevelcount - 1, 0);
  const auto block = sectorstars(sector);
  if (offset < 0 || static_cast<std::size_t>(offset) >= block.size()) return -1;
  const std::uint8_t* p = block.data() + offset;
  const std::uint8_t* hip = starfield(p, star_hipparcos, block.data() + block.size());
  return hip ? static_cast<std::int32_t>(loadu32le(hip) >> 8) : 0;
}

using Thippair = std::pair<std::int32_t, std::int32_t>;
Thippair ordered(std::int32_t a, std::int32_t b) { return a < b ? Thippair{a, b} : Thippair{b, a}; }

std::set<Thippair> loadedfigurepairs() {
  std::set<Thippair> pairs;
  for (const Tconline& l : conlines) pairs.insert(ordered(hipof(l.sectora, l.offseta), hipof(l.sectorb, l.offsetb)));
  return pairs;
}

// The figures of the sky package's western culture, found through the sources file the build wrote.
bool sourcefigures(std::vector<std::pair<std::string, std::vector<Thippair>>>& out) {
  std::ifstream sources(fs::path(QUILMAR_BIN_DIR) / "dati" / "skydata-sources.txt");
  std::string key, folder;
  while (sources >> key >> folder)
    if (key == "sky") break;
  if (key != "sky") return false;
  std::ifstream in(fs::path(folder) / ".." / ".." / "skycultures" / "western" / "constellationship.fab");
  std::string abbreviation;
  int n = 0;
  while (in >> abbreviation >> n) {
    std::vector<Thippair> segments(static_cast<std::size_t>(n));
    for (auto& s : segments) in >> s.first >> s.second;
    out.emplace_back(abbreviation, segments);
  }
  return out.size() == 88;
}

TEST_F(Constellations, EveryFigureSegmentJoinsTheStarsOfTheSource) {
  const std::set<Thippair> loaded = loadedfigurepairs();
  std::vector<std::pair<std::string, std::vector<Thippair>>> source;
  ASSERT_TRUE(sourcefigures(source)) << "the figure list of the sky package";
  std::set<std::string> figures;
  std::set<Thippair> expected;
  for (const auto& [abbreviation, segments] : source) {
    figures.insert(abbreviation);
    for (const Thippair& s : segments) {
      expected.insert(ordered(s.first, s.second));
      EXPECT_TRUE(loaded.contains(ordered(s.first, s.second))) << abbreviation << " " << s.first << "-" << s.second;
    }
  }
  EXPECT_EQ(figures.size(), 88u);
  EXPECT_EQ(loaded, expected);
  EXPECT_GE(conlines.size(), 670u);
}

TEST_F(Constellations, OrionUrsaMajorAndCruxJoinTheirStars) {
  // HIP pairs of the western figures (constellationship.fab of stellarium-data 0.22.2), by star.
  const struct {
    const char* segment;
    std::int32_t a, b;
  } segments[] = {
      {"Alnitak-Alnilam (zeta-epsilon Ori)", 26727, 26311},
      {"Alnilam-Mintaka (epsilon-delta Ori)", 26311, 25930},
      {"Mintaka-Bellatrix (delta-gamma Ori)", 25930, 25336},
      {"lambda Ori-Betelgeuse", 26207, 27989},
      {"Saiph-Rigel (kappa-beta Ori)", 27366, 24436},
      {"Alkaid-Mizar (eta-zeta UMa)", 67301, 65378},
      {"Mizar-Alioth (zeta-epsilon UMa)", 65378, 62956},
      {"Megrez-Dubhe (delta-alpha UMa)", 59774, 54061},
      {"Dubhe-Merak (alpha-beta UMa)", 54061, 53910},
      {"Phecda-Megrez (gamma-delta UMa)", 58001, 59774},
      {"Gacrux-Acrux (gamma-alpha Cru)", 61084, 60718},
      {"Becrux-delta Cru", 62434, 59747},
      // Stars that the cross-identifications give no SAO number.
      {"alpha-beta Cen", 71683, 68702},
      {"omicron-alpha Psc", 8198, 9487},
      {"Porrima-Spica (gamma-alpha Vir)", 61941, 65474},
  };
  const std::set<Thippair> loaded = loadedfigurepairs();
  for (const auto& s : segments) EXPECT_TRUE(loaded.contains(ordered(s.a, s.b))) << s.segment;
}

// Resolved figures of another data folder in the user's data folder, which is searched before the program's:
// their stamp does not match the files found, so they are passed over as figures of stale data would be.
void placestalefigures() {
  std::ifstream in(fs::path(QUILMAR_BIN_DIR) / "dati" / "conlines.dat", std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 60u);
  bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(checksumbytes), bytes.end());
  bytes[bytes.size() - 8] ^= 0x5A;  // the sector headers' time
  appendchecksum(bytes);
  const fs::path stale = fs::path(platform::userdatafolder()) / "dati" / "conlines.dat";
  fs::create_directories(stale.parent_path());
  coretest::writebytes(stale, bytes);
}

TEST_F(Constellations, TheFiguresComeResolvedWithTheDataFolder) {
  const std::vector<Tconline> installed = conlines;
  ASSERT_FALSE(installed.empty());
  // The start read the data folder's figures and resolved nothing.
  const fs::path cache = fs::path(platform::usercachefolder()) / "dati" / "conlines.dat";
  EXPECT_EQ(fs::file_size(datafolder() / "conlines.dat"), 4 + 16 * installed.size() + 48 + checksumbytes);
  EXPECT_FALSE(fs::exists(cache));
  // Figures whose stamp does not match are passed over: resolved at the start, they are the same and cached.
  placestalefigures();
  EXPECT_EQ(loadconlines(), 0);
  EXPECT_TRUE(fs::exists(cache));
  ASSERT_EQ(conlines.size(), installed.size());
  for (std::size_t i = 0; i < installed.size(); ++i) {
    EXPECT_EQ(conlines[i].sectora, installed[i].sectora) << i;
    EXPECT_EQ(conlines[i].offseta, installed[i].offseta) << i;
    EXPECT_EQ(conlines[i].sectorb, installed[i].sectorb) << i;
    EXPECT_EQ(conlines[i].offsetb, installed[i].offsetb) << i;
  }
}

TEST_F(Constellations, TheFigureCacheIsUsedWhileItsStampHoldsAndRebuiltOtherwise) {
  const std::vector<Tconline> original = conlines;
  ASSERT_FALSE(original.empty());
  placestalefigures();
  ASSERT_EQ(loadconlines(), 0);
  const fs::path cache = fs::path(platform::usercachefolder()) / "dati" / "conlines.dat";
  ASSERT_TRUE(fs::exists(cache));
  EXPECT_EQ(fs::file_size(cache), 4 + 16 * original.size() + 48 + checksumbytes);
  // A cache that names other segments but carries the right stamp is believed...
  std::ifstream in(cache, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const auto stampend = bytes.end() - static_cast<std::ptrdiff_t>(checksumbytes);
  std::vector<std::uint8_t> one = {1, 0, 0, 0};
  one.insert(one.end(), bytes.begin() + 4, bytes.begin() + 20);
  one.insert(one.end(), stampend - 48, stampend);
  appendchecksum(one);
  coretest::writebytes(cache, one);
  EXPECT_EQ(loadconlines(), 0);
  EXPECT_EQ(conlines.size(), 1u);
  // ...a stale stamp is not: the figures are resolved again and the cache rewritten.
  one.erase(one.end() - static_cast<std::ptrdiff_t>(checksumbytes), one.end());
  one[one.size() - 1] ^= 0x5A;
  appendchecksum(one);
  coretest::writebytes(cache, one);
  EXPECT_EQ(loadconlines(), 0);
  EXPECT_EQ(conlines.size(), original.size());
  EXPECT_EQ(fs::file_size(cache), bytes.size());
  // A segment pointing outside its sector's stars is no cache either.
  std::vector<std::uint8_t> broken(bytes.begin(), stampend);
  storei32le(broken.data() + 8, 1 << 30);
  appendchecksum(broken);
  coretest::writebytes(cache, broken);
  EXPECT_EQ(loadconlines(), 0);
  EXPECT_EQ(conlines.size(), original.size());
  EXPECT_EQ(conlines[0].offseta, original[0].offseta);
}

// Figures damaged but still well formed, their stamp intact (every offset moved by 4 bytes, which stays inside
// the star blocks; or one bit flipped), in the user's data folder that is searched first: the checksum tells
// them, and the figures are resolved again as for a missing file.
TEST_F(Constellations, DamagedFiguresWithTheirStampIntactAreResolvedAgain) {
  const std::vector<Tconline> original = conlines;
  ASSERT_FALSE(original.empty());
  std::ifstream in(fs::path(QUILMAR_BIN_DIR) / "dati" / "conlines.dat", std::ios::binary);
  const std::vector<std::uint8_t> installed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(installed.size(), 4 + 16 * original.size() + 48 + checksumbytes);
  std::vector<std::uint8_t> moved = installed;
  for (std::size_t k = 0; k < original.size(); ++k)
    for (std::size_t end = 0; end < 2; ++end) {
      std::uint8_t* offset = moved.data() + 4 + 16 * k + 8 * end + 4;
      storei32le(offset, loadi32le(offset) + 4);
    }
  std::vector<std::uint8_t> flipped = installed;
  flipped[4 + 16 * (original.size() / 2) + 5] ^= 0x02;
  struct Tcase {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {{"every offset moved by 4 bytes", moved}, {"one bit of an offset flipped", flipped}};
  const fs::path user = fs::path(platform::userdatafolder()) / "dati" / "conlines.dat";
  const fs::path cache = fs::path(platform::usercachefolder()) / "dati" / "conlines.dat";
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.what);
    coretest::writebytes(user, c.bytes);
    fs::remove(cache);
    EXPECT_EQ(loadconlines(), 0);
    ASSERT_EQ(conlines.size(), original.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
      EXPECT_EQ(conlines[i].offseta, original[i].offseta) << i;
      EXPECT_EQ(conlines[i].offsetb, original[i].offsetb) << i;
    }
    EXPECT_TRUE(fs::exists(cache));  // resolved, then cached
  }
}

// Independently known constellations of points (PyEphem 4.1.4, ephem.constellation of J2000 places):
//   /usr/bin/python3 -c "import ephem; b=ephem.FixedBody(); b._ra='5:55:10.3'; b._dec='7:24:25';
//   b._epoch=ephem.J2000; b.compute('2000/1/1'); print(ephem.constellation(b))"
struct Ttestpoint {
  const char* name;
  double rahours, decdegrees;
  const char* constellation;
};
constexpr Ttestpoint testpoints[] = {
    {"north celestial pole", 0, 89.9997, "UMi"},  {"south celestial pole", 0, -89.9997, "Oct"},
    {"vernal equinox", 0, 0, "Psc"},              {"Betelgeuse", 5.919528, 7.406944, "Ori"},
    {"Polaris", 2.530303, 89.264111, "UMi"},      {"alpha Cen", 14.660139, -60.833889, "Cen"},
    {"Sirius", 6.752472, -16.716111, "CMa"},      {"Vega", 18.615639, 38.783611, "Lyr"},
    {"M31", 0.712306, 41.269167, "And"},          {"Galactic centre", 17.761111, -29.007778, "Sgr"},
};

T3dvector j2000direction(double rahours, double decdegrees) {
  return polar_d(1, rahours * 15 * degree, decdegrees * degree);
}

int constellationofdirection(const T3dvector& d) { return constellationof(tofloat(d)) - 1; }

// Great-circle arc a-b meets arc c-d (short arcs, unit vectors).
bool arcscross(const T3dvector& a, const T3dvector& b, const T3dvector& c, const T3dvector& d) {
  const T3dvector n1 = a % b, n2 = c % d;
  T3dvector t = n1 % n2;
  if (norm2(t) == 0) return false;
  for (int sign = 0; sign < 2; ++sign, t = t * -1.0) {
    if ((a % t) * n1 >= 0 && (t % b) * n1 >= 0 && (c % t) * n2 >= 0 && (t % d) * n2 >= 0) return true;
  }
  return false;
}

int crossings(const T3dvector& p, const T3dvector& q) {
  int n = 0;
  const double reach = std::cos(std::acos(std::clamp(p * q, -1.0, 1.0)) + 3 * degree);
  for (const Tconbound& s : constellationbounds)
    if (s.a * p > reach || s.b * p > reach) n += arcscross(p, q, s.a, s.b);
  return n;
}

TEST_F(Constellations, TestPointsLieInTheirConstellationsAndTheBoundariesSeparateThem) {
  ASSERT_GT(constellationbounds.size(), 6000u);
  for (const Ttestpoint& t : testpoints) {
    const int c = constellationofdirection(j2000direction(t.rahours, t.decdegrees));
    EXPECT_STREQ(constellationname(c, conname_abbreviation), t.constellation) << t.name;
  }
  // Between two points of different constellations the path crosses a drawn boundary, in a series of steps
  // short enough that each crosses at most one.
  for (std::size_t i = 1; i < std::size(testpoints); ++i) {
    const T3dvector a = j2000direction(testpoints[i - 1].rahours, testpoints[i - 1].decdegrees);
    const T3dvector b = j2000direction(testpoints[i].rahours, testpoints[i].decdegrees);
    if (a * b < -0.99) continue;
    int total = 0;
    EXPECT_TRUE(constellationofdirection(a) != constellationofdirection(b));
    T3dvector previous = a;
    for (int k = 1; k <= 200; ++k) {
      T3dvector p = a * (1.0 - k / 200.0) + b * (k / 200.0);
      normalize(p);
      total += crossings(previous, p);
      previous = p;
    }
    EXPECT_GE(total, 1) << testpoints[i - 1].name << " - " << testpoints[i].name;
  }
}

TEST_F(Constellations, TheBoundariesAgreeWithTheBoundaryTable) {
  // Each boundary segment has different constellations (by the B1875 table) on its two sides, 3 arcminutes
  // off its middle.
  int disagreeing = 0;
  for (const Tconbound& s : constellationbounds) {
    T3dvector m = s.a + s.b, n = s.a % s.b;
    normalize(m);
    normalize(n);
    const double offset = 3.0 / 60 * degree;
    if (constellationofdirection(m + n * offset) == constellationofdirection(m - n * offset)) {
      ++disagreeing;
      double ra = 0, dec = 0;
      vectortoangles(ra, dec, m, identitymatrix);
      ADD_FAILURE() << "boundary at " << ra / degree / 15 << " h " << dec / degree << " deg, length "
                    << std::acos(std::clamp(s.a * s.b, -1.0, 1.0)) / degree << " deg";
    }
  }
  EXPECT_EQ(disagreeing, 0);
  // Short random steps: different constellations at the two ends need a boundary between them.
  std::mt19937 random(2025);
  std::uniform_real_distribution<double> unit(-1, 1);
  int differing = 0, unexplained = 0;
  for (int k = 0; k < 3000; ++k) {
    T3dvector p(unit(random), unit(random), unit(random));
    if (norm2(p) > 1 || norm2(p) < 0.01) continue;
    normalize(p);
    T3dvector step(unit(random), unit(random), unit(random));
    step = step - p * (step * p);
    normalize(step);
    T3dvector q = p + step * (0.5 * degree);
    normalize(q);
    if (constellationofdirection(p) == constellationofdirection(q)) continue;
    ++differing;
    if (crossings(p, q) == 0) ++unexplained;
  }
  EXPECT_GT(differing, 20);
  EXPECT_EQ(unexplained, 0);
}

TEST_F(Constellations, EveryLabelLiesInItsConstellationAndSector) {
  ASSERT_EQ(constellationlabels.size(), 89u);  // Serpens has one for each part
  std::set<int> named;
  for (const Tconlabel& l : constellationlabels) {
    named.insert(l.constellation);
    EXPECT_EQ(constellationof(l.direction) - 1, l.constellation) << constellationname(l.constellation, 3);
    ASSERT_GE(l.sector, 0);
    ASSERT_LT(l.sector, sectordepthstart[1]);
    const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(l.sector)];
    const T3dvector d(l.direction), c0(h.corner[0]), c1(h.corner[1]), c2(h.corner[2]);
    EXPECT_LE(d * (c0 % c1), 1e-6);
    EXPECT_LE(d * (c1 % c2), 1e-6);
    EXPECT_LE(d * (c2 % c0), 1e-6);
  }
  EXPECT_EQ(named.size(), 88u);
}

// ---- Drawing --------------------------------------------------------------------------------------------------------

// A frame of Orion in the evening of 2025-01-15 from Milan, the constellation layers on.
headless::Tscene orionscene() {
  headless::Tscene s;
  s.width = 640;
  s.height = 480;
  s.azimuth = 165;
  s.altitude = 45;
  s.zoomstep = 40;
  return s;
}

// The label texts queued by the names layer of the current frame.
std::vector<std::string> queuedlabels() {
  clearlabels();
  drawconstellationnames();
  std::vector<std::string> texts;
  for (int i = 0; i < labelqueue.count; ++i) texts.push_back(labelqueue.entries[static_cast<std::size_t>(i)].text);
  clearlabels();
  return texts;
}

TEST_F(Constellations, LayersDrawOnTheScreen) {
  headless::set(orionscene());
  show_constellation_figures = 0;
  show_constellation_bounds = 0;
  constellation_names = 0;
  show_horizon = 0;
  headless::frame();
  const auto plain = headless::pixels();
  show_constellation_figures = 1;
  headless::frame();
  const auto figures = headless::pixels();
  int changed = 0;
  for (std::size_t i = 0; i < plain.size(); i += 4) changed += plain[i] != figures[i];  // blue lines
  EXPECT_GT(changed, 500);
  EXPECT_GT(stagetimes[stage_constellationlines].calls + stagetimes[stage_constellationlinesover].calls, 0);
  show_constellation_figures = 0;
  show_constellation_bounds = 1;
  headless::frame();
  const auto bounds = headless::pixels();
  changed = 0;
  for (std::size_t i = 0; i < plain.size(); i += 4) changed += plain[i + 2] != bounds[i + 2];  // orange lines
  EXPECT_GT(changed, 300);
  // Names: abbreviations with their mixed case, the Latin and the Italian names.
  constellation_names = 2;
  const auto abbreviations = queuedlabels();
  EXPECT_NE(std::find(abbreviations.begin(), abbreviations.end(), "Ori"), abbreviations.end());
  EXPECT_NE(std::find(abbreviations.begin(), abbreviations.end(), "CMi"), abbreviations.end());
  constellation_names = 1;
  const auto latin = queuedlabels();
  EXPECT_NE(std::find(latin.begin(), latin.end(), "Orion"), latin.end());
  constellation_names = 3;
  const auto italian = queuedlabels();
  EXPECT_NE(std::find(italian.begin(), italian.end(), "Orione"), italian.end());
  // A label whose sector is out of view is not drawn, even with its point on the screen.
  for (const Tconlabel& l : constellationlabels)
    if (l.constellation == 59) sectorstore.headers[static_cast<std::size_t>(l.sector)].visible = 0;
  const auto without = queuedlabels();
  EXPECT_EQ(std::find(without.begin(), without.end(), "Orione"), without.end());
  constellation_names = 0;
  show_constellation_bounds = 0;
  show_horizon = 1;
}

TEST_F(Constellations, APointBehindTheViewerGivesNoLabel) {
  headless::Tscene s = orionscene();
  s.projection = gnomonic;  // in front: less than 90 degrees from the view direction
  headless::set(s);
  headless::frame();
  constellation_names = 2;
  // Every depth-0 sector marked: only the labels in front of the viewer are queued.
  for (int s = 0; s < sectordepthstart[1]; ++s) sectorstore.headers[static_cast<std::size_t>(s)].visible = 1;
  const auto texts = queuedlabels();
  const T3dvector forward = matrixrow(skycamera.view, 2);
  int infrontcount = 0;
  for (const Tconlabel& l : constellationlabels) infrontcount += T3dvector(l.direction) * forward > 1e-6;
  EXPECT_EQ(static_cast<int>(texts.size()), infrontcount);
  EXPECT_LT(infrontcount, 89);
  constellation_names = 0;
}

TEST_F(Constellations, DetachedFiguresLeaveGapsAtTheStars) {
  headless::set(orionscene());
  show_constellation_figures = 1;
  show_horizon = 0;
  headless::frame();
  const auto attached = headless::pixels();
  detach_conlines = 1;
  headless::frame();
  const auto detached = headless::pixels();
  long attachedlight = 0, detachedlight = 0;
  for (std::size_t i = 0; i < attached.size(); i += 4) attachedlight += attached[i], detachedlight += detached[i];
  EXPECT_LT(detachedlight, attachedlight);
  EXPECT_GT(detachedlight, attachedlight / 2);
  detach_conlines = 0;
  show_constellation_figures = 0;
  show_horizon = 1;
}

TEST_F(Constellations, PrintFramesDrawLinesAndLabelsOnTheCanvas) {
  headless::set(orionscene());
  show_constellation_figures = 1;
  show_constellation_bounds = 1;
  constellation_names = 3;
  printmode = 1;
  RecordingCanvas canvas;
  paintsky(&canvas);
  printmode = 0;
  int figurelines = 0, boundlines = 0;
  std::string layer;
  for (const auto& c : canvas.calls) {
    if (c.what == "beginlayer") layer = c.text;
    if (c.what != "line") continue;
    if (layer == "constellationlines" || layer == "constellationlinesover") {
      ++figurelines;
      EXPECT_EQ(c.colour, printcolours[6].rgb());
    }
    if (layer == "constellationbounds") ++boundlines;
  }
  EXPECT_GT(figurelines, 10);
  EXPECT_GT(boundlines, 50);
  bool orion = false;
  for (const auto& c : canvas.named("text")) orion |= c.text == "Orione";
  EXPECT_TRUE(orion);
  show_constellation_figures = 0;
  show_constellation_bounds = 0;
  constellation_names = 0;
}

}  // namespace
