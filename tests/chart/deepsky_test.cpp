// The deep-sky layer on small skies put straight into the sector store: the three passes of a sector, the
// visibility switches, the symbol of each type on the recording canvas, outlines in place of symbols.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "chart/frame/painter.h"
#include "chart/layers/deepsky.h"
#include "chart/layers/outlines.h"
#include "chart/layers/stars.h"
#include "chart/view/camera.h"
#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "core/base/projection.h"
#include "core/solarsystem/observer.h"
#include "raster/labels.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "tests/chart/charttestsupport.h"
#include "tests/chart/sectortestsupport.h"

namespace {

using charttest::ChartTest;
using charttest::degree;

constexpr double distance = 2.4e22;  // metres (about 2.5 million light-years)

// A deep-sky record in the direction (x, y, 1) of the view (camera at the origin looking along +z) with an
// angular half-size `half` (radians, 0: no size field): major axis along x, minor half as long along y.
Tdeepskyrecord object(int type, int magnitude, double half = 0, double x = 0, double y = 0) {
  Tdeepskyrecord r;
  T3dvector d(x, y, 1.0);
  d.Normalize();
  r.position = tofloat(d * distance);
  r.type = static_cast<std::uint8_t>(type);
  r.magnitude = static_cast<std::int16_t>(magnitude);
  if (half > 0) {
    r.mask |= 1u << deepsky_size;
    r.halfaxis[0] = tofloat(T3dvector(1, 0, 0) * (half * distance));
    r.halfaxis[1] = tofloat(T3dvector(0, 1, 0) * (half * distance / 2));
  }
  return r;
}

std::vector<Tdrawndeepsky> drawn;

class DeepSky : public ChartTest {
 protected:
  DeepSky() : ChartTest(400, 300) {}
  void SetUp() override {
    ChartTest::SetUp();
    ASSERT_EQ(allocsectorstore(), sector_ok);
    resetdeepskylayer();
    deepskylayerstate.drawnobjects = &drawn;
    drawn.clear();
    chartview.field = 0.1;
    setchartgeometry();
    initprojection();
    aberrationvector = {0, 0, 0};
    show_deepsky_images = 0;
    deepsky_image_pass = 0;
    deepsky_by_size = 0;
    hide_big_clusters = 0;
    only_selected_catalogs = 0;  // the records made here belong to no catalogue
    std::fill(std::begin(deepsky_catalog_selected), std::end(deepsky_catalog_selected), 0);
    deepsky_limit_mag = 750;
    deepskylayerstate.filter = framedeepskyfilter();
  }
  void TearDown() override {
    resetdeepskylayer();
    freesectorstore();
    ChartTest::TearDown();
  }
  // Puts the records into sector s as its whole block and marks it in view; the size order lists the records
  // by the indices given. Returns the byte offset of each record.
  static std::vector<int> putsector(int s, const std::vector<Tdeepskyrecord>& records, const std::vector<int>& sizeorder = {},
                                    int firstwithoutmagnitude = -1) {
    const std::vector<int> offsets = charttest::putdeepskysector(s, records);
    sectorstore.deepskyorderstart.assign(sectorcount, 0);
    sectorstore.deepskyorderdata.clear();
    sectorstore.deepskyorderdata.push_back(-1);  // every other sector: an empty list
    sectorstore.deepskyorderstart[static_cast<std::size_t>(s)] = 1;
    for (int i : sizeorder) sectorstore.deepskyorderdata.push_back(offsets[static_cast<std::size_t>(i)]);
    sectorstore.deepskyorderdata.push_back(-1);
    sectorstore.deepskymagbytes.assign(sectorcount, 0);
    if (firstwithoutmagnitude >= 0)
      sectorstore.deepskymagbytes[static_cast<std::size_t>(s)] = offsets[static_cast<std::size_t>(firstwithoutmagnitude)];
    return offsets;
  }
  // The indices (into `offsets`) of the objects drawn, in drawing order.
  static std::vector<int> drawnindices(const std::vector<int>& offsets) {
    std::vector<int> out;
    for (const Tdrawndeepsky& d : drawn)
      for (std::size_t i = 0; i < offsets.size(); ++i)
        if (offsets[i] == d.offset) out.push_back(static_cast<int>(i));
    return out;
  }
  static void draw(int s) {
    deepskylayerstate.filter = framedeepskyfilter();
    drawdeepskysector(s);
  }
};

TEST_F(DeepSky, TheObjectAtTheLimitIsDrawnAndTheNextOneEndsTheMagnitudePass) {
  // Ordered by magnitude but for a bright object after a faint one: the pass never reaches it.
  const auto o = putsector(7, {object(5, 500), object(5, 750, 0, 0.01), object(5, 751, 0, 0.02), object(5, 600, 0, 0.03)});
  draw(7);
  EXPECT_EQ(drawnindices(o), (std::vector<int>{0, 1}));
  drawn.clear();
  deepsky_limit_mag = 751;
  draw(7);
  EXPECT_EQ(drawnindices(o), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(DeepSky, ObjectsShownBySizeFollowTheSizeOrderDownToHalfAPerCentOfTheField) {
  deepsky_by_size = 1;  // field 0.1 rad: half-sizes from 0.0005 rad
  const auto o = putsector(7,
                           {object(5, 500, 0.0001), object(5, 1100, 0.002, 0.01), object(5, 1200, 0.01, -0.01),
                            object(5, 1250, 0.0004, 0.02), object(5, 1300, 0.001, -0.02), object(5, 1400, 0.0006, 0.03)},
                           {2, 1, 4, 3, 5, 0});
  draw(7);
  // The bright one by magnitude, then the faint ones largest first; the pass ends at the first below the
  // threshold, so the one listed after it is not drawn although it is large enough.
  EXPECT_EQ(drawnindices(o), (std::vector<int>{0, 2, 1, 4}));
}

// Also when objects are shown by size: a large dark nebula without magnitude (LDN 1641 spans degrees) is no
// exception, while a large object of another type without magnitude is shown by its size.
TEST_F(DeepSky, ADarkNebulaWithoutMagnitudeNeedsOneOfItsSwitches) {
  struct Tcase {
    int dark, unknown, bysize;
    std::vector<int> expected;
  } const cases[] = {{0, 0, 0, {0}},    {1, 0, 0, {0, 1}},    {0, 1, 0, {0, 1, 2}},    {1, 1, 0, {0, 1, 2}},
                     {0, 0, 1, {0, 2}}, {1, 0, 1, {0, 1, 2}}, {0, 1, 1, {0, 1, 2}},    {1, 1, 1, {0, 1, 2}}};
  for (const Tcase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dark " << c.dark << " unknown " << c.unknown << " by size " << c.bysize);
    // Half-sizes of 0.05 rad, above the size threshold of any field below 10 rad.
    const auto o = putsector(9, {object(5, 500), object(3, 9999, 0.05, 0.01), object(5, 9999, 0.05, -0.01)}, {0, 1, 2}, 1);
    show_all_dark_nebulae = c.dark;
    show_unknown_mag_objects = c.unknown;
    deepsky_by_size = c.bysize;
    drawn.clear();
    draw(9);
    EXPECT_EQ(drawnindices(o), c.expected);
  }
}

TEST_F(DeepSky, BigOpenClustersOfType15AreHiddenOnRequest) {
  chartview.field = 0.5;
  setchartgeometry();
  initprojection();
  const auto o = putsector(3, {object(15, 300, 1.5 * degree), object(13, 310, 1.5 * degree, 0.1), object(20, 320, 1.5 * degree, -0.1),
                               object(15, 330, 0.9 * degree, 0, 0.1)});
  hide_big_clusters = 1;
  draw(3);
  EXPECT_EQ(drawnindices(o), (std::vector<int>{1, 2, 3}));
  drawn.clear();
  hide_big_clusters = 0;
  draw(3);
  EXPECT_EQ(drawnindices(o), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(DeepSky, AnObjectAtTheObserversPlaceIsSkipped) {
  Tdeepskyrecord r = object(5, 300, 0.01);
  r.position = {0, 0, 0};
  const auto o = putsector(3, {r, object(5, 400)});
  draw(3);
  EXPECT_EQ(drawnindices(o), (std::vector<int>{1}));
}

// A symbol whose centre lies beyond the left edge still draws the part of its circle that reaches into the
// frame; one farther out draws nothing there, and both count as drawn.
TEST_F(DeepSky, ASymbolBeyondTheEdgeDrawsWhatReachesIntoTheFrame) {
  const auto screen = [](double x, double y) { return projectd(T3dvector(x, y, 1.0) * skycamera.view); };
  const double x0 = screen(0, 0).x, perradian = (screen(0.01, 0).x - x0) / 0.01;
  const auto direction = [&](double X) { return (X - x0) / perradian; };
  // Open clusters (circles of the smallest radius, 5 pixels) centred 2 and 14 pixels left of the frame.
  const double ynear = 0, yfar = 0.02;
  const auto o = putsector(4, {object(13, 500, 0, direction(-2), ynear), object(13, 600, 0, direction(-14), yfar)});
  draw(4);
  EXPECT_EQ(drawnindices(o), (std::vector<int>{0, 1}));
  const double Ynear = screen(direction(-2), ynear).y, Yfar = screen(direction(-14), yfar).y;
  ASSERT_GT(std::fabs(Yfar - Ynear), 20.0);
  int reaching = 0;
  for (const auto& [x, y] : lit()) {
    SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
    EXPECT_LE(x, 4);
    EXPECT_LE(std::fabs(y - Ynear), 6.0);
    ++reaching;
  }
  EXPECT_GT(reaching, 0);
}

TEST_F(DeepSky, TheSmallestSymbolGrowsWithTheLineThickness) {
  const int expected[][2] = {{0, 5}, {1, 5}, {2, 7}, {3, 10}, {4, 12}, {5, 15}};
  for (const auto& e : expected) EXPECT_EQ(deepskyminradius(e[0]), e[1]) << e[0];
}

// The figures each type leaves on the print canvas, for an object without size at the centre of the view
// (print radius 12).
TEST_F(DeepSky, EveryTypeDrawsItsSymbolOnThePrintCanvas) {
  RecordingCanvas canvas;
  printmode = 1;
  chartcolours = printcolours.data();
  painterstate.printcanvas = &canvas;
  printdc = &canvas;
  linethickness = 3;  // print symbols keep their radius of 12 whatever the thickness
  const float X = static_cast<float>(std::round(chartview.cx + 0.5)), Y = static_cast<float>(std::round(chartview.cy + 0.5));
  struct Tcase {
    int type, item;
    int ellipses, polygons, lines;
  } const cases[] = {
      {5, 13, 1, 0, 0},  {6, 10, 1, 0, 2},  {13, 9, 1, 0, 0},  {4, 14, 1, 0, 0},  {2, 9, 1, 1, 0},   {1, 11, 0, 1, 0},
      {21, 14, 0, 1, 0}, {3, 12, 0, 0, 11}, {16, 14, 1, 0, 4}, {22, 14, 1, 0, 1}, {24, 14, 0, 1, 0}, {0, 14, 0, 1, 0},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.type);
    canvas.calls.clear();
    putsector(2, {object(c.type, 500)});
    draw(2);
    const auto ellipses = canvas.named("ellipse"), polygons = canvas.named("polygon"), lines = canvas.named("line");
    EXPECT_EQ(ellipses.size(), static_cast<std::size_t>(c.ellipses));
    EXPECT_EQ(polygons.size(), static_cast<std::size_t>(c.polygons));
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(c.lines));
    for (const auto* set : {&ellipses, &polygons, &lines})
      for (const auto& call : *set) EXPECT_EQ(call.colour, printcolours[static_cast<std::size_t>(c.item)].rgb());
    if (!ellipses.empty()) {
      EXPECT_EQ(ellipses[0].values, (std::vector<float>{X, Y, 12, c.type == 5 ? 7.0f : 12.0f}));
    }
    if (c.type == 1) {
      EXPECT_EQ(polygons[0].values, (std::vector<float>{X - 12, Y - 12, X + 12, Y - 12, X + 12, Y + 12, X - 12, Y + 12}));
    }
    if (c.type == 24) {
      EXPECT_EQ(polygons[0].values, (std::vector<float>{X - 12, Y, X, Y - 12, X + 12, Y, X, Y + 12}));
    }
    if (c.type == 6) {
      EXPECT_EQ(lines[0].values, (std::vector<float>{X - 11, Y, X + 11, Y}));
      EXPECT_EQ(lines[1].values, (std::vector<float>{X, Y - 11, X, Y + 11}));
    }
    if (c.type == 16) {
      EXPECT_EQ(lines[0].values, (std::vector<float>{X, Y - 24, X, Y - 12}));
    }
    if (c.type == 22) {
      EXPECT_EQ(lines[0].values, (std::vector<float>{X - 12, Y - 12, X + 12, Y + 12}));
    }
  }
  printmode = 0;
  painterstate.printcanvas = nullptr;
  printdc = nullptr;
}

TEST_F(DeepSky, PrintedSymbolsAndLabelsAreCentredWhateverTheCanvasWasLeftWith) {
  // The layer pass on paper sets its own pen, font and centred text before the deep-sky objects: a canvas left
  // aligned to the left by an earlier layer does not move their labels.
  struct Tcanvas : RecordingCanvas {
    std::vector<int> aligns;  // the text alignment in force at each ellipse
    void ellipse(float cx, float cy, float rx, float ry, bool filled) override {
      aligns.push_back(textalign());
      RecordingCanvas::ellipse(cx, cy, rx, ry, filled);
    }
  } canvas;
  canvas.settextalign(canvastextleft);
  printmode = 1;
  chartcolours = printcolours.data();
  painterstate.printcanvas = &canvas;
  printdc = &canvas;
  putsector(2, {object(5, 500)});
  drawskyobjects();
  EXPECT_EQ(canvas.aligns, std::vector<int>{canvastextcentre});
  printmode = 0;
  painterstate.printcanvas = nullptr;
  printdc = nullptr;
}

TEST_F(DeepSky, ALargeObjectWithAnOutlineShowsTheOutlineInsteadOfItsSymbol) {
  RecordingCanvas canvas;
  printmode = 1;
  chartcolours = printcolours.data();
  painterstate.printcanvas = &canvas;
  // One outline: a triangle around the view centre.
  outlinestate.loaded = true;
  Toutline outline;
  Toutlinepolygon p;
  for (const auto& [x, y] : {std::pair{-0.01, -0.01}, std::pair{0.01, -0.01}, std::pair{0.0, 0.01}}) {
    T3dvector d(x, y, 1);
    d.Normalize();
    p.points.push_back(tofloat(d));
    p.flags.push_back(1);
  }
  outline.polygons.push_back(p);
  outlinestate.outlines.push_back(outline);
  struct Tcase {
    double half;    // the object's half-size
    int number;     // its outline number
    bool editor;
    int ellipses, lines;
  } const cases[] = {
      {0.01, 0, false, 0, 3},     // large: the outline's three edges, no symbol
      {0.01, 0, true, 1, 3},      // the outline editor shows both
      {0.01, 1, false, 1, 0},     // no such outline: the symbol
      {0.00001, 0, false, 1, 0},  // small on the screen: the symbol
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.half);
    canvas.calls.clear();
    Tdeepskyrecord r = object(13, 400, c.half);
    r.mask |= 1u << deepsky_outline;
    r.outline = c.number;
    putsector(4, {r});
    painterstate.outline_editor_mode = c.editor ? 1 : 0;
    draw(4);
    EXPECT_EQ(canvas.named("ellipse").size(), static_cast<std::size_t>(c.ellipses));
    EXPECT_EQ(canvas.named("line").size(), static_cast<std::size_t>(c.lines));
  }
  painterstate.outline_editor_mode = 0;
  printmode = 0;
  painterstate.printcanvas = nullptr;
}

TEST_F(DeepSky, TheCatalogueSelectionIsAppliedOutsideThePicturePass) {
  Tdeepskyrecord messier = object(5, 400);
  messier.mask |= 1u << deepsky_messier;
  messier.messier = 31;
  Tdeepskyrecord ngc = object(5, 410, 0, 0.01);
  ngc.mask |= 1u << deepsky_ngc;
  const auto o = putsector(4, {messier, ngc});
  only_selected_catalogs = 1;
  deepsky_catalog_selected[0] = 1;  // Messier
  draw(4);
  EXPECT_EQ(drawnindices(o), (std::vector<int>{0}));
  deepsky_catalog_selected[0] = 0;
  deepsky_catalog_selected[1] = 1;  // NGC
  drawn.clear();
  draw(4);
  EXPECT_EQ(drawnindices(o), (std::vector<int>{1}));
}

}  // namespace
