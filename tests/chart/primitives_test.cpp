// Dashed lines and the flat polygon fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "chart/view/canvas.h"
#include "chart/view/primitives.h"
#include "tests/chart/charttestsupport.h"

namespace {

// ---- Dashed lines ---------------------------------------------------------------------------------------------

struct Tdash {
  float x0, x1;
};
std::vector<Tdash> dashesof(const RecordingCanvas& canvas) {
  std::vector<Tdash> out;
  for (const auto& c : canvas.named("line")) out.push_back({c.values[0], c.values[2]});
  return out;
}

TEST(DashedLines, PrintDashesRunOnAcrossSegments) {
  RecordingCanvas canvas;
  resetdashphase();
  dashedlinegdi(canvas, 0, 0, 40, 0);
  auto d = dashesof(canvas);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].x0, 0);
  EXPECT_EQ(d[0].x1, 10);
  EXPECT_EQ(d[1].x0, 15);
  EXPECT_EQ(d[1].x1, 25);
  EXPECT_EQ(d[2].x0, 30);
  EXPECT_EQ(d[2].x1, 40);
  EXPECT_DOUBLE_EQ(dashphase, 10);
  // The next 40 units start in the gap: 5-15, 20-30, 35-40; the phase becomes 5.
  canvas.calls.clear();
  dashedlinegdi(canvas, 40, 0, 80, 0);
  d = dashesof(canvas);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].x0, 45);
  EXPECT_EQ(d[0].x1, 55);
  EXPECT_EQ(d[1].x0, 60);
  EXPECT_EQ(d[1].x1, 70);
  EXPECT_EQ(d[2].x0, 75);
  EXPECT_EQ(d[2].x1, 80);
  EXPECT_DOUBLE_EQ(dashphase, 5);
  // A new polygon starts the pattern again.
  resetdashphase();
  EXPECT_EQ(dashphase, 0);
}

TEST(DashedLines, PrintPointsAreTruncated) {
  RecordingCanvas canvas;
  resetdashphase();
  dashedlinegdi(canvas, 0, 0, 30, 40);  // length 50: dashes at 0-10, 15-25, 30-40, 45-50
  const auto lines = canvas.named("line");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].values, (std::vector<float>{0, 0, 6, 8}));
  EXPECT_EQ(lines[1].values, (std::vector<float>{9, 12, 15, 20}));
  EXPECT_EQ(lines[3].values, (std::vector<float>{27, 36, 30, 40}));
  EXPECT_DOUBLE_EQ(dashphase, 5);
}

TEST(DashedLines, ZeroLengthAndNonFiniteSegments) {
  RecordingCanvas canvas;
  resetdashphase();
  dashedlinegdi(canvas, 5, 5, 5, 5);
  EXPECT_TRUE(canvas.calls.empty());
  EXPECT_EQ(dashphase, 0);
  dashphase = 3;
  dashedlinef(NAN, 0, 10, 0, 0xFFFFFF, 0, 0, 1);
  dashedlinef(0, 0, INFINITY, 0, 0xFFFFFF, 0, 0, 1);
  EXPECT_EQ(dashphase, 3);
  resetdashphase();
}

class ScreenDashes : public charttest::ChartTest {
 protected:
  ScreenDashes() : ChartTest(64, 20) {}
};

TEST_F(ScreenDashes, ThinDashesOfFiveInEight) {
  resetdashphase();
  clearframebuffer(0);
  // 20 pixels from x = 10 along the centres of row 10: dashes 10-15, 18-23, 26-30; the phase becomes 4.
  dashedlinef(10, 10.5f, 30, 10.5f, 0xFFFFFF, 0, 0, 1);
  EXPECT_DOUBLE_EQ(dashphase, 4);
  for (int x : {12, 20, 28}) EXPECT_NE(pixel(x, 10), 0u) << x;
  for (int x : {16, 24, 35, 5}) EXPECT_EQ(pixel(x, 10), 0u) << x;
}

TEST_F(ScreenDashes, WideSolidDashesOfNineInSixteen) {
  resetdashphase();
  clearframebuffer(0);
  // Line type 1, width 3: dash 9, period 16; 40 pixels from x = 5: 5-14, 21-30, 37-45.
  dashedlinef(5, 10, 45, 10, 0x00FF00, 0, 1, 3);
  EXPECT_DOUBLE_EQ(dashphase, 8);
  for (int x : {8, 25, 41}) EXPECT_EQ(pixel(x, 10), 0x00FF00u) << x;
  for (int x : {17, 33}) EXPECT_EQ(pixel(x, 10), 0u) << x;
  // The screen and the print line share the phase: 8 units into the print period, the first print dash
  // has 2 units left.
  RecordingCanvas canvas;
  dashedlinegdi(canvas, 0, 0, 7, 0);
  const auto lines = canvas.named("line");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].values, (std::vector<float>{0, 0, 2, 0}));
  EXPECT_DOUBLE_EQ(dashphase, 0);
}

// ---- Flat polygon fill ---------------------------------------------------------------------------------------------

