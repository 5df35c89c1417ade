// Field-of-view frames on the chart: orientation, outline geometry (a cone of the frame's radius in every
// mode), the drawn size at two zooms, the composite frame keeping every outline where it was, the list and
// print mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "chart/layers/fovframes.h"
#include "chart/view/canvas.h"
#include "charttestsupport.h"

namespace {

using namespace charttest;

T3x3matrix rotation(const T3dvector& axis, double angle) {
  T3x3matrix m;
  T3dvector a = axis;
  normalize(a);
  m.SetRotation(a, angle);
  return m;
}

T3dvector unit(T3dvector v) {
  normalize(v);
  return v;
}

double angle(const T3dvector& a, const T3dvector& b) { return std::atan2(norm(a % b), a * b); }

class FieldFrames : public ChartTest {
 protected:
  FieldFrames() : ChartTest(200, 150) {}
  void SetUp() override {
    ChartTest::SetUp();
    fieldsofview.reset();
    aberrationvector = T3dvector(0, 0, 0);
    horizonmatrix = identitymatrix;
    chartcolours = screencolours.data();
    screencolours[colour_fieldofview] = Tcolourentry{0xFF, 0xFF, 0xFF, 0, 0, 0};
    linetype = 1;  // solid lines: a drawn pixel is white, the rest black
    linethickness = 1;
  }
  void TearDown() override {
    fieldsofview.reset();
    horizonmatrix = identitymatrix;
    ChartTest::TearDown();
  }
  void zoom(double field) {
    projectionkind = gnomonic;
    chartview.field = field;
    setchartgeometry(200, 150);
    initprojection();
  }
};

TEST_F(FieldFrames, BasisIsOrthonormalWithItsSecondAxisTowardsTheModesPole) {
  skycamera.view = rotation(T3dvector(0.3, 1, -0.2), 0.8);
  horizonmatrix = rotation(T3dvector(1, 0.4, 0.1), -1.1);
  const T3dvector directions[] = {unit(T3dvector(1, 0, 0)), unit(T3dvector(0.3, 0.5, -0.8)), T3dvector(0, 1, 0)};
  for (int mode : {0, 1, 2})
    for (const T3dvector& d : directions) {
      T3dvector e[3];
      fieldorientation(d, mode, e);
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(norm(e[i]), 1.0, 1e-12);
        for (int j = i + 1; j < 3; ++j) EXPECT_NEAR(e[i] * e[j], 0.0, 1e-12);
      }
      // The mode's pole in the scene frame: (0, 1, 0) turned as the basis is.
      const T3dvector pole = mode == 1 ? T3dvector(0, 1, 0) * horizonmatrix
                                       : mode == 2 ? skycamera.view * T3dvector(0, 1, 0) : T3dvector(0, 1, 0);
      if (d.y < 0.99) {
        EXPECT_GT(e[1] * pole, 0.0) << mode;          // e2 leans to the pole
        EXPECT_NEAR(e[0] * pole, 0.0, 1e-12) << mode;  // e1 lies along the parallel
      }
    }
}

// Whatever the mode and direction, a circle's points lie at the angle atan(size1) from its centre, one degree
// apart around it, and the loop closes.
TEST_F(FieldFrames, CircleIsAConeOfItsRadius) {
  skycamera.view = rotation(T3dvector(0.3, 1, -0.2), 0.8);
  horizonmatrix = rotation(T3dvector(1, 0.4, 0.1), -1.1);
  const double radius = 0.5 * degree;
  for (int mode : {0, 1, 2}) {
    const Tfield f(fieldshape_circle, mode, std::tan(radius), 0, 0, nullptr, T3fvector(0.2f, -0.4f, 0.9f));
    std::vector<std::vector<T3dvector>> loops;
    fieldoutline(f, nullptr, loops);
    ASSERT_EQ(loops.size(), 1u);
    ASSERT_EQ(loops[0].size(), 361u);
    T3dvector e[3];
    fieldorientation(T3dvector(f.direction), mode, e);
    for (std::size_t k = 0; k < 361; ++k) {
      EXPECT_NEAR(angle(loops[0][k], e[2]), radius, 1e-9) << k;  // a float direction: |d| - 1 ~ 1e-8
      if (k > 0) {
        EXPECT_NEAR(angle(loops[0][k] - e[2], loops[0][k - 1] - e[2]), degree, 1e-9);
      }
    }
    EXPECT_NEAR(angle(loops[0][0], loops[0][360]), 0.0, 1e-9);
  }
}

