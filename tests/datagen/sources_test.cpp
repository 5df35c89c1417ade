// The readers of the source catalogues and the pieces of the builder, on small files made here.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "datagen/skydata/deepskysources.h"
#include "datagen/skydata/skybuilder.h"
#include "datagen/skydata/starcatalogue.h"
#include "datagen/skydata/textfiles.h"
#include "sky/variablestars.h"
#include "tests/core/testsupport.h"

namespace {

namespace fs = std::filesystem;
constexpr double kPi = std::numbers::pi;

// Gives each test that uses it its own folder, made in SetUp and removed with everything in it by
// TearDown. The readers of text files take a path, so a test passes the result of write straight
// to one of them.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root = coretest::freshfolder("datagen");
  }
  void TearDown() override { fs::remove_all(root); }
  // The stream is a temporary, so it is closed, and the text is on disk, by the end of that
  // statement and before a reader opens the returned path. Binary mode keeps the line ends as the
  // test wrote them.
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(root / name, std::ios::binary) << text;
    return (root / name).string();
  }
  fs::path root;
};

// ---- Zone catalogues -------------------------------------------------------------------------------------

void putheader(std::vector<std::uint8_t>& b, int type, int level, int magmin, int magrange, int steps) {
  // Eight little-endian 32-bit words. The magic number is above the signed range, so the cast
  // keeps its bit pattern. The magnitudes are in thousandths: -2000, 12800 and 256 mean a range
  // that starts at -2 and rises in steps of 12.8 / 256 = 0.05.
  for (std::int32_t v : {static_cast<std::int32_t>(0x835F040A), type, 0, 8, level, magmin, magrange, steps}) appendi32le(b, v);
}

TEST(ZoneCatalogue, GridMatchesTheLayout) {
  // Level 0: 20 faces wound counter-clockwise from outside; each child lies inside its parent.
  const std::vector<Tzone> z0 = cataloguezones(0), z1 = cataloguezones(1);
  ASSERT_EQ(z0.size(), 20u);
  // Each level splits a triangle into four, so level 1 has 20 * 4 zones.
  ASSERT_EQ(z1.size(), 80u);
  for (const Tzone& z : z0) {
    const T3dvector c = z.corner[0] + z.corner[1] + z.corner[2];
    // % is the cross product and * between vectors the dot product. The normal of the first edge's
    // plane has a positive component towards the face's centre only when the corners run
    // counter-clockwise seen from outside.
    EXPECT_GT((z.corner[0] % z.corner[1]) * c, 0);
  }
  for (std::size_t i = 0; i < z1.size(); ++i) {
    // The four children of zone n are stored together at 4n to 4n + 3, so zone 79 of level 1
    // belongs to zone 19 of level 0.
    const Tzone& parent = z0[i / 4];
    T3dvector c = z1[i].corner[0] + z1[i].corner[1] + z1[i].corner[2];
    c.Normalize();
    // A centre is inside the parent when it lies on the inner side of the planes through all three
    // edges; this relies on the winding checked above.
    for (int e = 0; e < 3; ++e) EXPECT_GE((parent.corner[e] % parent.corner[(e + 1) % 3]) * c, 0) << i;
  }
  // Vertex 0 (a, -b, 0) is corner 1 of zone 0.
  const double g = (1 + std::sqrt(5.0)) / 2, b = 1 / std::sqrt(1 + g * g);
  // With g the golden ratio, b is about 0.5257 and g * b about 0.8507; their squares add up to 1,
  // so the vertex is already a unit vector.
  EXPECT_NEAR(z0[0].corner[1].x, g * b, 1e-15);
  EXPECT_NEAR(z0[0].corner[1].y, -b, 1e-15);
}