class FlatFill : public charttest::ChartTest {
 protected:
  FlatFill() : ChartTest(16, 12) {}
  void SetUp() override {
    ChartTest::SetUp();
    clearframebuffer(0);
  }
  // A polygon over `points` (pixel coordinates, turned into 16.16), the per-vertex data numbered 1, 2, ...
  Tflatpolygon polygon(std::initializer_list<std::pair<double, double>> points, std::uint32_t fill = 0xABCDEF) {
    Tflatpolygon p;
    p.n = static_cast<int>(points.size());
    vertices.assign(points.size(), {});
    int i = 0;
    for (auto [x, y] : points) {
      vertices[i] = {static_cast<std::int32_t>(std::lround(x * 65536)), static_cast<std::int32_t>(std::lround(y * 65536))};
      p.vertices[i] = &vertices[i];
      p.data[i] = i + 1;
      p.value[i] = static_cast<std::int16_t>(10 * (i + 1));
      p.pair[i][0] = 100 + i;
      p.pair[i][1] = 200 + i;
      ++i;
    }
    p.fill = fill;
    return p;
  }
  // The filled pixels as rows of '#' and '.'.
  std::vector<std::string> picture() const {
    std::vector<std::string> rows;
    for (int y = 0; y < backbuffer.height; ++y) {
      std::string r;
      for (int x = 0; x < backbuffer.width; ++x) r += pixel(x, y) ? '#' : '.';
      rows.push_back(r);
    }
    return rows;
  }
  int filled() const {
    int n = 0;
    for (const auto& r : picture()) n += static_cast<int>(std::count(r.begin(), r.end(), '#'));
    return n;
  }
  std::vector<Tscreenvertex> vertices;
};

TEST_F(FlatFill, ASquareFillsItsPixelsWithTheValue) {
  Tflatpolygon p = polygon({{2, 2}, {2, 6}, {6, 6}, {6, 2}});
  fillpolygon24(p);
  EXPECT_EQ(filled(), 16);
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) EXPECT_EQ(*raster::pixelat(x, y), 0xABCDEFu) << x << " " << y;
}

TEST_F(FlatFill, NothingForAFlatPolygonOrABadCount) {
  Tflatpolygon flat = polygon({{1, 3}, {8, 3}, {12, 3}});
  fillpolygon24(flat);
  EXPECT_EQ(filled(), 0);
  Tflatpolygon one = polygon({{1, 1}});
  fillpolygon24(one);
  Tflatpolygon many = polygon({{0, 0}, {0, 9}, {9, 9}, {9, 0}});
  many.n = 11;
  fillpolygon24(many);
  EXPECT_EQ(filled(), 0);
}

// Where the left and the right edge meet, the span is empty: the right end is exclusive.
TEST_F(FlatFill, ARowWhereTheEdgesMeetStaysEmpty) {
  Tflatpolygon needle = polygon({{3, 1}, {3, 9}, {3, 1}});
  fillpolygon24(needle);
  EXPECT_EQ(filled(), 0);
  // A triangle with its apex at the bottom: the last rows narrow to nothing.
  Tflatpolygon triangle = polygon({{2, 2}, {6, 10}, {10, 2}});
  fillpolygon24(triangle);
  const auto rows = picture();
  EXPECT_EQ(rows[2], "..########......");
  EXPECT_EQ(rows[9], "................");
}

// The renderer mirrors the vertices of a mirrored view, which turns their order; the fill turns it back.
TEST_F(FlatFill, AMirroredPolygonCoversTheMirroredPixels) {
  Tflatpolygon p = polygon({{2, 1}, {2, 9}, {10, 9}, {6, 1}});
  fillpolygon24(p);
  const auto normal = picture();
  clearframebuffer(0);
  // x -> 16 - x: the same polygon seen in the mirror. Its vertex order runs the other way, so without the
  // reversal its chains swap sides and nothing is filled.
  Tflatpolygon m = polygon({{14, 1}, {14, 9}, {6, 9}, {10, 1}});
  fillpolygon24(m);
  EXPECT_EQ(filled(), 0);
  m = polygon({{14, 1}, {14, 9}, {6, 9}, {10, 1}});
  mirror_view = 1;
  fillpolygon24(m);
  mirror_view = 0;
  const auto mirrored = picture();
  for (int y = 0; y < 12; ++y) EXPECT_EQ(std::string(mirrored[y].rbegin(), mirrored[y].rend()), normal[y]) << y;
  EXPECT_GT(filled(), 20);
  // The vertex order was reversed in place, each vertex keeping its data.
  EXPECT_EQ(m.vertices[0]->x, 10 * 65536);
  EXPECT_EQ(m.data[0], 4);
  EXPECT_EQ(m.value[0], 40);
  EXPECT_EQ(m.pair[0][0], 103);
  EXPECT_EQ(m.pair[3][1], 200);
}

TEST_F(FlatFill, AllFourSidesAreClipped) {
  rasterclip.xmin = 2;
  rasterclip.xmax = 12;
  rasterclip.bandtop = 1;
  rasterclip.bandbottom = 9;
  Tflatpolygon p = polygon({{-500, -400}, {-500, 900}, {700, 900}, {700, -400}});
  fillpolygon24(p);
  const auto rows = picture();
  EXPECT_EQ(rows[0], "................");
  EXPECT_EQ(rows[1], "..###########...");
  EXPECT_EQ(rows[9], "..###########...");
  EXPECT_EQ(rows[10], "................");
  EXPECT_EQ(filled(), 9 * 11);
}

}  // namespace
