// The sky view's input rules: wheel, zoom rectangle, left click, and the drag that turns the view.
#include "shell/viewinput.h"

#include <gtest/gtest.h>

#include <Qt>

#include <cmath>

#include "core/base/frames.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180.0;

TEST(Wheel, NotchesAndRemainders) {
  struct Tcase {
    int accumulator, delta;
    int notches, rest;
  };
  const Tcase cases[] = {
      {0, 120, 1, 0},   {0, 60, 0, 60},     {60, 60, 1, 0},  {0, -240, -2, 0},
      {0, 119, 0, 119}, {-60, -119, -1, -59}, {0, 250, 2, 10}, {100, -50, 0, 50},
  };
  for (const auto& c : cases) {
    const Twheel w = wheelnotches(c.accumulator, c.delta);
    EXPECT_EQ(w.notches, c.notches) << c.accumulator << " + " << c.delta;
    EXPECT_EQ(w.accumulator, c.rest) << c.accumulator << " + " << c.delta;
  }
}

TEST(ZoomRectangle, SizeAndCentre) {
  struct Tcase {
    Trubberband band;
    bool zooms;
    int cx, cy;
  };
  const Tcase cases[] = {
      {{true, 100, 100, 109, 109}, false, 104, 104},  // 9 x 9 does nothing
      {{true, 100, 100, 110, 101}, true, 105, 100},   // 10 x 1: one direction is enough
      {{true, 100, 100, 100, 90}, true, 100, 95},     // drawn upwards
      {{true, 5, 5, -4, 5}, false, 0, 5},             // 9 pixels to the left; centre rounded towards zero
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rubberbandzooms(c.band), c.zooms);
    int x = 0, y = 0;
    rubberbandcentre(c.band, x, y);
    EXPECT_EQ(x, c.cx);
    EXPECT_EQ(y, c.cy);
  }
}

TEST(ZoomRectangle, ClosestStepFirstOfEqualWins) {
  const auto angle = [](int step) { return std::pow(0.96, step); };
  EXPECT_EQ(closestzoomstep(1.0, angle), 0);
  EXPECT_EQ(closestzoomstep(0.96 * 0.96, angle), 2);
  EXPECT_EQ(closestzoomstep(-1.0, angle), 340);
  EXPECT_EQ(closestzoomstep(0.5, [](int step) { return step < 5 ? 0.0 : 1.0; }), 0);  // ties: the first
  EXPECT_EQ(closestzoomstep(0.5, [](int step) { return std::abs(step - 7) * 0.1 + 0.5; }, 20), 7);
}

TEST(LeftClick, WhatAClickDoes) {
  EXPECT_EQ(leftclickaction(true, 3, false), Tclickaction::closepopup);
  EXPECT_EQ(leftclickaction(false, 0, false), Tclickaction::rubberband);
  EXPECT_EQ(leftclickaction(false, 0, true), Tclickaction::none);
  EXPECT_EQ(leftclickaction(false, 1, false), Tclickaction::chooseone);
  EXPECT_EQ(leftclickaction(false, 2, false), Tclickaction::popup);
  EXPECT_EQ(leftclickaction(false, 16, false), Tclickaction::popup);
  EXPECT_EQ(infowindowx(true, 960), 10);
  EXPECT_EQ(infowindowx(false, 960), 970);
}

TEST(Keys, WhatAdvancesAWaitingSlideShow) {
  for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_A, Qt::Key_Right, Qt::Key_F1, Qt::Key_F12})
    EXPECT_TRUE(advancesslideshow(key)) << key;
  for (int key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Pause, Qt::Key_CapsLock, Qt::Key_PageUp,
                  Qt::Key_PageDown, Qt::Key_Escape, Qt::Key_F11})
    EXPECT_FALSE(advancesslideshow(key)) << key;
}

// ---- Drag -----------------------------------------------------------------------------------------------

T3dvector row(const T3x3matrix& m, int i) { return {m.m[3 * i], m.m[3 * i + 1], m.m[3 * i + 2]}; }

T3dvector unitview(double x, double y) {
  T3dvector v(x, y, 1.0);
  v.Normalize();
  return v;
}

// The angle between where a grabbed sky direction appears after the step and the pointer.
double grabmiss(const T3x3matrix& before, const T3x3matrix& after, const T3dvector& start, const T3dvector& q) {
  const T3dvector grabbed = viewtoscene(start, before);
  return anglebetweenview(grabbed * after, q);
}