TEST(ZoneCatalogue, TypeZeroRecord) {
  // One star at the centre of zone 3 of level 0, with Barnard's star's motion words and Sirius's parallax.
  std::vector<std::uint8_t> file;
  putheader(file, 0, 0, -2000, 12800, 256);
  // One star count for each of the 20 zones comes before the records. A record holds no zone
  // number: the star gets zone 3 from the counts alone.
  for (int z = 0; z < 20; ++z) appendu32le(file, z == 3 ? 1 : 0);
  // A 24-bit number, low byte first: 0x01575B = 1 * 65536 + 87 * 256 + 91 = 87899.
  const std::uint8_t hip[3] = {0x5B, 0x57, 0x01};  // 87899
  appendbytes(file, hip, 3);
  appendu8(file, 2);                 // component index
  appendi32le(file, 0);              // x0
  appendi32le(file, 0);              // x1
  appendu8(file, 127);               // B-V index: 3.5
  appendu8(file, 10);                // magnitude index: -2 + 10 * 12.8 / 256 = -1.5
  appendu16le(file, 322);            // spectral type
  appendi32le(file, -8631);          // dx0
  appendi32le(file, 103817);         // dx1
  appendi32le(file, 37921);          // parallax, 0.01 mas
  Tcataloguefile out;
  std::string error;
  ASSERT_EQ(decodecataloguefile(file, out, error), 0) << error;
  ASSERT_EQ(out.stars.size(), 1u);
  const Tcataloguestar& s = out.stars[0];
  EXPECT_EQ(s.hip, 87899);
  EXPECT_EQ(s.component, 2);
  EXPECT_EQ(s.spectrum, 322);
  EXPECT_EQ(s.zone, 3);
  EXPECT_DOUBLE_EQ(s.vmagnitude, -1.5);
  EXPECT_DOUBLE_EQ(s.colourindex, 3.5);
  EXPECT_DOUBLE_EQ(s.parallax, 379.21);
  const std::vector<Tzone> zones = cataloguezones(0);
  const Tzone& z = zones[3];
  T3dvector c = z.corner[0] + z.corner[1] + z.corner[2];
  c.Normalize();
  const T3dvector p = equatorialvector(s.rightascension, s.declination);
  // Between unit vectors this close the length of the difference is the angle in radians, so the
  // star must sit on the centre to rounding error.
  EXPECT_LT(std::sqrt(norm2(p - c)), 1e-15);
  // At the zone centre w = 1 and m0 = m1 = 0: the motion words are the motion in 0.1 mas/yr.
  EXPECT_NEAR(s.pmra, -863.1, 1e-9);
  EXPECT_NEAR(s.pmdec, 10381.7, 1e-9);

  // Sizes that do not add up are refused, and so is another magic number.
  EXPECT_EQ(decodecataloguefile(std::vector<std::uint8_t>(file.begin(), file.end() - 1), out, error), -1);
  // The length is right again here, so the changed low byte of the magic number is the only reason
  // left for refusal.
  file[0] = 0;
  EXPECT_EQ(decodecataloguefile(file, out, error), -1);
}

