// The readers of the constellation sources and the label points, on small files made here.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "core/base/frames.h"
#include "core/base/vecmath.h"
#include "datagen/skydata/constellations.h"
#include "tests/core/testsupport.h"

namespace {

namespace fs = std::filesystem;
constexpr double kDegree = std::numbers::pi / 180;

class ConstellationSources : public ::testing::Test {
 protected:
  void SetUp() override { root = coretest::freshfolder("datagen-constellations"); }
  void TearDown() override { fs::remove_all(root); }
  // Gives each text a new file name, so several inputs can exist in one test. The temporary stream
  // is closed at the end of its statement, so the file is complete before a reader gets the path;
  // binary mode keeps the line ends as given.
  std::string write(const std::string& text) {
    const fs::path p = root / ("f" + std::to_string(++files));
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  fs::path root;
  int files = 0;
};

TEST_F(ConstellationSources, FiguresAreHipparcosPairsPerConstellation) {
  // The count after the abbreviation is in segments, so 2 means four star numbers, taken in pairs.
  // The Ori record shows that a line end inside a record is only a blank.
  std::vector<Tfiguresource> f;
  std::string error;
  ASSERT_EQ(readfigures(write("Cru 2 60718 61084 62434 59747\nOri 1\n 26727 26311\n"), f, error), 0) << error;
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].constellation, constellationindex("Cru"));
  ASSERT_EQ(f[0].segments.size(), 2u);
  EXPECT_EQ(f[0].segments[1][0], 62434);
  EXPECT_EQ(f[0].segments[1][1], 59747);
  EXPECT_EQ(f[1].constellation, constellationindex("Ori"));
  // The star list comes out in ascending order, not in the order of the figures.
  EXPECT_EQ(figurestars(f), (std::vector<std::int32_t>{26311, 26727, 59747, 60718, 61084, 62434}));
}

TEST_F(ConstellationSources, BrokenFigureFilesAreRefused) {
  const char* cases[] = {
      "",                     // no figure
      "Xyz 1 1 2",            // unknown constellation
      "Cru 3 60718 61084",    // a count the numbers do not fill
      "Cru 0",                // no segment
      "Cru 1 60718 0",        // not a Hipparcos number
      "Cru 1 60718 abc",      // not a number
      "Cru 1 60718 1000000",  // beyond the catalogue
  };
  for (const char* text : cases) {
    // Fresh for each case, so that a message left by an earlier failure cannot satisfy the check.
    std::vector<Tfiguresource> f;
    std::string error;
    EXPECT_EQ(readfigures(write(text), f, error), -1) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  std::vector<Tfiguresource> f;
  std::string error;
  EXPECT_EQ(readfigures((root / "missing").string(), f, error), -1);
}

TEST_F(ConstellationSources, BoundaryRecordsWithTheirTwoSides) {
  std::vector<Tboundarysource> b;
  std::string error;
  // A record is a point count, that many pairs of hours and degrees, then the count of sides and
  // their names, here in capitals. The points come back in radians: 20.5 h is 307.5 degrees.
  ASSERT_EQ(readboundaries(write("3 20.5 2.0 20.5 1.0\n 20.5 0.0 2 AQL AQR\n2 18.0 -10 18.5 -10 2 SER2 OPH"), b, error), 0)
      << error;
  ASSERT_EQ(b.size(), 2u);
  ASSERT_EQ(b[0].points.size(), 3u);
  EXPECT_NEAR(b[0].points[0][0], 20.5 * 15 * kDegree, 1e-12);
  EXPECT_NEAR(b[0].points[1][1], 1.0 * kDegree, 1e-12);
  EXPECT_EQ(b[0].sides[0], constellationindex("Aql"));
  EXPECT_EQ(b[0].sides[1], constellationindex("Aqr"));
  EXPECT_EQ(b[1].sides[0], constellationindex("Ser"));  // both parts of Serpens are one constellation
  // In order: an empty file, a single point, a missing side, a right ascension of 25 h, a
  // declination of 95 degrees, three sides announced, and an unknown name.
  for (const char* text : {"", "1 20.5 2.0 2 AQL AQR", "2 20.5 2.0 20.5 1.0 2 AQL", "2 25 2 20 1 2 AQL AQR",
                           "2 20.5 95 20.5 1 2 AQL AQR", "2 20.5 2 20.5 1 3 AQL AQR", "2 20.5 2 20.5 1 2 AQL XYZ"}) {
    EXPECT_EQ(readboundaries(write(text), b, error), -1) << text;
  }
}

TEST_F(ConstellationSources, LabelsAreTheWesternSectionOnly) {
  std::vector<Tlabelsource> l;
  std::string error;
  const std::string text =
      "# comment\nC Western\n053500+000000Ori Orion\n182400-143000SCd Serpens Cauda\n\n"
      "C Chinese\n010000+100000And Other\n";
  ASSERT_EQ(readlabels(write(text), l, error), 0) << error;
  ASSERT_EQ(l.size(), 2u);
  EXPECT_NEAR(l[0].rightascension, (5 + 35.0 / 60) * 15 * kDegree, 1e-12);
  EXPECT_EQ(l[0].declination, 0);
  EXPECT_EQ(l[0].constellation, constellationindex("Ori"));
  EXPECT_NEAR(l[1].declination, -(14 + 30.0 / 60) * kDegree, 1e-12);
  EXPECT_EQ(l[1].constellation, constellationindex("Ser"));
  // In order: 60 minutes, a character that is no sign, an unknown abbreviation, a section without
  // labels, and a label with no section before it.
  for (const char* bad : {"C Western\n056000+000000Ori Orion\n", "C Western\n053500*000000Ori Orion\n",
                          "C Western\n053500+000000Xyz Nothing\n", "C Western\n", "053500+000000Ori Orion\n"})
    EXPECT_EQ(readlabels(write(bad), l, error), -1) << bad;
}

TEST_F(ConstellationSources, AnAnchorOutsideItsConstellationIsMovedInside) {
  // Orion's anchor at Betelgeuse stays; one put in Taurus (Aldebaran) for Orion is moved into Orion, within
  // the 10-degree search.
  bool moved = true;
  const Tlabelsource betelgeuse{5.919528 * 15 * kDegree, 7.406944 * kDegree, constellationindex("Ori")};
  const auto kept = labelpoint(betelgeuse, 0.5 * kDegree, moved);
  EXPECT_FALSE(moved);
  // Compared exactly: an anchor that is already inside is handed back as it was, not recomputed.
  EXPECT_EQ(kept[0], betelgeuse.rightascension);
  const Tlabelsource aldebaran{4.598677 * 15 * kDegree, 16.509301 * kDegree, constellationindex("Ori")};
  const auto p = labelpoint(aldebaran, 0.5 * kDegree, moved);
  EXPECT_TRUE(moved);
  const T3dvector d = polar_d(1, p[0], p[1]);
  // constellationof counts from 1 and constellationindex from 0, hence the - 1.
  EXPECT_EQ(constellationof(T3fvector(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z))) - 1,
            constellationindex("Ori"));
  const T3dvector a = polar_d(1, aldebaran.rightascension, aldebaran.declination);
  // Both are unit vectors, so the dot product is the cosine of their separation. Rounding could
  // lift it just above 1, where acos gives NaN, hence the min. The limit is the 10-degree search
  // plus the 0.5 degrees passed to labelpoint.
  EXPECT_LT(std::acos(std::min(1.0, a * d)), 10.5 * kDegree);
}

}  // namespace