T3x3matrix cameraat(double longitude, double latitude, bool mirrored) {
  // Forward at the given J2000 direction (y the pole), right horizontal, up towards the pole.
  const T3dvector forward = polar_d(1.0, longitude, latitude);
  T3dvector right = T3dvector(0, 1, 0) % forward;
  right.Normalize();
  const T3dvector up = forward % right;
  if (mirrored) right = -right;
  return T3x3matrix(right.x, right.y, right.z, up.x, up.y, up.z, forward.x, forward.y, forward.z);
}

TEST(Drag, FreeTurnKeepsTheGrabbedSkyUnderThePointer) {
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirrored" : "plain");
    T3x3matrix camera = cameraat(0.3, 0.2, mirrored);
    const T3x3matrix before = camera;
    Tdrag drag;
    const T3dvector start = unitview(0.10, 0.05), q = unitview(-0.05, 0.12);
    begindrag(drag, tofloat(start), camera);
    dragturnview(drag, tofloat(q), camera, 0, mirrored);
    EXPECT_TRUE(drag.dragging);
    EXPECT_LT(grabmiss(before, camera, start, q), 2e-7);  // float directions
    // The axes stay orthonormal.
    EXPECT_NEAR(row(camera, 0) * row(camera, 1), 0.0, 1e-12);
    EXPECT_NEAR(length(row(camera, 2)), 1.0, 1e-12);
    // The next step starts where this one ended.
    EXPECT_EQ(drag.axes, camera);
    const T3x3matrix second = camera;
    const T3dvector q2 = unitview(-0.08, 0.02);
    dragturnview(drag, tofloat(q2), camera, 0, mirrored);
    EXPECT_LT(grabmiss(second, camera, q, q2), 2e-7);
  }
}

TEST(Drag, UprightTurnKeepsThePoleUpAndFollowsThePointer) {
  const T3x3matrix savedhorizon = horizonmatrix;
  T3x3matrix tilted;
  tilted.SetRotation(T3dvector(1, 0, 0), 35 * degree);  // a horizon frame tilted against the scene frame
  horizonmatrix = tilted;
  for (int mode : {1, 2}) {
    for (bool mirrored : {false, true}) {
      SCOPED_TRACE(std::to_string(mode) + (mirrored ? " mirrored" : ""));
      const T3x3matrix& frame = dragframe(mode);
      const T3dvector pole(frame.m[1], frame.m[4], frame.m[7]);
      // A camera upright in the frame: right perpendicular to the pole.
      const T3dvector forward = polar_d(1.0, 0.4, 0.3);
      T3dvector right = pole % forward;
      right.Normalize();
      T3dvector up = forward % right;
      if (mirrored) right = -right;
      T3x3matrix camera(right.x, right.y, right.z, up.x, up.y, up.z, forward.x, forward.y, forward.z);
      const T3x3matrix before = camera;
      Tdrag drag;
      const T3dvector start = unitview(0.010, 0.005), q = unitview(0.016, 0.012);
      begindrag(drag, tofloat(start), camera);
      dragturnview(drag, tofloat(q), camera, mode, mirrored);
      EXPECT_NEAR(row(camera, 0) * pole, 0.0, 1e-9);       // still upright
      EXPECT_GT(row(camera, 1) * pole, 0.0);                // pole towards the top
      EXPECT_LT(grabmiss(before, camera, start, q), 5e-5);  // the sky followed the pointer
    }
  }
  horizonmatrix = savedhorizon;
}

TEST(Drag, UprightTurnStopsShortOfThePoleAndTurnsAtMost15Degrees) {
  // Looking almost at the J2000 pole, pulling the sky far down (the view goes up).
  T3x3matrix camera = cameraat(0.0, 89.9 * degree, false);
  Tdrag drag;
  begindrag(drag, tofloat(unitview(0.0, 0.5)), camera);
  dragturnview(drag, tofloat(unitview(0.0, -0.5)), camera, 2, false);
  const T3dvector forward = row(camera, 2);
  const double latitude = std::atan2(forward.y, std::hypot(forward.x, forward.z));
  EXPECT_NEAR(latitude, pi / 2 - 2e-6, 1e-9);
  // On the equator, a sideways pull of 40 degrees turns by 15.
  camera = cameraat(0.0, 0.0, false);
  begindrag(drag, tofloat(unitview(-std::tan(20 * degree), 0.0)), camera);
  dragturnview(drag, tofloat(unitview(std::tan(20 * degree), 0.0)), camera, 2, false);
  const T3dvector f = row(camera, 2);
  EXPECT_NEAR(std::fabs(std::atan2(f.z, f.x)), 15 * degree, 1e-9);
}

}  // namespace
