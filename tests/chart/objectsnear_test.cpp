// The objects under the pointer: hit distances, the order of the families and of the entries, the texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "chart/layers/constellations.h"
#include "chart/layers/objectsnear.h"
#include "chart/layers/outlines.h"
#include "chart/layers/stars.h"
#include "chart/view/camera.h"
#include "chart/view/display.h"
#include "core/base/bytes.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "datagen/sky/skywriter.h"
#include "sky/corrections.h"
#include "sky/designations.h"
#include "sky/records.h"
#include "sky/positions.h"
#include "sky/sectors.h"
#include "sky/usno.h"
#include "sky/visibility.h"
#include "tests/chart/charttestsupport.h"
#include "tests/chart/sectortestsupport.h"

namespace {

// A star in the view direction (camera at the origin looking along +z) moved by (x, y) pixels.
Tstarrecord star(double px, double py, int magnitude) {
  Tstarrecord r = charttest::stardirection(px * chartview.ux, -py * chartview.uy, magnitude);
  r.mask = 1u << star_hd;
  r.hd = 1000 + magnitude;
  return r;
}

class ObjectsNear : public charttest::ChartTest {
 protected:
  ObjectsNear() : ChartTest(400, 300) {}
  void SetUp() override {
    ChartTest::SetUp();
    ASSERT_EQ(allocsectorstore(), sector_ok);
    const std::vector<Tsectorheader> mesh = buildsectormesh();  // the corners the nearness test needs
    sectorstore.headers.assign(mesh.begin(), mesh.end());
    charttest::smallskyview();
    equatormatrix = identitymatrix;
    constellationlabels.clear();
    mouseposition = {chartview.cx, chartview.cy};
    // The root sector that holds the view direction.
    marksectorsnear(T3fvector{0, 0, 1}, true);
    for (int s = 0; s < 20 && sector < 0; ++s)
      if (sectornearflags[static_cast<std::size_t>(s)]) sector = s;
    ASSERT_GE(sector, 0);
  }
  void TearDown() override {
    freesectorstore();
    constellationlabels.clear();
    ChartTest::TearDown();
  }
  void putstars(const std::vector<Tstarrecord>& records) { charttest::putstarsector(sector, records); }
  // A place (pixels from the centre) round which every point within `radius` pixels lies in `sector` (the
  // search looks only in the sectors that hold the pointer; the view's centre is a corner of five roots).
  std::pair<int, int> placeinsector(int radius) {
    const auto inside = [this](double px, double py) {
      T3dvector d(px * chartview.ux, -py * chartview.uy, 1.0);
      normalize(d);
      marksectorsnear(tofloat(d), true);
      return sectornearflags[static_cast<std::size_t>(sector)] != 0;
    };
    for (int degrees = 0; degrees < 360; degrees += 5) {
      const double a = degrees * 3.141592653589793 / 180;
      const int ox = static_cast<int>(std::lround(100 * std::cos(a))), oy = static_cast<int>(std::lround(100 * std::sin(a)));
      bool all = true;
      for (int k = 0; k < 16 && all; ++k) {
        const double b = k * 3.141592653589793 / 8;
        all = inside(ox + radius * std::cos(b), oy + radius * std::sin(b)) && inside(ox, oy);
      }
      if (all) return {ox, oy};
    }
    ADD_FAILURE() << "no place inside sector " << sector;
    return {0, 0};
  }
  void putdeepsky(const std::vector<Tdeepskyrecord>& records) { charttest::putdeepskysector(sector, records); }
  std::vector<Tobjecthit> near(int max = 16, int mode = 3) {
    std::vector<Tobjecthit> hits;
    const int n = objectsnear(hits, max, mode);
    EXPECT_EQ(n, static_cast<int>(hits.size()));
    return hits;
  }
  int sector = -1;
};

TEST_F(ObjectsNear, PointObjectsWithinFourPixelsAndLabelsWithinSix) {
  putstars({star(0, 0, 300)});
  Tconlabel label;
  label.direction = {0, 0, 1};
  label.constellation = 56;
  constellationlabels.push_back(label);
  constellation_names = 3;
  struct Case {
    int dx, dy;
    std::size_t found;  // the star, then the label
  };
  // Squared pixel distances: 9 and 16 for the star, 25 and 36 for the label.
  const Case cases[] = {{0, 0, 2}, {3, 0, 2}, {0, -3, 2}, {4, 0, 1}, {0, 4, 1}, {5, 0, 1}, {3, 4, 1}, {6, 0, 0}, {0, 6, 0}};
  for (const Case& c : cases) {
    mouseposition = {chartview.cx + c.dx, chartview.cy + c.dy};
    const std::vector<Tobjecthit> hits = near();
    ASSERT_EQ(hits.size(), c.found) << c.dx << "," << c.dy;
    if (c.found == 2) {
      EXPECT_EQ(hits[0].object.kind, Objectkind::star);
      EXPECT_EQ(hits[0].object.sector, sector);
      EXPECT_EQ(hits[0].object.offset, 0);
      EXPECT_EQ(hits[0].distance, c.dx * c.dx + c.dy * c.dy);
    }
    if (c.found >= 1) {
      EXPECT_EQ(hits.back().object.kind, Objectkind::constellation);
    }
  }
  // With room for one entry the first family that finds something fills it.
  mouseposition = {chartview.cx, chartview.cy};
  const std::vector<Tobjecthit> one = near(1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].object.kind, Objectkind::star);
}