TEST(ZoneCatalogue, TypeOneBitFields) {
  // x0 = -1 (20 bits), x1 = 5, dx0 = -2 (14 bits), dx1 = 7, B-V index 64, magnitude index 31.
  std::vector<std::uint8_t> file;
  putheader(file, 1, 1, 9000, 1500, 30);
  // The star goes in the last of the 80 zones, so the reader has to pass all the empty ones before
  // it.
  for (int z = 0; z < 80; ++z) appendu32le(file, z == 79 ? 1 : 0);
  unsigned __int128 n = 0;
  // The mask cuts a negative value to its two's complement field: -1 becomes twenty set bits and
  // leaves the fields above it untouched. The widths 20 + 20 + 14 + 14 + 7 + 5 make 80 bits, more
  // than a 64-bit integer holds.
  const auto put = [&](unsigned __int128 v, int first, int bits) { n |= (v & ((static_cast<unsigned __int128>(1) << bits) - 1)) << first; };
  put(static_cast<unsigned __int128>(-1), 0, 20);
  put(5, 20, 20);
  put(static_cast<unsigned __int128>(-2), 40, 14);
  put(7, 54, 14);
  put(64, 68, 7);
  put(31, 75, 5);
  // The 80 bits go out as ten bytes, lowest first.
  for (int i = 0; i < 10; ++i) appendu8(file, static_cast<std::uint8_t>(n >> (8 * i)));
  Tcataloguefile out;
  std::string error;
  ASSERT_EQ(decodecataloguefile(file, out, error), 0) << error;
  ASSERT_EQ(out.stars.size(), 1u);
  const Tcataloguestar& s = out.stars[0];
  // The 80 bits have no field for a HIP number, so the star must come out with 0.
  EXPECT_EQ(s.hip, 0);
  EXPECT_EQ(s.zone, 79);
  // 31 is the largest value five bits hold and lies one past the 30 steps of the header; it is
  // still scaled, not clamped: 9 + 31 * 0.05 = 10.55.
  EXPECT_NEAR(s.vmagnitude, 9 + 31 * 1.5 / 30, 1e-12);
  EXPECT_NEAR(s.colourindex, 64 * 4.0 / 127 - 0.5, 1e-12);
  // The position: the zone frame offset by xi = -s/M and eta = 5 s/M, s = (3 - sqrt 5) / 2.
  const std::vector<Tzone> zones = cataloguezones(1);
  const Tzone& z = zones[79];
  T3dvector c = z.corner[0] + z.corner[1] + z.corner[2];
  c.Normalize();
  // East is the pole crossed with the centre and north completes the frame. This works only for a
  // centre away from the poles, where the cross product would vanish.
  T3dvector east = T3dvector{0, 0, 1} % c;
  east.Normalize();
  const T3dvector north = c % east;
  // 524287 is 2^19 - 1, the largest positive value of a signed 20-bit field.
  const double scale = (3 - std::sqrt(5.0)) / 2 / 524287;
  T3dvector want = c + east * (-1 * scale) + north * (5 * scale);
  want.Normalize();
  EXPECT_LT(std::sqrt(norm2(equatorialvector(s.rightascension, s.declination) - want)), 1e-15);
  EXPECT_NEAR(s.pmra, -0.2, 1e-6);
  EXPECT_NEAR(s.pmdec, 0.7, 1e-6);
}

// ---- Text companions -------------------------------------------------------------------------------------

