// USNO-A star fields over a synthetic two-zone catalogue written in the test (zones 11 and 12, either side
// of the equator), with a view that spans 0h.
#include "sky/usno.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "skytestsupport.h"

namespace {

namespace fs = std::filesystem;

constexpr double kDeg = 3.14159265358979323846 / 180;

TEST(UsnoRecords, MagnitudeWords) {
  struct Case {
    std::int32_t word;
    int magnitude;
    bool blue;
  };
  const Case cases[] = {
      {123000, 1230, true},    {150160, 1600, false}, {0, 2599, false},       {250250, 2599, false},
      {-155165, 1650, false},  {1234567890, 2599, false}, {249001, 10, false}, {249000, 2490, true},
      {1000249, 2490, false},  {7000000, 2599, false},
  };
  for (const Case& c : cases) {
    std::int16_t magnitude = 0;
    std::uint32_t mask = 0;
    usnomagnitude(c.word, magnitude, mask);
    EXPECT_EQ(magnitude, c.magnitude) << c.word;
    EXPECT_EQ(mask, c.blue ? (1u << star_bluemagnitude) : 0u) << c.word;
  }
}

TEST(UsnoRecords, RightAscensionModuloTwoPi) {
  struct Case {
    double ra, lo, hi;
    bool covered;
  };
  const double tau = 2 * 3.14159265358979323846;
  const Case cases[] = {
      {0.01, tau - 0.1, tau + 0.1, true}, {tau - 0.05, tau - 0.1, tau + 0.1, true}, {0.2, tau - 0.1, tau + 0.1, false},
      {0.5, -0.1, 0.1, false},            {tau - 0.05, -0.1, 0.1, true},             {1.0, 0.5, 1.5, true},
      {3.0, 0.5, 1.5, false},             {3.0, -1, 9, true},
      {1.0, 2, 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(usnoracovered(c.ra, c.lo, c.hi), c.covered) << c.ra << " " << c.lo << " " << c.hi;
}

TEST(UsnoRecords, DiscTables) {
  selectusnodiscs(3);
  for (int z = 0; z < usnozonecount; ++z) EXPECT_EQ(usnofield.discs[z], 1);
  selectusnodiscs(1);
  EXPECT_EQ(usnofield.discs[2], 6);
  EXPECT_EQ(usnofield.discs[11], 10);
  selectusnodiscs(2);
  EXPECT_EQ(usnofield.discs[2], 9);
  EXPECT_EQ(usnofield.discs[15], 11);
  EXPECT_EQ(usnozonename(0), "zone0000");
  EXPECT_EQ(usnozonename(23), "zone1725");
  EXPECT_EQ(usnozonename(12), "zone0900");
}

struct Tusnostar {
  double ra, dec;  // degrees
  int red;         // red magnitude x 10: the star's tag
};

class UsnoFields : public skytest::SkyFolders {
 protected:
  void SetUp() override {
    skytest::SkyFolders::SetUp();
    usnofield.reset();
    use_usno_stars = 1;
    folder = root / "usno";
    fs::create_directories(folder);
    usnofield.folder = folder.string();
    // Zone 11 (-7.5..0 degrees) and zone 12 (0..7.5 degrees).
    writezone(11, {{359.9, -0.5, 101}, {0.1, -0.5, 102}, {10, -0.5, 103}, {180, -0.5, 104}, {359.0, -7, 105}});
    writezone(12, {{359.9, 0.5, 111}, {0.2, 1.2, 112}, {3.0, 0.5, 113}, {359.9, 5, 114}, {0.0, 0.0, 115}});
  }
  void TearDown() override {
    usnofield.reset();
    use_usno_stars = 0;
    skytest::SkyFolders::TearDown();
  }

  // The zone's two files: records sorted by right ascension, one index line per 3.75-degree slice.
  void writezone(int zone, std::vector<Tusnostar> stars, long long extracount = 0) {
    std::sort(stars.begin(), stars.end(), [](const Tusnostar& a, const Tusnostar& b) { return a.ra < b.ra; });
    std::vector<std::uint8_t> cat;
    std::string acc;
    std::size_t next = 0;
    for (int slice = 0; slice < usnoslicecount; ++slice) {
      const std::size_t first = next;
      while (next < stars.size() && stars[next].ra < (slice + 1) * 3.75) ++next;
      char line[64];
      const long long count = static_cast<long long>(next - first) + (slice == usnoslicecount - 1 ? extracount : 0);
      std::snprintf(line, sizeof line, "%6.2f %10zu %10lld\r\n", slice * 3.75, first + 1, count);
      ASSERT_EQ(std::string(line).size(), 30u);
      acc += line;
    }
    for (const Tusnostar& s : stars) {
      const std::uint32_t words[3] = {static_cast<std::uint32_t>(std::lround(s.ra * 360000)),
                                      static_cast<std::uint32_t>(std::lround((s.dec + 90) * 360000)),
                                      static_cast<std::uint32_t>(200000 + s.red)};
      for (std::uint32_t w : words)
        for (int shift = 24; shift >= 0; shift -= 8) cat.push_back(static_cast<std::uint8_t>(w >> shift));
    }
    skytest::writebytes(folder / (usnozonename(zone) + ".acc"), std::vector<std::uint8_t>(acc.begin(), acc.end()));
    skytest::writebytes(folder / (usnozonename(zone) + ".cat"), cat);
  }

  // A view of +-1 degree around 0h, +-1 degree of declination around `dec`.
  static void view(double ra, double dec, double half, Tradec corners[4]) {
    corners[0] = {(ra - half) * kDeg, (dec - half) * kDeg};
    corners[1] = {(ra + half) * kDeg, (dec - half) * kDeg};
    corners[2] = {(ra - half) * kDeg, (dec + half) * kDeg};
    corners[3] = {(ra + half) * kDeg, (dec + half) * kDeg};
  }

  // The red magnitudes (tags) of the stars held.
  static std::set<int> tags() {
    std::set<int> out;
    const std::span<const std::uint8_t> stars = usnostars();
    for (std::size_t at = 0; at + starheadsize <= stars.size(); at += starheadsize) {
      const std::uint8_t* r = stars.data() + at;
      EXPECT_EQ(loadu32le(r), 0u);
      out.insert(loadi16le(r + 16) / 10);
    }
    return out;
  }

  fs::path folder;
};

TEST_F(UsnoFields, ViewAcrossZeroHoursKeepsBothSides) {
  Tradec corners[4];
  view(360, 0, 1, corners);  // right ascensions 359 and 361 (= 1) degrees
  ASSERT_EQ(loadusnofield(corners), 0);
  EXPECT_EQ(tags(), (std::set<int>{101, 102, 111, 112, 115}));
  // Bounds: the extent with 0.3 of it on each side.
  EXPECT_NEAR(usnofield.decLo, -1.6 * kDeg, 1e-12);
  EXPECT_NEAR(usnofield.decHi, 1.6 * kDeg, 1e-12);
  EXPECT_NEAR(usnofield.raHi - usnofield.raLo, 3.2 * kDeg, 1e-12);
  // Directions: the polar form times usnodistance, y towards the pole.
  const std::span<const std::uint8_t> stars = usnostars();
  for (std::size_t at = 0; at < stars.size(); at += starheadsize) {
    const std::uint8_t* r = stars.data() + at;
    if (loadi16le(r + 16) != 1150) continue;  // the star at 0h, 0 degrees
    EXPECT_NEAR(loadf32le(r + 4) / usnodistance, 1.0, 1e-6);
    EXPECT_NEAR(loadf32le(r + 8) / usnodistance, 0.0, 1e-6);
    EXPECT_NEAR(loadf32le(r + 12) / usnodistance, 0.0, 1e-6);
  }
}

TEST_F(UsnoFields, ViewInsideTheFieldLoadsNothing) {
  Tradec corners[4];
  view(1.75, 0.2, 1, corners);  // bounds 0.15 .. 3.35 degrees, -1.4 .. 1.8 degrees
  ASSERT_EQ(loadusnofield(corners), 0);
  const std::int64_t read = usnofield.recordsread;
  const std::set<int> first = tags();
  EXPECT_EQ(first, (std::set<int>{112, 113}));
  view(1.75, 0.2, 0.5, corners);
  ASSERT_EQ(loadusnofield(corners), 0);
  EXPECT_EQ(usnofield.recordsread, read);
  EXPECT_EQ(tags(), first);
  // Leaving the field loads again.
  view(180, -1, 1, corners);
  ASSERT_EQ(loadusnofield(corners), 0);
  EXPECT_EQ(tags(), (std::set<int>{104}));
}

// The north celestial pole in the middle of a narrow view: the corners lie at 89.5 degrees and every right
// ascension; the field reaches the pole and takes the stars round it.
TEST_F(UsnoFields, ViewRoundThePoleTakesTheCap) {
  writezone(23, {{10, 89.9, 121}, {200, 89.8, 122}, {100, 89.0, 123}, {300, 85.0, 124}});
  Tradec corners[4] = {{45 * kDeg, 89.5 * kDeg}, {135 * kDeg, 89.5 * kDeg}, {315 * kDeg, 89.5 * kDeg},
                       {225 * kDeg, 89.5 * kDeg}};
  ASSERT_EQ(loadusnofield(corners), 0);
  EXPECT_EQ(tags(), (std::set<int>{121, 122}));
  EXPECT_GE(usnofield.decHi, 90 * kDeg);
  EXPECT_GE(usnofield.raHi - usnofield.raLo, 360 * kDeg);
  // The same near the south pole (zone 0).
  writezone(0, {{10, -89.9, 131}, {200, -89.8, 132}});
  for (Tradec& c : corners) c.dec = -c.dec;
  ASSERT_EQ(loadusnofield(corners), 0);
  EXPECT_EQ(tags(), (std::set<int>{131, 132}));
  EXPECT_LE(usnofield.decLo, -90 * kDeg);
}

// Corners 224 degrees of right ascension apart: with the margins the field spans 358.4 degrees, and both of
// its ends fall in the slice 187.5..191.25 degrees. Every slice is read, not that one alone.
TEST_F(UsnoFields, RangeJustUnderADayReadsEverySlice) {
  Tradec corners[4] = {{10 * kDeg, 0}, {122 * kDeg, 0}, {258 * kDeg, 2 * kDeg}, {10 * kDeg, 2 * kDeg}};
  ASSERT_EQ(loadusnofield(corners), 0);
  EXPECT_NEAR(usnofield.raHi - usnofield.raLo, 358.4 * kDeg, 1e-9);
  EXPECT_EQ(tags(), (std::set<int>{101, 102, 103, 104, 111, 112, 113, 115}));
}

TEST_F(UsnoFields, IndexCountsBeyondTheFileAreClamped) {
  writezone(12, {{359.9, 0.5, 111}, {0.2, 1.2, 112}}, 1000000);
  Tradec corners[4];
  view(360, 0, 1, corners);
  ASSERT_EQ(loadusnofield(corners), 0);
  EXPECT_EQ(tags(), (std::set<int>{101, 102, 111, 112}));
}

TEST_F(UsnoFields, AMissingZoneStopsTheLoadWithItsDiscAndTurnsTheOptionOff) {
  fs::remove(folder / "zone0825.acc");
  fs::remove(folder / "zone0900.acc");
  Tradec corners[4];
  view(360, 0, 1, corners);
  EXPECT_EQ(loadusnofield(corners), usno_discneeded);
  // USNO-A2.0: zone 12 on disc 9 is needed before zone 11 on disc 10.
  EXPECT_EQ(usnofield.neededdisc, 9);
  EXPECT_EQ(usnofield.neededpath, folder.string() + "/zone0900.acc");
  EXPECT_EQ(use_usno_stars, 0);
  EXPECT_EQ(usnofield.raLo, -1);
  EXPECT_EQ(usnofield.decHi, -1);
  // The view is not covered: the next load (after the disc is there) reads it.
  EXPECT_FALSE(usnofieldcovers(corners));
}

TEST_F(UsnoFields, StoppingTheProgressAbortsTheLoad) {
  fs::create_directories(root / "disc");
  fs::rename(folder / "zone0825.acc", root / "disc" / "zone0825.acc");
  fs::rename(folder / "zone0825.cat", root / "disc" / "zone0825.cat");
  cdfolders = {(root / "disc").string() + "/"};
  cdsearch = 1;
  std::vector<int> told;
  Tradec corners[4];
  view(360, 0, 1, corners);
  EXPECT_EQ(loadusnofield(corners, [&](int percent) {
              told.push_back(percent);
              return false;
            }),
            usno_stopped);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(use_usno_stars, 0);
  EXPECT_FALSE(usnofieldcovers(corners));
  // The zone found on the disc is read when the progress goes on; the gauge only rises, within 0..100.
  use_usno_stars = 1;
  told.clear();
  ASSERT_EQ(loadusnofield(corners, [&](int percent) {
              told.push_back(percent);
              return true;
            }),
            usno_ok);
  EXPECT_EQ(tags(), (std::set<int>{101, 102, 111, 112, 115}));
  ASSERT_FALSE(told.empty());
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_GE(told.front(), 0);
  EXPECT_LE(told.back(), 100);
  EXPECT_TRUE(usnofieldcovers(corners));
}

}  // namespace
