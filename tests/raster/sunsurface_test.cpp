// The synthetic Sun: gradient noise, the spot sequence's peaks and phases, the butterfly diagram, and the map
// (groups only in active bands and at their latitudes, values from the spot images, the same map for the same
// date, a clean photosphere without data or date, more groups at the cycle's maximum than at its minimum).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "raster/sunsurface.h"
#include "raster/texture.h"
#include "tests/raster/raster_test_util.h"

namespace fs = std::filesystem;

namespace {

constexpr int mapwidth = 2048, mapheight = 1024;
constexpr double cycledays = 4017.75;

// An 8-bit grey TGA (type 3, rows top-down) of width x height whose pixel (x, y) is value(x, y).
std::string greytga(int width, int height, const std::function<std::uint8_t(int, int)>& value) {
  std::string s(18, '\0');
  s[2] = 3;
  s[12] = static_cast<char>(width & 0xFF);
  s[13] = static_cast<char>(width >> 8);
  s[14] = static_cast<char>(height & 0xFF);
  s[15] = static_cast<char>(height >> 8);
  s[16] = 8;
  s[17] = 0x20;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) s += static_cast<char>(value(x, y));
  return s;
}

// A spot image: `inside` within a radius of 30 of the centre of a 64 x 64 square, white elsewhere.
std::string spotimage(std::uint8_t inside) {
  return greytga(64, 64, [inside](int x, int y) {
    return std::hypot(x + 0.5 - 32, y + 0.5 - 32) < 30 ? inside : std::uint8_t{255};
  });
}

bool datafolderhasspots() {
  const fs::path d = fs::path(QUILMAR_BIN_DIR) / "dati";
  return fs::exists(d / "butterfly.tga") && fs::exists(d / "umbra.tga") && fs::exists(d / "penumbra.tga");
}

class SunSurface : public rastertest::FileFolders {
 protected:
  SunSurface() : FileFolders("sunsurface") {}
  void SetUp() override {
    FileFolders::SetUp();
    freesunsurface();
  }
  void TearDown() override {
    freetexture(map);
    freesunsurface();
    FileFolders::TearDown();
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(root / "prog" / "dati" / name, std::ios::binary) << bytes;
  }
  void copyfromdata(const char* name) {
    fs::copy_file(fs::path(QUILMAR_BIN_DIR) / "dati" / name, root / "prog" / "dati" / name);
  }
  // The synthetic spot images: penumbra 128, umbra 20.
  void syntheticspots() {
    write("penumbra.tga", spotimage(128));
    write("umbra.tga", spotimage(20));
  }
  void make(double jd) {
    ASSERT_EQ(makesuntexture(map, jd), 0);
    ASSERT_NE(map.pixels, nullptr);
    ASSERT_EQ(map.width, static_cast<std::uint32_t>(mapwidth));
    ASSERT_EQ(map.height, static_cast<std::uint32_t>(mapheight));
    ASSERT_EQ(map.log2pitch & 0xFFFF, 11u);
  }
  std::uint8_t at(int x, int y) const { return map.pixels[static_cast<std::size_t>(y) * mapwidth + x]; }
  std::vector<std::uint8_t> bytes() const {
    return std::vector<std::uint8_t>(map.pixels, map.pixels + static_cast<std::size_t>(mapwidth) * mapheight);
  }
  long darkpixels() const {
    long n = 0;
    for (int y = 0; y < mapheight; ++y)
      for (int x = 0; x < mapwidth; ++x) n += at(x, y) < 255;
    return n;
  }
  // Whether band h carries a group on the date (the rule the map applies).
  static bool bandhasgroup(double jd, int h) {
    const double cycles = jd / cycledays;
    return sunspotpeak((60.0 * h + cycles) * 210.17757, 1 - butterflyactivity(cycles, h)) > 0;
  }
  Ttexture map;
};

// ---- Noise -------------------------------------------------------------------------------------------------------

TEST(SunNoise, ZeroAtLatticePoints) {
  for (int x : {0, 1, 7, 255, 256, -3})
    for (int y : {0, 2, 100, -1})
      for (int z : {0, 1, 9}) {
        EXPECT_EQ(perlinnoise(x, y, z), 0.0) << x << " " << y << " " << z;
        EXPECT_EQ(perlinnoiseint(256 * x, 256 * y, 256 * z), 0) << x << " " << y << " " << z;
      }
}