TEST_F(TempFolder, CompanionRows) {
  const auto cross = readcrossids(write("x", "# HIP\t\tSAO\tHD\tHR\n32349\t\t151881\t48915\t2491\n3885\tA\t74296\t4758\t231\nbad\n"));
  // The # line and the row without fields give no entry. The doubled tab in the first row is an
  // empty component, read as 0.
  ASSERT_EQ(cross.size(), 2u);
  EXPECT_EQ(cross[0].hip, 32349);
  EXPECT_EQ(cross[0].component, 0);
  EXPECT_EQ(cross[0].hr, 2491);
  EXPECT_EQ(cross[1].component, 'A');

  int skipped = 0;
  const auto names = readdesignations(write("n", "   677|α_And\n 71683|α1_Cen\nnot a row\n"), &skipped);
  ASSERT_EQ(names.size(), 2u);
  // The underscore of the file becomes a space, the form parsestardesignation is given below.
  EXPECT_EQ(names[1].text, "α1 Cen");
  EXPECT_EQ(skipped, 1);

  const auto proper = readpropernames(write("p", "# c\n 87937|_(\"Barnard's Star\") 3,12\n32349|_(\"Sirius\")\n"));
  ASSERT_EQ(proper.size(), 2u);
  EXPECT_EQ(proper[0].text, "Barnard's Star");

  const auto vars = readvariables(write("v", "11767\tα UMi\tDCEPS\t1.86\t0\t2.13\t\tV\t31495.813\t3.9696\t50\tF7Ib-F8Ib\n"
                                             "116287\tZ And\tZAND\t7.7\t0\t11.3\t\tV\t\t\t\tM2III+B1eq\n"));
  ASSERT_EQ(vars.size(), 2u);
  // The file leaves out the leading 2400000 days of the Julian date, and gives the rise in
  // percent. Empty fields become NaN, so they cannot be mistaken for a real 0.
  EXPECT_DOUBLE_EQ(vars[0].epoch, 2431495.813);
  EXPECT_DOUBLE_EQ(vars[0].risefraction, 0.5);
  EXPECT_TRUE(std::isnan(vars[0].min2));
  EXPECT_TRUE(std::isnan(vars[1].period));

  // The fields are told apart by column, not by blanks: the second motion, -1223.1, runs straight
  // into the parallax 00379.2, and the magnitude -1.44 into the colour index 00.01.
  const auto stars = readreferencestars(write("s", "# list\n064508.92 -164258.0 -000546.0-001223.100379.2 -1.4400.01A0 1   , alp CMa, Sirius\n"));
  ASSERT_EQ(stars.size(), 1u);
  EXPECT_NEAR(stars[0].rightascension, (6 + 45 / 60.0 + 8.92 / 3600) * 15 * kPi / 180, 1e-12);
  // The minus sign covers the whole angle, minutes and seconds included, not just the 16 degrees.
  EXPECT_NEAR(stars[0].declination, -(16 + 42 / 60.0 + 58.0 / 3600) * kPi / 180, 1e-12);
  EXPECT_DOUBLE_EQ(stars[0].pmdec, -1223.1);
  EXPECT_DOUBLE_EQ(stars[0].parallax, 379.2);
  EXPECT_DOUBLE_EQ(stars[0].vmagnitude, -1.44);
  EXPECT_DOUBLE_EQ(stars[0].colourindex, 0.01);
}

TEST(Numbers, LocaleFreeParsing) {
  double d = 0;
  long long n = 0;
  EXPECT_TRUE(parsedouble(" -1.25 ", d));
  EXPECT_EQ(d, -1.25);
  EXPECT_TRUE(parsedouble("+3e2", d));
  EXPECT_EQ(d, 300);
  // A decimal comma is refused whole, not read as 1, and "nan" is refused although the C library's
  // own parser takes it.
  EXPECT_FALSE(parsedouble("1,5", d));
  EXPECT_FALSE(parsedouble("", d));
  EXPECT_FALSE(parsedouble("nan", d));
  // Leading zeros do not make the number octal, which would give 34.
  EXPECT_TRUE(parseint("0042", n));
  EXPECT_EQ(n, 42);
  EXPECT_FALSE(parseint("4.2", n));
}

// ---- Deep-sky stream -------------------------------------------------------------------------------------

void bu32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
void bf64(std::vector<std::uint8_t>& b, double v) {
  const std::uint64_t u = std::bit_cast<std::uint64_t>(v);
  bu32(b, static_cast<std::uint32_t>(u >> 32));
  bu32(b, static_cast<std::uint32_t>(u));
}
// The length in front counts bytes, not characters: "3.16" is preceded by 8. Each UTF-16 unit
// follows high byte first.
void btext(std::vector<std::uint8_t>& b, const std::u16string& s) {
  bu32(b, static_cast<std::uint32_t>(2 * s.size()));
  for (char16_t c : s) b.push_back(static_cast<std::uint8_t>(c >> 8)), b.push_back(static_cast<std::uint8_t>(c));
}