// The drawn size at two zooms, from the gnomonic scale alone: W / 2 pixels hold `field` tangent units.
TEST_F(FieldFrames, DrawnSizeFollowsTheZoom) {
  for (double field : {0.05, 0.02}) {
    zoom(field);
    const double scale = 100.0 / field;  // pixels per tangent unit
    // A one-degree eyepiece circle at the view centre (the view looks along +z).
    clearframebuffer(0);
    drawfield(Tfield(fieldshape_circle, fieldmode_sky, std::tan(0.5 * degree), 0, 0, nullptr, T3fvector(0, 0, 1)),
              nullptr);
    const double r = std::tan(0.5 * degree) * scale;
    const auto circle = lit();
    ASSERT_GT(circle.size(), 50u) << field;
    int quadrants[4] = {};
    for (auto [x, y] : circle) {
      const double dx = x - chartview.cx, dy = y - chartview.cy;
      EXPECT_NEAR(std::hypot(dx, dy), r, 1.5) << field << " at " << x << "," << y;
      ++quadrants[(dx >= 0 ? 0 : 1) + (dy >= 0 ? 0 : 2)];
    }
    for (int q : quadrants) EXPECT_GT(q, 5) << field;

    // A screen-fixed rectangle: size1 the vertical half-size, size2 the horizontal one; turned by 90 degrees
    // they change places.
    for (double turn : {0.0, 0.5 * kPi}) {
      clearframebuffer(0);
      drawfield(Tfield(fieldshape_rectangle, fieldmode_view, 0.004, 0.008, turn, nullptr, T3fvector(0, 0, 1)), nullptr);
      const auto box = lit();
      ASSERT_FALSE(box.empty());
      int x0 = 1000, x1 = -1000, y0 = 1000, y1 = -1000;
      for (auto [x, y] : box) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      const double halfwidth = (turn == 0 ? 0.008 : 0.004) * scale, halfheight = (turn == 0 ? 0.004 : 0.008) * scale;
      EXPECT_NEAR(x0, chartview.cx - halfwidth, 1.5) << field << " " << turn;
      EXPECT_NEAR(x1, chartview.cx + halfwidth, 1.5) << field << " " << turn;
      EXPECT_NEAR(y0, chartview.cy - halfheight, 1.5) << field << " " << turn;
      EXPECT_NEAR(y1, chartview.cy + halfheight, 1.5) << field << " " << turn;
    }
  }
}

TEST_F(FieldFrames, FrameBehindTheViewerDrawsNothing) {
  zoom(0.05);
  clearframebuffer(0);
  drawfield(Tfield(fieldshape_circle, fieldmode_sky, 0.01, 0, 0, nullptr, T3fvector(0, 0, -1)), nullptr);
  EXPECT_TRUE(lit().empty());
}

