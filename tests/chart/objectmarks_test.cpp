// Object marks on the chart: each shape where it belongs around the object's pixel, the label queued at the
// pixel, the 50-pixel margin, objects behind the viewer, negative mode and print mode.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "chart/layers/objectmarks.h"
#include "chart/view/canvas.h"
#include "charttestsupport.h"
#include "core/solarsystem/bodies.h"
#include "sky/objectrecords.h"

namespace {

using namespace charttest;

class ObjectMarks : public ChartTest {
 protected:
  ObjectMarks() : ChartTest(200, 150) {}
  void SetUp() override {
    ChartTest::SetUp();
    objectmarkstate.reset();
    saved = *bodytable[bodymars].position;
    aberrationvector = T3dvector(0, 0, 0);
    projectionkind = gnomonic;
    chartview.field = 0.05;
    setchartgeometry(200, 150);
    initprojection();
    linetype = 1;  // solid lines: a drawn pixel is the mark's colour, the rest black
    linethickness = 1;
  }
  void TearDown() override {
    *bodytable[bodymars].position = saved;
    objectmarkstate.reset();
    ChartTest::TearDown();
  }
  // Mars at the view-frame tangent-plane point (x, y) (the view looks along +z from the origin), 1.5 AU away.
  static void putmars(double x, double y) {
    T3dvector d(x, y, 1);
    normalize(d);
    *bodytable[bodymars].position = d * 2.2e11;
  }
  // The pixel of tangent-plane point (x, y): W / 2 pixels hold `field` tangent units, y grows downwards.
  static double pixelx(double x) { return chartview.cx + x * 100.0 / 0.05; }
  static double pixely(double y) { return chartview.cy - y * 100.0 / 0.05; }
  T3dvector saved;
};

TEST_F(ObjectMarks, EachShapeLiesWhereItBelongsAroundTheObjectsPixel) {
  putmars(0.01, 0.005);
  const double px = pixelx(0.01), py = pixely(0.005);  // 119, 64
  struct Row {
    std::int32_t shape;
    std::function<bool(double dx, double dy)> inside;  // where the shape's pixels may lie (1 pixel of slack)
  };
  const auto near = [](double a, double b) { return std::fabs(a - b) <= 1.5; };  // circles are anti-aliased
  const Row rows[] = {
      {0x01, [&](double dx, double dy) { return near(dy, 0) && std::fabs(dx) >= 4 && std::fabs(dx) <= 16; }},
      {0x02, [&](double dx, double dy) { return near(dx, 0) && std::fabs(dy) >= 4 && std::fabs(dy) <= 16; }},
      {0x04, [&](double dx, double dy) { return near(std::hypot(dx, dy), 10); }},
      {0x08, [&](double dx, double dy) { return near(std::hypot(dx, dy), 15); }},
      {0x10, [&](double dx, double dy) { return near(std::max(std::fabs(dx), std::fabs(dy)), 10); }},
      {0x20, [&](double dx, double dy) { return std::fabs(dx) >= 4 && std::fabs(dx) <= 10 && std::fabs(dy) <= std::fabs(dx) - 4; }},
      {0x40, [&](double dx, double dy) { return std::fabs(dy) >= 4 && std::fabs(dy) <= 10 && std::fabs(dx) <= std::fabs(dy) - 4; }},
  };
  for (const Row& row : rows) {
    clearframebuffer(0);
    drawobjectmark(TObjMark{Object::body(bodymars), row.shape, 0x00FF40, ""});
    const auto pixels = lit();
    EXPECT_GT(pixels.size(), 8u) << row.shape;
    for (auto [x, y] : pixels) {
      EXPECT_TRUE(row.inside(x - px, y - py)) << "shape " << row.shape << " pixel " << x << "," << y;
      EXPECT_EQ(pixel(x, y) & 0xFF0000u, 0u) << row.shape;  // the mark's colour, no red
      EXPECT_GT((pixel(x, y) >> 8) & 0xFF, 0u) << row.shape;
    }
  }
  // All seven together, and the object's own pixel stays dark.
  clearframebuffer(0);
  drawobjectmark(TObjMark{Object::body(bodymars), 0x7F, 0xFFFFFF, ""});
  EXPECT_EQ(pixel(static_cast<int>(px), static_cast<int>(py)), 0u);
  EXPECT_GT(lit().size(), 150u);
}

// Every kind has a position: a mark on a constellation label known only by its copy is drawn at the label's
// point as it is, a body's with the observer's aberration (exaggerated here to 0.005 rad, 10 pixels).
TEST_F(ObjectMarks, LabelsAreMarkedWithoutAberrationBodiesWithIt) {
  const auto centre = [&](const Object& o) {
    clearframebuffer(0);
    drawobjectmark(TObjMark{o, markshape_square, 0xFFFFFF, ""});
    const auto pixels = lit();
    double x = 0, y = 0;
    for (auto [px, py] : pixels) x += px, y += py;
    const double n = pixels.empty() ? 1.0 : static_cast<double>(pixels.size());
    return std::pair<double, double>{pixels.empty() ? -1e9 : x / n, y / n};
  };
  aberrationvector = T3dvector(0.005, 0, 0);
  T3dvector d(0.01, 0.005, 1);
  normalize(d);
  std::vector<std::uint8_t> copy;
  encodeconstellationcopy(tofloat(d), 0, 59, copy);
  Object label;
  ASSERT_TRUE(objectfromcopy(Objectkind::constellation, copy, label).ok());
  EXPECT_EQ(label.index, -1);  // no label table here: known by its copy alone
  const auto [lx, ly] = centre(label);
  EXPECT_NEAR(lx, pixelx(0.01), 1.0);
  EXPECT_NEAR(ly, pixely(0.005), 1.0);
  putmars(0.01, 0.005);
  const auto [mx, my] = centre(Object::body(bodymars));
  EXPECT_NEAR(mx, pixelx(0.01) + 10.0, 1.0);
  EXPECT_NEAR(my, pixely(0.005), 1.0);
}

TEST_F(ObjectMarks, TextIsQueuedAtTheObjectsPixelAndShapeZeroDrawsOnlyIt) {
  putmars(-0.02, 0.01);
  clearframebuffer(0);
  clearlabels();
  setobjectmark(Object::body(bodymars), 0, 0x102030, "Marte");
  drawobjectmarks();
  EXPECT_TRUE(lit().empty());
  ASSERT_EQ(labelqueue.count, 1);
  const Tlabel& l = labelqueue.entries[0];
  EXPECT_EQ(l.text, "Marte");
  EXPECT_NEAR(l.anchorx, pixelx(-0.02), 1e-3);
  EXPECT_NEAR(l.anchory, pixely(0.01), 1e-3);
  EXPECT_EQ(l.radiusx, 20.0f);
  EXPECT_EQ(l.colour, 0x04102030u);  // solid lines: coverage drawing
  clearlabels();
  linetype = 0;
  drawobjectmarks();
  ASSERT_EQ(labelqueue.count, 1);
  EXPECT_EQ(labelqueue.entries[0].colour, 0x06102030u);  // additive lines: added coverage
  clearlabels();
}

// Objects up to 50 pixels outside the clip rectangle are drawn (their label queued), 51 pixels not; an object
// behind the viewer never.
TEST_F(ObjectMarks, MarginOfFiftyPixelsAndObjectsBehindTheViewer) {
  struct Row {
    double pixeloffset;  // beyond the right edge (xmax)
    int queued;
  };
  for (const Row& row : {Row{49.5, 1}, Row{50.0, 1}, Row{51.0, 0}, Row{-100.0, 1}}) {
    const double x = (rasterclip.xmax + row.pixeloffset - chartview.cx) * 0.05 / 100.0;
    putmars(x, 0);
    clearlabels();
    drawobjectmark(TObjMark{Object::body(bodymars), 0, 0xFFFFFF, "x"});
    EXPECT_EQ(labelqueue.count, row.queued) << row.pixeloffset;
  }
  *bodytable[bodymars].position = T3dvector(0, 0, -2.2e11);
  clearlabels();
  clearframebuffer(0);
  drawobjectmark(TObjMark{Object::body(bodymars), 0x7F, 0xFFFFFF, "x"});
  EXPECT_EQ(labelqueue.count, 0);
  EXPECT_TRUE(lit().empty());
  clearlabels();
}

TEST_F(ObjectMarks, NegativeModeTurnsTheColour) {
  putmars(0, 0);
  negativemode = 1;
  clearframebuffer(0);
  drawobjectmark(TObjMark{Object::body(bodymars), markshape_square, 0x20A0F0, ""});
  negativemode = 0;
  // Each byte 255 - (sum of the other two) / 2: red 255 - (0xA0 + 0xF0) / 2, green 255 - (0x20 + 0xF0) / 2,
  // blue 255 - (0x20 + 0xA0) / 2.
  const std::uint32_t want = (static_cast<std::uint32_t>(255 - (0xA0 + 0xF0) / 2) << 16) |
                             (static_cast<std::uint32_t>(255 - (0x20 + 0xF0) / 2) << 8) |
                             static_cast<std::uint32_t>(255 - (0x20 + 0xA0) / 2);
  // Float lines weigh their pixels a little: each byte within 8 of the turned colour (the plain one,
  // 0x20A0F0, is far from it).
  const std::uint32_t got = pixel(chartview.cx + 10, chartview.cy);
  for (int shift : {0, 8, 16})
    EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 8) << shift;
}