TEST(DeepSkyStream, OneRecord) {
  std::vector<std::uint8_t> b;
  btext(b, u"3.16");
  btext(b, u"standard");
  bu32(b, 7);
  bf64(b, 0.1865);  // RA
  bf64(b, 0.7202);  // Dec
  bf64(b, 4.36);
  bf64(b, 3.40);
  bu32(b, 0);
  btext(b, u"SA(s)b");
  bf64(b, 3.15);
  bf64(b, 1.03);
  bu32(b, 35);
  for (int i = 0; i < 4; ++i) bf64(b, 99);
  bf64(b, 778);
  bf64(b, 17);
  // The non-zero numbers stand at places 0, 2, 12 and 13, so a reader that is off by one place
  // puts them in the wrong catalogue or finds 0.
  const std::uint32_t numbers[14] = {224, 0, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2557, 454};
  for (std::uint32_t n : numbers) bu32(b, n);
  btext(b, u"");
  bu32(b, 0);
  bu32(b, 0);
  for (const char16_t* s : {u"", u"", u"", u"S1", u"", u"", u"12a"}) btext(b, s);
  for (int i = 0; i < 5; ++i) bu32(b, 0);
  std::vector<Tcatalogueobject> out;
  std::string error;
  ASSERT_EQ(decodedeepskycatalogue(b, out, error), 0) << error;
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].id, 7u);
  EXPECT_EQ(out[0].morphology, "SA(s)b");
  EXPECT_EQ(out[0].positionangle, 35);
  EXPECT_EQ(out[0].distance, 778);
  EXPECT_EQ(out[0].ngc, 224u);
  EXPECT_EQ(out[0].messier, 31u);
  EXPECT_EQ(out[0].pgc, 2557u);
  EXPECT_EQ(out[0].ugc, 454u);
  EXPECT_EQ(out[0].aco, "S1");
  EXPECT_EQ(out[0].vdbh, "12a");
  EXPECT_EQ(decodedeepskycatalogue(std::vector<std::uint8_t>(b.begin(), b.end() - 1), out, error), -1);  // cut short
}

// ---- Builder pieces --------------------------------------------------------------------------------------

TEST(Builder, SpectralCodes) {
  // A code is ten times the class plus the subclass, with O, B, A, F, G, K, M as 0 to 6: M1 is 61.
  // A class without a digit gives 110 plus the class, so K is 115. Half subclasses are cut (B9.5
  // is 19), the first type of a range or pair counts, and -1 means that no class was found.
  const struct {
    const char* text;
    int code;
  } cases[] = {
      {"A1V+DA", 21},      {"M1-M2Ia-Iab", 61}, {"F7Ib-F8Ib", 37}, {"G2V", 42},   {"kA2hA5mA7V", 22},
      {"gK0", 50},         {"sdB5", 15},        {"B9.5V", 19},     {"K", 115},    {"Am", 112},
      {"DA2", 22},         {"WC7", 107},        {"C5,4", 85},      {"C-R2", 72},  {"S3,5e", 93},
      {"", -1},            {"?", -1},           {"pec", -1},       {"O9.5I", 9},  {"M", 116},
  };
  for (const auto& c : cases) EXPECT_EQ(spectralcode(c.text), c.code) << c.text;
}

TEST(Builder, StarDesignations) {
  // The same d serves every call, so a component left over from "ψ1 Dra A" would show up in the "c
  // Cyg" check.
  Tstardesignation d;
  ASSERT_TRUE(parsestardesignation("α1 Cen", d));
  EXPECT_FALSE(d.isflamsteed);
  EXPECT_EQ(d.bayer, (Tbayerfield{18, 0, 1, 0}));
  ASSERT_TRUE(parsestardesignation("ψ1 Dra A", d));
  EXPECT_EQ(d.bayer, (Tbayerfield{33, 22, 1, 'A'}));
  ASSERT_TRUE(parsestardesignation("ω Cen", d));
  EXPECT_EQ(d.bayer.letter, 23);
  ASSERT_TRUE(parsestardesignation("c Cyg", d));
  // Greek letters are numbered from 0 to 23; the high bit marks a Latin letter, so the two kinds
  // cannot collide.
  EXPECT_EQ(d.bayer, (Tbayerfield{30, 0x80 | 'c', 0, 0}));
  ASSERT_TRUE(parsestardesignation("61 cyg B", d));
  EXPECT_TRUE(d.isflamsteed);
  EXPECT_EQ(d.flamsteed, (Tflamsteedfield{30, 61, 0, 'B'}));
  // These fail for different reasons: a unit that is no constellation, numbers out of range, a
  // missing constellation, and trailing or inserted text that does not fit.
  for (const char* bad : {"37 Ly", "0 Cyg", "300 Cyg", "α", "α Cen x", "3 Col 1", "αx Cen"})
    EXPECT_FALSE(parsestardesignation(bad, d)) << bad;
  EXPECT_EQ(constellationindex("And"), 0);
  EXPECT_EQ(constellationindex("UMI"), 83);
  EXPECT_EQ(constellationindex("Vul"), 87);
  EXPECT_EQ(constellationindex("Xyz"), -1);
}