// The composite keeps every outline where it was on the sky, also when it is merged into a second composite
// (the members' centres are components along the composite's own basis).
TEST_F(FieldFrames, CompositeKeepsEveryOutlineInPlace) {
  skycamera.view = rotation(T3dvector(0.3, 1, -0.2), 0.8);
  horizonmatrix = rotation(T3dvector(1, 0.4, 0.1), -1.1);
  addfield(fieldshape_rectangle, fieldmode_sky, 0.01, 0.02, 0.3, "cielo", T3fvector(0.2f, 0.1f, 0.95f));
  addfield(fieldshape_rectangle, fieldmode_horizon, 0.03, 0.01, -0.7, "orizzonte", T3fvector(-0.3f, 0.2f, 0.9f));
  addfield(fieldshape_rectangle, fieldmode_view, 0.02, 0.02, 1.2, "schermo", T3fvector(0.1f, -0.1f, 1));
  addfield(fieldshape_circle, fieldmode_sky, 0.015, 0, 0, "cerchio", T3fvector(0.6f, 0.1f, 0.8f));
  std::vector<std::vector<T3dvector>> before;
  for (const Tfield& f : fieldsofview.frames) fieldoutline(f, nullptr, before);
  T3dvector circlecentre;
  {
    T3dvector e[3];
    fieldorientation(T3dvector(fieldsofview.frames[3].direction), 0, e);
    circlecentre = e[2];
  }
  for (int round = 0; round < 2; ++round) {
    if (round == 1) addfield(fieldshape_circle, fieldmode_sky, 0.001, 0, 0, nullptr, T3fvector(0, 1, 0));
    makecompositefield();
    ASSERT_EQ(fieldsofview.frames.size(), 1u);
    ASSERT_EQ(fieldsofview.frames[0].shape, fieldshape_composite);
    std::vector<std::vector<T3dvector>> after;
    fieldoutline(fieldsofview.frames[0], nullptr, after);
    ASSERT_EQ(after.size(), before.size() + static_cast<std::size_t>(round));
    // The rectangles' sides, point by point (float directions: a few 1e-7). A member's B axis may point the
    // other way, which draws the same sides in another order and direction.
    const auto same = [](const std::vector<T3dvector>& a, const std::vector<T3dvector>& b) {
      double forward = 0, backward = 0;
      for (std::size_t i = 0; i < a.size(); ++i) {
        forward = std::max(forward, norm(a[i] - b[i]));
        backward = std::max(backward, norm(a[i] - b[a.size() - 1 - i]));
      }
      return std::min(forward, backward) < 1e-6;
    };
    for (std::size_t s = 0; s < 12; ++s) {
      const std::size_t first = s / 4 * 4;
      bool found = false;
      for (std::size_t t = first; t < first + 4; ++t) found = found || same(after[s], before[t]);
      EXPECT_TRUE(found) << round << " side " << s;
    }
    // The circle: the same cone (its loop may start elsewhere on it).
    for (const T3dvector& p : after[12]) EXPECT_NEAR(angle(p, circlecentre), std::atan(0.015), 1e-6) << round;
  }
}

TEST_F(FieldFrames, EmptyCompositeDrawsNothingAndDeletingKeepsLabels) {
  zoom(0.05);
  makecompositefield();
  ASSERT_EQ(fieldsofview.frames.size(), 1u);
  clearframebuffer(0);
  drawfields();
  EXPECT_TRUE(lit().empty());

  clearfields();
  for (const char* label : {"uno", "due", "tre", "quattro"})
    addfield(fieldshape_circle, fieldmode_sky, 0.01, 0, 0, label, T3fvector(0, 0, 1));
  deletefield(1);
  deletefield(7);   // outside the list: nothing
  deletefield(-1);
  std::vector<std::string> labels;
  for (const Tfield& f : fieldsofview.frames) labels.push_back(f.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"uno", "tre", "quattro"}));
}

TEST_F(FieldFrames, PrintModeDrawsSidesWithAPenOfWidthTwo) {
  zoom(0.05);
  RecordingCanvas canvas;
  printmode = 1;
  chartcolours = printcolours.data();
  printcolours[colour_fieldofview] = Tcolourentry{0x30, 0x20, 0x10, 0, 0, 0};
  painterstate.printcanvas = &canvas;
  drawfield(Tfield(fieldshape_rectangle, fieldmode_view, 0.004, 0.008, 0, nullptr, T3fvector(0, 0, 1)), nullptr);
  const auto lines = canvas.named("line");
  EXPECT_EQ(lines.size(), 4u * 60u);  // four sides of 60 segments, no segment between sides
  for (const auto& l : lines) {
    EXPECT_EQ(l.width, 2);
    EXPECT_EQ(l.colour, 0x102030u);
    for (float v : l.values) EXPECT_EQ(v, std::trunc(v));
  }
  printmode = 0;
  painterstate.printcanvas = nullptr;
}

}  // namespace