TEST(SunNoise, ReferenceValues) {
  // Ken Perlin's improved noise (reference permutation and gradients) with the cubic fade 3t^2 - 2t^3,
  // evaluated by an independent Python transcription of the published reference code.
  struct Case {
    double x, y, z, value;
  } cases[] = {{0.5, 0.5, 0.5, -0.25},
               {1.25, 2.75, 0.0, 0.112060546875},
               {-0.3, 7.6, 2.2, 0.12788321280000012},
               {100.1, -3.7, 0.9, 0.051578419199994285}};
  for (const Case& c : cases) EXPECT_NEAR(perlinnoise(c.x, c.y, c.z), c.value, 1e-12) << c.x << " " << c.y;
  // Far from the origin the lattice repeats every 256 cells.
  EXPECT_NEAR(perlinnoise(0.5 + 256 * 4096.0, 0.5, 0.5), -0.25, 1e-9);
  EXPECT_EQ(perlinnoise(std::nan(""), 0.5, 0.5), 0.0);
}

TEST(SunNoise, IntegerFormAgreesWithTheFloatingForm) {
  // Coordinates and result in 1/256 units; the integer fade and interpolations truncate, a few units at most.
  int worst = 0;
  for (int x = -300; x <= 900; x += 37)
    for (int y = -200; y <= 700; y += 29)
      for (int z : {0, 256, 100, 611}) {
        const double exact = 256 * perlinnoise(x / 256.0, y / 256.0, z / 256.0);
        worst = std::max(worst, static_cast<int>(std::ceil(std::fabs(perlinnoiseint(x, y, z) - exact))));
      }
  EXPECT_LE(worst, 4);
}

// ---- The spot sequence and the butterfly -------------------------------------------------------------------------

// The spot sequence is the documented shuffle of 0..32767 by the generator s = 22695477 s + 1 (bits 16..30) from
// state 1; an independent Python transcription gives T[1000..1003] = 1405, 18092, 7722, 5387 (a peak at 1001),
// T[1013..1015] with a peak of 32293 at 1014, and T[-4..-2] = 1090, 10982, 130 (a peak at -3, read modulo 65536).
TEST_F(SunSurface, PhaseRunsAcrossTheTwoCellsOfAPeak) {
  struct Case {
    double position, phase;
  } cases[] = {{1000.0, 0.0}, {1000.5, 0.25}, {1001.0, 0.5}, {1001.5, 0.75}, {1001.999, 0.9995},
               {1002.5, 0.0}, {-3.5, 0.25},   {-2.5, 0.75}};
  for (const Case& c : cases) EXPECT_NEAR(sunspotphase(c.position), c.phase, 1e-12) << c.position;
}

TEST_F(SunSurface, PeakIsTheHeightAboveTheThresholdInTenths) {
  const double t1001 = 18092 / 32767.0, t1014 = 32293 / 32767.0, tminus3 = 10982 / 32767.0;
  struct Case {
    double position, threshold, strength;
  } cases[] = {{1001.3, 0.5, (t1001 - 0.5) / 0.1}, {1000.7, 0.5, (t1001 - 0.5) / 0.1},
               {1001.3, 0.6, 0.0},                  {1002.5, 0.0, 0.0},
               {1014.2, 0.9, (t1014 - 0.9) / 0.1},  {1013.9, 0.95, (t1014 - 0.95) / 0.1},
               {-2.5, 0.2, (tminus3 - 0.2) / 0.1},  {1014.2, 1.0, 0.0}};
  for (const Case& c : cases) EXPECT_NEAR(sunspotpeak(c.position, c.threshold), c.strength, 1e-12) << c.position;
  // No peak exceeds 1: a threshold of 1 (a band without activity) never gives a group.
  for (int k = 0; k < 5000; ++k) EXPECT_EQ(sunspotpeak(k * 13.37, 1.0), 0.0);
  // Positions too large to hold a cell index carry nothing.
  EXPECT_EQ(sunspotpeak(1e300, 0.0), 0.0);
  EXPECT_EQ(sunspotphase(-1e300), 0.0);
}