TEST_F(ObjectMarks, PrintDrawsFiveShapesLargerWithoutChevronsOrText) {
  putmars(0.01, 0.005);
  RecordingCanvas canvas;
  printmode = 1;
  chartcolours = printcolours.data();
  printcolours[colour_telescope] = Tcolourentry{0x00, 0x00, 0xFF, 0, 0, 0};  // red
  painterstate.printcanvas = &canvas;
  clearlabels();
  drawobjectmark(TObjMark{Object::body(bodymars), 0x7F, 0x0000FF, "Marte"});  // blue
  const float x = std::trunc(static_cast<float>(pixelx(0.01))), y = std::trunc(static_cast<float>(pixely(0.005)));
  const auto lines = canvas.named("line");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].values, (std::vector<float>{x - 45, y, x - 15, y}));
  EXPECT_EQ(lines[3].values, (std::vector<float>{x, y + 15, x, y + 45}));
  const auto ellipses = canvas.named("ellipse");
  ASSERT_EQ(ellipses.size(), 2u);
  EXPECT_EQ(ellipses[0].values[2], 30.0f);
  EXPECT_EQ(ellipses[1].values[2], 45.0f);
  ASSERT_EQ(canvas.named("polygon").size(), 1u);
  for (const auto& l : lines) {
    EXPECT_EQ(l.width, 1);
    EXPECT_EQ(l.colour, 0x7F007Fu);  // the mean of the mark's blue and the telescope cross's red
  }
  EXPECT_EQ(labelqueue.count, 0);
  printmode = 0;
  painterstate.printcanvas = nullptr;
}

}  // namespace