TEST_F(ObjectsNear, BrightestStarFirstAndTexts) {
  putstars({star(1, 0, 420), star(-1, 1, 150), star(0, 0, 700)});  // the last is fainter than the limit
  const std::vector<Tobjecthit> hits = near(16, designation_label);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].magnitude, 150);
  EXPECT_EQ(hits[1].magnitude, 420);
  EXPECT_EQ(hits[0].text, "HD 1150");
  // Mode 1 adds the magnitude; mode 0 the position line too.
  const std::vector<Tobjecthit> full = near(16, 0);
  ASSERT_EQ(full.size(), 2u);
  EXPECT_NE(full[0].text.find(" Mv 1.50"), std::string::npos) << full[0].text;
  EXPECT_NE(full[0].text.find("\r\nAR "), std::string::npos) << full[0].text;
  // Nothing under the pointer: no name.
  mouseposition = {10, 10};
  std::string name = "x";
  EXPECT_EQ(nearestobjectname(name, 1), 0);
  EXPECT_EQ(name, "");
  mouseposition = {chartview.cx, chartview.cy};
  EXPECT_EQ(nearestobjectname(name, designation_label), 2);
  EXPECT_EQ(name, "HD 1150");
}

// A deep-sky object in the view direction moved by (x, y) pixels.
Tdeepskyrecord deepsky(double px, double py, int magnitude, int messier) {
  Tdeepskyrecord r;
  T3dvector d(px * chartview.ux, -py * chartview.uy, 1.0);
  normalize(d);
  d *= 1e22;
  r.position = tofloat(d);
  r.magnitude = static_cast<std::int16_t>(magnitude);
  r.type = 1;
  r.mask = 1u << deepsky_messier;
  r.messier = messier;
  return r;
}

TEST_F(ObjectsNear, DeepSkyObjectsNearestFirstWithinTheLimit) {
  deepsky_by_size = 0;
  deepsky_limit_mag = 750;
  putdeepsky({deepsky(0, 2, 400, 1), deepsky(1, 0, 600, 2), deepsky(-1, -1, 800, 3)});
  const std::vector<Tobjecthit> hits = near(16, designation_catalogue);
  ASSERT_EQ(hits.size(), 2u);  // M 3 is fainter than the limit
  EXPECT_EQ(hits[0].text, "M 2");
  EXPECT_EQ(hits[1].text, "M 1");
  EXPECT_LT(hits[0].distance, hits[1].distance);
  EXPECT_EQ(hits[0].object.kind, Objectkind::deepsky);
  show_deepsky_symbols = 0;
  EXPECT_TRUE(near().empty());
}