TEST_F(SunSurface, ButterflyInterpolatesAlongThePhaseAndWraps) {
  // Value at (column c, row h) = c + h.
  write("butterfly.tga", greytga(128, 128, [](int c, int h) { return static_cast<std::uint8_t>(c + h); }));
  struct Case {
    double cycles;
    int band;
    double activity;
  } cases[] = {{3 + 10.25 / 128, 40, (10.25 + 40) / 750},  // a quarter of the way from column 10 to 11
               {-0.5 / 128, 64, (63.5 + 64) / 750},        // half way from column 127 to column 0
               {0.0, 16, 16.0 / 750},
               {-2.0 + 100.0 / 128, 112, (100.0 + 112) / 750}};
  for (const Case& c : cases) EXPECT_NEAR(butterflyactivity(c.cycles, c.band), c.activity, 1e-12) << c.cycles;
  EXPECT_EQ(butterflyactivity(0.5, -1), 0.0);
  EXPECT_EQ(butterflyactivity(0.5, 128), 0.0);
}

// ---- The map ---------------------------------------------------------------------------------------------------------

TEST_F(SunSurface, GroupsOnlyInTheActiveBandAtItsPlace) {
  // One active band (activity 0.34 at every phase): its groups lie within the work square (160 rows, 224
  // columns) about the band's row 8h and its longitude 0.118 h turns, drifting at most some 38 days at the
  // latitude's rate relative to the reference rate (1.4230704 cos lat + 13.111764 - 14.1844 degrees a day), and
  // the map holds only the two spot values and the photosphere.
  struct Case {
    int band;
    int mincolumn, maxcolumn;  // of the group's centre
  } cases[] = {
      // Band 40 (latitude 33.75): 0.118 x 40 = 4.72 turns, column 1474; drifting back up to 24 columns.
      {40, 1450, 1475},
      // Band 25 (latitude 54.84): 2.95 turns, column 1945; drifting forward up to 56 columns: its groups cross
      // the right edge of the map and go on at the left.
      {25, 1945, 2001},
  };
  syntheticspots();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.band);
    freesunsurface();
    write("butterfly.tga",
          greytga(128, 128, [&](int, int h) { return static_cast<std::uint8_t>(h == c.band ? 255 : 0); }));
    int withgroup = 0, drawn = 0, wrapped = 0;
    for (int k = 0; k < 40; ++k) {
      SCOPED_TRACE(k);
      const double jd = 2451545.0 + 19.1 * k;
      make(jd);
      std::array<bool, 256> seen{};
      int top = mapheight, bottom = -1;
      bool left = false, right = false;
      for (int y = 0; y < mapheight; ++y)
        for (int x = 0; x < mapwidth; ++x) {
          seen[at(x, y)] = true;
          if (at(x, y) == 255) continue;
          top = std::min(top, y);
          bottom = std::max(bottom, y);
          left = left || x < 100;
          right = right || x >= mapwidth - 100;
          // Inside the columns the group's work square can cover (modulo the map's width).
          const int from = c.mincolumn - 112, span = c.maxcolumn + 111 - from;
          EXPECT_LE(((x - from) % mapwidth + mapwidth) % mapwidth, span) << x;
        }
      for (int v = 0; v < 256; ++v)
        if (seen[static_cast<std::size_t>(v)]) {
          EXPECT_TRUE(v == 20 || v == 128 || v == 255) << v;
        }
      const bool group = bandhasgroup(jd, c.band);
      withgroup += group;
      if (!group) {
        EXPECT_EQ(bottom, -1);
      }
      if (bottom >= 0) {
        ++drawn;
        EXPECT_GE(top, 8 * c.band - 80);
        EXPECT_LE(bottom, 8 * c.band + 79);
        wrapped += left && right;
      }
    }
    // Some dates carry a group and some do not, and most groups have spots large enough to show.
    EXPECT_GT(withgroup, 5);
    EXPECT_LT(withgroup, 35);
    EXPECT_GE(drawn, withgroup / 2);
    if (c.band == 25) {
      EXPECT_GT(wrapped, 0);
    }
  }
}