TEST(Builder, DiscovererSigns) {
  EXPECT_EQ(discovererdesignation("Σ 93"), "STF 93");
  EXPECT_EQ(discovererdesignation("ΟΣ 547"), "STT 547");
  EXPECT_EQ(discovererdesignation("ΟΣΣ 12"), "STTA 12");
  EXPECT_EQ(discovererdesignation("Σ I 1"), "STFA 1");
  EXPECT_EQ(discovererdesignation("Σ II 9"), "STFB 9");
  EXPECT_EQ(discovererdesignation("β 1411"), "BU 1411");
  EXPECT_EQ(discovererdesignation("β pm 2"), "BUP 2");
  EXPECT_EQ(discovererdesignation("HDS 1"), "HDS 1");
  // A Greek sign inside an unknown prefix gives an empty text, while a plain Latin designation
  // passes through unchanged.
  EXPECT_EQ(discovererdesignation("Lβ 4"), "");
}

TEST(Builder, GalaxyMorphology) {
  const struct {
    const char* morphology;
    const char* classification;
    std::uint8_t peculiarity, luminosity;
  } cases[] = {
      {"SA(s)b", "Sb", 0, 0},
      {"SB(r)c", "SBc", galaxy_barred | galaxy_ring, 0},
      {"SAB(rs)cd", "SXcd", galaxy_barred | galaxy_ring, 0},
      {"(R)SB(r)0+", "SB0", galaxy_barred | galaxy_ring, 0},
      {"E3", "E3", 0, 0},
      {"S0-a", "S0a", 0, 0},
      {"Sc I-II", "Sc", 0, 2},
      {"IB(s)m", "Im", galaxy_barred, 0},
      {"cE2", "E2", galaxy_compact, 0},
      {"3", "Sb", 0, 0},      // de Vaucouleurs stage T = 3
      {"-5", "E", 0, 0},
      {"SA(s)bc pec", "Sbc", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.morphology);
    Tgalaxyinfo g;
    ASSERT_TRUE(galaxyinfofor(c.morphology, 99, 0, 0, g));
    // A class such as "SXcd" fills all four characters and leaves no room for a terminating zero,
    // so the length has to be bounded.
    EXPECT_EQ(std::string(g.classification.data(), strnlen(g.classification.data(), 4)), c.classification);
    EXPECT_EQ(g.peculiarity, c.peculiarity);
    EXPECT_EQ(g.luminosityclass, c.luminosity);
    // Magnitude 99 stands for unknown and the axes are 0, so no brightness can be worked out and
    // the field stays 0.
    EXPECT_EQ(g.surfacebrightness, 0);
  }
  // Surface brightness: B 10 over an ellipse of 2' x 1' (area pi/4 * 120 * 60 arcsec^2).
  Tgalaxyinfo g;
  ASSERT_TRUE(galaxyinfofor("", 10, 2, 1, g));
  // The area is about 5655 square arcseconds, so the result is 10 + 9.38 = 19.38, stored in
  // hundredths as 1938.
  EXPECT_EQ(g.surfacebrightness, std::lround((10 + 2.5 * std::log10(kPi / 4 * 120 * 60)) * 100));
  // With neither a morphology nor a known magnitude there is nothing to record, even though the
  // axes are given.
  EXPECT_FALSE(galaxyinfofor("", 99, 2, 1, g));
}

}  // namespace