// A deep-sky magnitude of 8999 or more means "no magnitude": its text names no magnitude.
TEST_F(ObjectsNear, AnObjectWithoutMagnitudeShowsNone) {
  deepsky_by_size = 0;
  deepsky_limit_mag = 750;
  const int wasunknown = show_unknown_mag_objects;
  show_unknown_mag_objects = 1;
  putdeepsky({deepsky(0, 2, 400, 1), deepsky(1, 0, 8999, 2)});
  const std::vector<Tobjecthit> hits = near(16, 1);
  show_unknown_mag_objects = wasunknown;
  ASSERT_EQ(hits.size(), 2u);
  for (const Tobjecthit& h : hits) {
    const bool known = h.text.find("M 1") == 0;
    EXPECT_EQ(h.text.find(" Mv ") != std::string::npos, known) << h.text;
    if (known) {
      EXPECT_NE(h.text.find(" Mv 4.00"), std::string::npos) << h.text;
    }
  }
}

TEST_F(ObjectsNear, SwitchedOffFamiliesAreNotSearched) {
  putstars({star(0, 0, 300)});
  show_stars = 0;
  EXPECT_TRUE(near().empty());
  show_stars = 1;
  sectorstore.headers[static_cast<std::size_t>(sector)].visible = 0;
  EXPECT_TRUE(near().empty());
}

TEST_F(ObjectsNear, CorrectedStarsAreFoundInTheCorrectionRecords) {
  putstars({star(0, 0, 300), star(20, 0, 310)});
  // The first record is replaced by one of the correction records, which lies 2 pixels away.
  std::vector<std::uint8_t> header(static_cast<std::size_t>(sectorcount) * 8, 0), pairs, records;
  storei32le(header.data() + static_cast<std::size_t>(sector) * 8 + 4, 1);
  encodestarrecord(star(50, 50, 200), records);
  const auto at = static_cast<std::int32_t>(records.size());
  encodestarrecord(star(2, 0, 250), records);
  appendi32le(pairs, 0);
  appendi32le(pairs, at);
  ASSERT_TRUE(makecorrections(true, header, pairs, records, starcorrections).ok());
  const std::vector<Tobjecthit> hits = near();
  starcorrections = Tcorrections{};
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].object.sector, -2);
  EXPECT_EQ(hits[0].object.offset, at);
  EXPECT_EQ(hits[0].magnitude, 250);
}

// A record of a USNO-A zone file: right ascension and south polar distance in 0.01 arcsec, magnitude word.
std::array<std::uint8_t, usnorecordsize> usnorecord(std::uint32_t ra, std::uint32_t spd, std::uint32_t mag) {
  std::array<std::uint8_t, usnorecordsize> r{};
  const std::uint32_t words[3] = {ra, spd, mag};
  for (int i = 0; i < 3; ++i)
    for (int b = 0; b < 4; ++b) r[static_cast<std::size_t>(4 * i + b)] = static_cast<std::uint8_t>(words[i] >> (24 - 8 * b));
  return r;
}

TEST_F(ObjectsNear, FaintUsnoStarsAreFoundFromMagnitude13WithTheirOwnCopy) {
  // The view looks along +z: right ascension 6h, declination 0 (90 degrees of south polar distance).
  usnofield.raLo = 1.5;
  usnofield.raHi = 1.7;
  usnofield.decLo = -0.1;
  usnofield.decHi = 0.1;
  ASSERT_TRUE(usnofield.buffer.resize(starheadsize));
  ASSERT_TRUE(decodeusnorecord(usnorecord(32400000, 32400000, 125).data(), usnofield.buffer.data()));
  usnofield.used = starheadsize;
  use_usno_stars = 1;
  star_limit_mag = 1400;
  // The field is searched while the chart draws it: in a narrow field (below 0.0154 rad) only; zoomed out, the
  // field left in memory is not on the screen and not found.
  struct Case {
    int option, limit;
    double field;
    bool found;
  };
  const Case cases[] = {{1, 1400, 0.01, true}, {1, 1299, 0.01, false}, {0, 1400, 0.01, false}, {1, 1400, 0.1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "option " << c.option << " limit " << c.limit << " field " << c.field);
    use_usno_stars = c.option;
    star_limit_mag = c.limit;
    chartview.field = c.field;
    setchartgeometry();
    initprojection();
    const std::vector<Tobjecthit> hits = near(16, designation_label);
    ASSERT_EQ(hits.size(), c.found ? 1u : 0u);
    if (!c.found) continue;
    EXPECT_EQ(hits[0].object.kind, Objectkind::star);
    EXPECT_EQ(hits[0].object.sector, -1);
    EXPECT_EQ(hits[0].object.offset, 0);
    EXPECT_EQ(hits[0].magnitude, 1250);
    EXPECT_LT(hits[0].distance, 1.0);
    EXPECT_EQ(hits[0].text, "Stella");
    // The copy: the 18-byte head and the pair (-1, offset), so the hit outlives a reload of the field.
    ASSERT_EQ(hits[0].object.record.size(), static_cast<std::size_t>(starheadsize + 8));
    EXPECT_TRUE(std::equal(usnofield.buffer.data(), usnofield.buffer.data() + starheadsize, hits[0].object.record.begin()));
    EXPECT_EQ(loadi32le(hits[0].object.record.data() + starheadsize), -1);
    EXPECT_EQ(loadi32le(hits[0].object.record.data() + starheadsize + 4), 0);
  }
  use_usno_stars = 0;
  usnofield.reset();
}