TEST_F(SunSurface, ABandWithoutActivityNeverCarriesAGroup) {
  write("butterfly.tga", greytga(128, 128, [](int, int) { return std::uint8_t{0}; }));
  syntheticspots();
  for (int k = 0; k < 12; ++k) {
    make(2451545.0 + 333.3 * k);
    EXPECT_EQ(darkpixels(), 0) << k;
  }
}

TEST_F(SunSurface, SameDateSameMapAlsoAfterFreeing) {
  if (!datafolderhasspots()) GTEST_SKIP() << "no spot images in " << QUILMAR_BIN_DIR << "/dati";
  for (const char* n : {"butterfly.tga", "umbra.tga", "penumbra.tga"}) copyfromdata(n);
  const double jd = 2460828.0;  // 2025-06-01 12:00, near the cycle's maximum
  make(jd);
  const std::vector<std::uint8_t> first = bytes();
  EXPECT_GT(darkpixels(), 0);
  make(jd + 40);  // another date reuses the record and changes it
  EXPECT_NE(bytes(), first);
  make(jd);
  EXPECT_EQ(bytes(), first);
  freesunsurface();
  freetexture(map);
  make(jd);
  EXPECT_EQ(bytes(), first);
}

TEST_F(SunSurface, NoDateOrNoDataGivesTheCleanPhotosphere) {
  // Without any image: no groups, no failure.
  make(2460828.0);
  EXPECT_EQ(darkpixels(), 0);
  // A butterfly without spot images: groups are chosen but nothing is drawn.
  freesunsurface();
  write("butterfly.tga", greytga(128, 128, [](int, int) { return std::uint8_t{255}; }));
  make(2460828.0);
  EXPECT_EQ(darkpixels(), 0);
  // With everything, a date that is not a number, or infinite, or far beyond any calendar.
  freesunsurface();
  syntheticspots();
  make(2460828.0);
  EXPECT_GT(darkpixels(), 0);
  for (double jd : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300}) {
    make(jd);
    EXPECT_EQ(darkpixels(), 0) << jd;
  }
}

TEST_F(SunSurface, MoreGroupsAtMaximumAndTheyDriftTowardTheEquator) {
  if (!datafolderhasspots()) GTEST_SKIP() << "no spot images in " << QUILMAR_BIN_DIR << "/dati";
  for (const char* n : {"butterfly.tga", "umbra.tga", "penumbra.tga"}) copyfromdata(n);
  // Cycle phase 0 (jd a multiple of the cycle length) is the minimum; phases about 0.4 the maximum.
  const double base = 612 * cycledays;  // 2020-03
  const auto survey = [&](double phase0, double phase1, int dates, int& withspots, double& latitude) {
    withspots = 0;
    double sum = 0, n = 0;
    for (int k = 0; k < dates; ++k) {
      make(base + cycledays * (phase0 + (phase1 - phase0) * k / (dates - 1)));
      bool any = false;
      for (int y = 0; y < mapheight; ++y)
        for (int x = 0; x < mapwidth; x += 2)
          if (at(x, y) < 255) {
            any = true;
            sum += std::fabs(y + 0.5 - mapheight / 2.0) * 180.0 / mapheight;
            ++n;
          }
      withspots += any;
    }
    latitude = n > 0 ? sum / n : 0;
  };
  int rising, maximum, declining, minimum;
  double risinglatitude, maximumlatitude, declininglatitude, minimumlatitude;
  survey(0.12, 0.22, 8, rising, risinglatitude);
  survey(0.33, 0.45, 8, maximum, maximumlatitude);
  survey(0.68, 0.78, 8, declining, declininglatitude);
  survey(0.99, 1.03, 8, minimum, minimumlatitude);
  EXPECT_EQ(maximum, 8);
  EXPECT_LE(minimum, 2);
  // Sporer's law: early groups at high latitudes, late ones near the equator.
  EXPECT_GT(rising, 0);
  EXPECT_GT(declining, 0);
  EXPECT_GT(risinglatitude, 18);
  EXPECT_LT(declininglatitude, 16);
  EXPECT_GT(risinglatitude, maximumlatitude);
  EXPECT_GT(maximumlatitude, declininglatitude);
}

}  // namespace
