// The guide-star search: the option texts and spin buttons, the ring of distances, the cap of 15 nearest,
// and the search over the build's sky data against a walk of every star.
#include <cmath>

#include "chart/view/camera.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/observer.h"
#include "sky/positions.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "sky/visibility.h"
#include "telescope/guidestars.h"
#include "telescopetestsupport.h"
#include "tests/chart/chartdatatest.h"

namespace {

TEST(GuideOptions, MagnitudeTextsReadAsTheCLibraryReadsThem) {
  struct Tcase {
    const char* text;
    bool optional;
    int tenths;
  } cases[] = {
      {"9.0", false, 90}, {"8.3", false, 83}, {"", false, 0},   {"12", false, 120},
      {"", true, -1},     // no bright limit
      {"0", true, 0},     // 0.0 mag
      {".0", true, 0},    {"0.5", true, 5}, {"x", true, -1}, {"5", true, 50},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(guidemagnitude(c.text, c.optional), c.tenths);
  }
  EXPECT_EQ(guidemagnitudetext(90), "9.0");
  EXPECT_EQ(guidemagnitudetext(-1), "");
  EXPECT_EQ(guidedistance(""), 0);
  EXPECT_EQ(guidedistance("180"), 180);
}

TEST(GuideOptions, SpinButtons) {
  struct Tcase {
    const char* name;
    std::string got, want;
  } cases[] = {
      {"limit up", spinmagnitude("9.0", false, 1), "9.1"},
      {"limit down from 0 stays at 0", spinmagnitude("0.0", false, -1), "0.0"},
      {"minimum down from 0.0 empties", spinmagnitude("0.0", true, -1), ""},
      {"minimum up from empty gives 0.0", spinmagnitude("", true, 1), "0.0"},
      {"minimum down from empty stays empty", spinmagnitude("", true, -1), ""},
      {"distance up from 999 stays", spindistance("999", 1), "999"},
      {"distance down from 0 stays", spindistance("0", -1), "0"},
      {"distance up", spindistance("180", 1), "181"},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(GuideOptions, LimitsGivenTheWrongWayRoundAreSwapped) {
  Tguideoptions o;
  readguideoptions("8", "5", "180", "0", false, o);
  EXPECT_EQ(o.maglimit, 80);
  EXPECT_EQ(o.magmin, 50);
  readguideoptions("5", "8", "10", "60", true, o);
  EXPECT_EQ(o.maglimit, 80);
  EXPECT_EQ(o.magmin, 50);
  EXPECT_EQ(o.maxdist, 60);
  EXPECT_EQ(o.mindist, 10);
  EXPECT_EQ(o.sortbydistance, 1);
  readguideoptions("9.0", "", "180", "", false, o);
  EXPECT_EQ(o.magmin, -1);
  EXPECT_EQ(o.mindist, 0);
  EXPECT_EQ(Tguideoptions{}.maglimit, 90);  // the defaults
  EXPECT_EQ(Tguideoptions{}.maxdist, 180);
}

TEST(GuideRing, TheSmallestDistanceIsInsideTheRing) {
  Tguideoptions o;
  o.maxdist = 180;
  o.mindist = 0;
  EXPECT_TRUE(guidering(1.0, o));  // a star at the centre itself
  o.mindist = 10;
  EXPECT_TRUE(guidering(std::cos(10 * arcminute), o));   // exactly 10': k equals cosmin
  EXPECT_FALSE(guidering(std::cos(9 * arcminute), o));   // 9'
  EXPECT_TRUE(guidering(std::cos(180 * arcminute), o));  // exactly the largest distance
  EXPECT_FALSE(guidering(std::cos(181 * arcminute), o));
}

TEST(GuideRing, FifteenNearestAreKeptAndSorted) {
  std::vector<Tguidestar> stars;
  // 40 stars: distance i arcminutes, magnitude falling with i, found in a scan order that is not their
  // distance order.
  for (int i = 0; i < 40; ++i) {
    const int d = (i * 17) % 40;
    Tguidestar s;
    s.cosine = std::cos((d + 0.5) * arcminute);
    s.distance = d;
    s.magnitude = 900 - 10 * d;
    stars.push_back(s);
  }
  std::vector<Tguidestar> bydistance = stars;
  keepnearestguidestars(bydistance, true);
  ASSERT_EQ(bydistance.size(), 15u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(bydistance[static_cast<std::size_t>(i)].distance, i);
  keepnearestguidestars(stars, false);
  ASSERT_EQ(stars.size(), 15u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(stars[static_cast<std::size_t>(i)].distance, 14 - i);  // brightest first
}

// The search over the build's sky data.
class GuideSearch : public charttest::ChartDataTest {
 protected:
  void SetUp() override {
    ChartDataTest::SetUp();
    if (IsSkipped()) return;
    // A night over Milan, the view towards Orion's belt (the stars layer's view of a frame).
    headless::Tscene scene;
    scene.year = 2025;
    scene.month = 1;
    scene.day = 15;
    scene.hour = 21;
    scene.azimuth = 180;
    scene.altitude = 40;
    scene.width = 320;
    scene.height = 200;
    headless::set(scene);
    headless::frame();
  }
};

// Every star of every sector within the options, by a walk of all star levels (no marking, no early stop).
std::vector<double> everystar(const Tguideoptions& o) {
  std::vector<double> cosines;
  const T3dvector forward = matrixrow(skycamera.view, 2);
  for (int row = 0; row < sectorcount; ++row) {
    const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(row)];
    const int level = std::clamp(o.maglimit * 10 / 100, 1, sectorlevelcount - 1);
    ensuresector(row, level, 0);
    const auto all = sectorstars(row);
    const std::uint8_t* p = all.data();
    const std::uint8_t* end = p + std::min(all.size(), static_cast<std::size_t>(std::max(0, h.starlevelbytes[level])));
    while (p < end) {
      const std::ptrdiff_t n = starrecordlength(p, end);
      if (n <= 0) break;
      const int mag = starrecordmagnitude(p);
      T3dvector pos;
      if (mag <= o.maglimit * 10 && (o.magmin < 0 || mag >= o.magmin * 10) &&
          starrecordposition(p, end, days_since_j2000, currentjd, pos)) {
        T3dvector d = pos - skycamera.position;
        d = d + aberrationvector * length(d);
        const double k = d * forward / length(d);
        if (guidering(k, o)) cosines.push_back(k);
      }
      p += n;
    }
  }
  std::sort(cosines.rbegin(), cosines.rend());
  return cosines;
}

TEST_F(GuideSearch, TheFifteenNearestOfTheRingAndMagnitudeRangeSortedAsAsked) {
  struct Tcase {
    const char* name;
    int maglimit, magmin, maxdist, mindist, sortbydistance;
  } cases[] = {
      {"defaults", 90, -1, 180, 0, 0},
      {"a ring by distance", 90, -1, 300, 60, 1},
      {"bright limit", 80, 50, 400, 0, 0},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    Tguideoptions o;
    o.maglimit = c.maglimit;
    o.magmin = c.magmin;
    o.maxdist = c.maxdist;
    o.mindist = c.mindist;
    o.sortbydistance = c.sortbydistance;
    const std::vector<double> reference = everystar(o);
    const std::vector<Tguidestar> found = searchguidestars(o);
    ASSERT_EQ(found.size(), std::min<std::size_t>(reference.size(), 15));
    ASSERT_GT(found.size(), 0u);
    // The same distances as the 15 nearest of all stars.
    std::vector<double> got;
    for (const Tguidestar& s : found) got.push_back(s.cosine);
    std::sort(got.rbegin(), got.rend());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], reference[i], 1e-12) << i;
    for (std::size_t i = 0; i < found.size(); ++i) {
      const Tguidestar& s = found[i];
      EXPECT_GE(s.distance, o.mindist);
      EXPECT_LE(s.distance, o.maxdist);
      EXPECT_LE(s.magnitude, o.maglimit * 10);
      EXPECT_GE(s.magnitude, o.magmin * 10);
      EXPECT_EQ(s.distance, static_cast<int>(std::acos(s.cosine) / arcminute));
      // Each result carries its own copy: record and (sector, offset) pair.
      EXPECT_EQ(starrecordmagnitude(s.record.data()), s.magnitude);
      EXPECT_FALSE(guidestarline(s).empty());
      if (i > 0) {
        EXPECT_LE(o.sortbydistance ? found[i - 1].distance : found[i - 1].magnitude,
                  o.sortbydistance ? s.distance : s.magnitude);
      }
    }
  }
  // The chart's own sector marks are back.
  const int deepest = deepestsectordepth;
  headless::frame();
  EXPECT_EQ(deepestsectordepth, deepest);
}

TEST_F(GuideSearch, NoStarInTheRangeGivesNoResult) {
  Tguideoptions o;
  o.maglimit = 10;  // brighter than 1.0 mag
  o.maxdist = 5;
  EXPECT_TRUE(searchguidestars(o).empty());
}

}  // namespace