TEST_F(ObjectsNear, FarOutsideTheSolarSystemEveryRootSectorIsSearched) {
  // A star under the pointer kept in another root sector, as the far observer's frame shows the 20 roots.
  const int other = sector == 0 ? 1 : 0;
  charttest::putstarsector(other, {star(0, 0, 300)});
  EXPECT_TRUE(near().empty());
  observer_far = 1;
  const std::vector<Tobjecthit> hits = near();
  observer_far = 0;
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].object.sector, other);
}

TEST_F(ObjectsNear, ALargeObjectIsFoundInsideItsOutline) {
  deepsky_by_size = 0;
  deepsky_limit_mag = 750;
  const auto [ox, oy] = placeinsector(45);
  // Radius 10 pixels; the outline is a square of 40 pixels round it.
  Tdeepskyrecord r = deepsky(ox, oy, 400, 31);
  r.mask |= 1u << deepsky_size | 1u << deepsky_outline;
  r.halfaxis[0] = {static_cast<float>(10 * chartview.ux * 1e22), 0, 0};
  r.halfaxis[1] = {0, static_cast<float>(5 * chartview.uy * 1e22), 0};
  r.outline = 0;
  putdeepsky({r});
  Toutlinepolygon square;
  for (const auto& [px, py] : {std::pair{-20, -20}, {20, -20}, {20, 20}, {-20, 20}}) {
    T3dvector d((ox + px) * chartview.ux, -(oy + py) * chartview.uy, 1.0);
    normalize(d);
    square.points.push_back(tofloat(d));
    square.flags.push_back(0);
  }
  outlinestate.outlines.assign(1, Toutline{});
  outlinestate.outlines[0].polygons.push_back(square);
  outlinestate.loaded = true;
  struct Case {
    int dx, dy;
    bool found;
  };
  // Inside the disc; outside the disc but inside the outline; outside both.
  const Case cases[] = {{0, 8, true}, {15, 0, true}, {-12, 14, true}, {25, 0, false}, {0, -30, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    mouseposition = {chartview.cx + ox + c.dx, chartview.cy + oy + c.dy};
    EXPECT_EQ(near().size(), c.found ? 1u : 0u);
  }
  // Without its outline number only the disc counts.
  r.mask &= ~(1u << deepsky_outline);
  putdeepsky({r});
  mouseposition = {chartview.cx + ox + 15, chartview.cy + oy};
  EXPECT_TRUE(near().empty());
  outlinestate.reset();
}

// An object drawn by its outline is found inside the outline or at its centre, not on the empty sky that its
// disc covers beside the outline: a click there is a click on the sky (it starts the zoom rectangle).
TEST_F(ObjectsNear, AnOutlinedObjectIsNotFoundOnTheEmptySkyOfItsDisc) {
  deepsky_by_size = 0;
  deepsky_limit_mag = 750;
  const auto [ox, oy] = placeinsector(45);
  // Radius 40 pixels; the outline is an arc-like strip 20 to 35 pixels right of the centre.
  Tdeepskyrecord r = deepsky(ox, oy, 400, 1);
  r.mask |= 1u << deepsky_size | 1u << deepsky_outline;
  r.halfaxis[0] = {static_cast<float>(40 * chartview.ux * 1e22), 0, 0};
  r.halfaxis[1] = {0, static_cast<float>(40 * chartview.uy * 1e22), 0};
  r.outline = 0;
  putdeepsky({r});
  Toutlinepolygon strip;
  for (const auto& [px, py] : {std::pair{20, -30}, {35, -30}, {35, 30}, {20, 30}}) {
    T3dvector d((ox + px) * chartview.ux, -(oy + py) * chartview.uy, 1.0);
    normalize(d);
    strip.points.push_back(tofloat(d));
    strip.flags.push_back(0);
  }
  outlinestate.outlines.assign(1, Toutline{});
  outlinestate.outlines[0].polygons.push_back(strip);
  outlinestate.loaded = true;
  struct Case {
    int dx, dy;
    bool found;
  };
  // The centre; inside the strip; the disc's empty sky left of the centre, above it and between centre and strip.
  const Case cases[] = {{1, 1, true}, {27, 10, true}, {-25, 0, false}, {0, -30, false}, {12, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    mouseposition = {chartview.cx + ox + c.dx, chartview.cy + oy + c.dy};
    EXPECT_EQ(near().size(), c.found ? 1u : 0u);
  }
  outlinestate.reset();
}

// The stars layer and the search place a double star's companion with one computation, so the star drawn is
// the star picked to the pixel.
TEST_F(ObjectsNear, ADoubleStarIsPickedWhereItIsDrawn) {
  const auto [ox, oy] = placeinsector(30);
  Tstarrecord companion = star(ox, oy, 300);
  companion.mask |= 1u << star_double;
  companion.orbit.p = {1, 0, 0};
  companion.orbit.q = {0, 1, 0};
  companion.orbit.periastron = 2451545.0;
  companion.orbit.period = 365.25 * 3;
  companion.orbit.eccentricity = 0.6f;
  companion.orbit.semimajoraxis = static_cast<float>(15 * chartview.ux * 10 * charttest::lightyear);  // 15 pixels
  putstars({companion});
  std::vector<Tdrawnstar> drawn;
  starlayerstate.drawnstars = &drawn;
  for (const double jd : {2451545.0, 2451545.0 + 200, 2451545.0 + 700.3}) {
    SCOPED_TRACE(jd);
    currentjd = jd;
    drawn.clear();
    drawstarsector(sector);
    ASSERT_EQ(drawn.size(), 1u);
    // Away from the centre of the orbit: the orbit is really applied.
    EXPECT_GT(std::hypot(drawn[0].x - (chartview.cx + ox), drawn[0].y - (chartview.cy + oy)), 3.0);
    mouseposition = {static_cast<int>(std::lround(drawn[0].x)), static_cast<int>(std::lround(drawn[0].y))};
    const std::vector<Tobjecthit> hits = near();
    ASSERT_EQ(hits.size(), 1u);
    const double dx = drawn[0].x - mouseposition.x, dy = drawn[0].y - mouseposition.y;
    EXPECT_NEAR(hits[0].distance, dx * dx + dy * dy, 1e-6);
  }
  starlayerstate.drawnstars = nullptr;
}

TEST(PositionLine, RightAscensionAndDeclinationOfDate) {
  struct Case {
    double ra_h, dec_deg;  // hours, degrees
    const char* text;
  };
  // The values split by hand: 5h35m17.30s = 5.588139 h; -5 deg 23' 28.00'' = -5.391111 deg.
  const Case cases[] = {
      {5.0 + 35.0 / 60 + 17.3 / 3600, -(5.0 + 23.0 / 60 + 28.0 / 3600), "\r\nAR 05h35m17.30s  Dec -05 23'28.00''"},
      {18.0 + 36.0 / 60 + 56.34 / 3600, 38.0 + 47.0 / 60 + 1.3 / 3600, "\r\nAR 18h36m56.34s  Dec +38 47'01.30''"},
      // Less than a degree south: the sign stays.
      {0.5, -(30.0 / 60), "\r\nAR 00h30m00.00s  Dec -00 30'00.00''"},
  };
  equatormatrix = identitymatrix;
  for (const Case& c : cases) {
    const double a = c.ra_h * 3.141592653589793 / 12, d = c.dec_deg * 3.141592653589793 / 180;
    const T3dvector v(std::cos(d) * std::cos(a) * 1e17, std::sin(d) * 1e17, std::cos(d) * std::sin(a) * 1e17);
    EXPECT_EQ(positionline(v), c.text);
  }
}

}  // namespace
