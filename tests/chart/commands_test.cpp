// The chart's own commands: zoom, limit offsets, names cycle, time keys, the lock question before turning
// the view, mirrored panning and the undo snapshots they take.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chart/frame/commands.h"
#include "chart/view/camera.h"
#include "chart/view/display.h"
#include "core/base/angletext.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "tests/chart/charttestsupport.h"

namespace {

class ChartCommands : public charttest::ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    chartcommandstate.reset();
    chartcommandhooks.reset();
    chartcommandhooks.askyes = [this](int text, int) {
      asked.push_back(text);
      return answer;
    };
    chartcommandhooks.undosnapshot = [this] { ++snapshots; };
    chartcommandhooks.undodrop = [this] { --snapshots; };
    currentjd = 2451545.0;
  }
  void TearDown() override {
    chartcommandhooks.reset();
    chartcommandstate.reset();
    ChartTest::TearDown();
  }
  std::vector<int> asked;
  bool answer = false;
  int snapshots = 0;
};

// Each row: the zoom step before, the command, the step after (keys Z, Shift+Z, Ctrl+Z, Ctrl+Shift+Z).
TEST_F(ChartCommands, ZoomKeysStopAtTheTableEnds) {
  struct Row {
    int before, id, after;
  };
  const Row rows[] = {{335, 1101, 340}, {4, 1102, 0},     {12, 1101, 22}, {12, 1102, 2},
                      {340, 1161, 340}, {0, 1162, 0},     {100, 1161, 101}, {100, 1162, 99}};
  for (const Row& r : rows) {
    setzoomstep(r.before);
    skyviewcommand(r.id);
    EXPECT_EQ(zoomstep, r.after) << r.id << " from " << r.before;
  }
  EXPECT_EQ(snapshots, 8);
}

TEST_F(ChartCommands, StarOffsetStopsAtFiveMagnitudes) {
  star_mag_offset = 250;
  for (int i = 0; i < 6; ++i) skyviewcommand(1103);
  EXPECT_EQ(star_mag_offset, 500);
  skyviewcommand(1144);
  EXPECT_EQ(star_mag_offset, 490);
  deepsky_mag_offset = -480;
  skyviewcommand(1171);
  EXPECT_EQ(deepsky_mag_offset, -500);
  EXPECT_TRUE(asked.empty());
}

TEST_F(ChartCommands, HiddenStarsAskFirstAndNoStillMovesTheOffset) {
  show_stars = 0;
  star_mag_offset = 0;
  skyviewcommand(1103);  // No
  EXPECT_EQ(show_stars, 0);
  EXPECT_EQ(star_mag_offset, 50);
  answer = true;
  skyviewcommand(1103);  // Yes: the stars come back, the offset stays
  EXPECT_EQ(show_stars, 1);
  EXPECT_EQ(star_mag_offset, 50);
  EXPECT_EQ(asked, (std::vector<int>{40087 - 40000, 40087 - 40000}));
}

TEST_F(ChartCommands, ConstellationNamesCycle) {
  show_constellations = 1;
  constellation_names = 0;
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    skyviewcommand(1123);
    seen.push_back(constellation_names);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 1}));
  // Hidden constellations and Yes: shown with mode 1.
  show_constellations = 0;
  constellation_names = 0;
  answer = true;
  skyviewcommand(1123);
  EXPECT_EQ(show_constellations, 1);
  EXPECT_EQ(constellation_names, 1);
}

// Each row: the command and the change of the clock in days, with an animation step of 60 s.
TEST_F(ChartCommands, TimeKeys) {
  anim_step = 60;
  struct Row {
    int id;
    double days;
  };
  const Row rows[] = {{1133, 60.0 / 86400}, {1134, -60.0 / 86400}, {1135, 6.0 / 86400}, {1136, -6.0 / 86400},
                      {1183, 1.0 / 24},     {1182, -1.0 / 24},     {1181, 1.0},         {1180, -1.0}};
  for (const Row& r : rows) {
    const double before = currentjd;
    skyviewcommand(r.id);
    EXPECT_NEAR(currentjd - before, r.days, 1e-9) << r.id;
  }
}

TEST_F(ChartCommands, KeypadStarIsOneDayWhateverTheStep) {
  anim_step = -3600;
  skyviewcommand(1181);
  EXPECT_DOUBLE_EQ(currentjd, 2451546.0);
}

TEST_F(ChartCommands, LockedViewAsksBeforeTurningAndNoLeavesEverything) {
  pointing_mode = 3;
  const T3x3matrix before = skycamera.view;
  skyviewcommand(2021);  // Left, answered No
  EXPECT_EQ(asked, std::vector<int>{40081 - 40000});
  EXPECT_EQ(pointing_mode, 3);
  EXPECT_EQ(snapshots, 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(skycamera.view.m[i], before.m[i]);
  // Insert rolls without asking.
  skyviewcommand(2141);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(snapshots, 1);
  EXPECT_NE(skycamera.view.m[0], before.m[0]);
  // Yes unlocks and turns.
  answer = true;
  skyviewcommand(2021);
  EXPECT_EQ(pointing_mode, 0);
  EXPECT_EQ(snapshots, 2);
}

TEST_F(ChartCommands, MirroredViewPansTheOtherWay) {
  setzoomstep(100);  // a narrow field: a small turn
  skyviewcommand(2021);
  const double plain = skycamera.view.m[6];  // x of the forward row after Left
  skycamera.view = identitymatrix;
  mirror_view = 1;
  skyviewcommand(2021);
  EXPECT_NE(plain, 0.0);
  EXPECT_NEAR(skycamera.view.m[6], -plain, 1e-12);
  // 0.1 of the half extent: forward.x = -sin(0.1 hx) without the mirror.
  EXPECT_NEAR(plain, -std::sin(0.1 * chartview.hx), 1e-12);
}

TEST_F(ChartCommands, AnimationStepGrowsShrinksAndReverses) {
  anim_step_text = "1 m";
  anim_step = 60;
  skyviewcommand(2085);
  EXPECT_GT(anim_step, 60);
  skyviewcommand(2025);
  EXPECT_DOUBLE_EQ(anim_step, 60);
  skyviewcommand(2026);
  EXPECT_DOUBLE_EQ(anim_step, -60);
  EXPECT_EQ(anim_step_text[0], '-');
  EXPECT_DOUBLE_EQ(static_cast<double>(parsetimespan(anim_step_text.c_str())), -60.0);
  skyviewcommand(2085);  // grows in magnitude when negative
  EXPECT_LT(anim_step, -60);
}

TEST_F(ChartCommands, AnimationStartsWithASnapshotAndStopsWithout) {
  animating = 0;
  skyviewcommand(2084);
  EXPECT_EQ(animating, 1);
  EXPECT_EQ(snapshots, 1);
  skyviewcommand(2084);
  EXPECT_EQ(animating, 0);
  EXPECT_EQ(snapshots, 1);
}

TEST_F(ChartCommands, UnknownIdsChangeNothing) {
  view_dirty = 0;
  for (int id : {0, 1, 1304, 9999}) skyviewcommand(id);
  EXPECT_EQ(view_dirty, 0);
  EXPECT_EQ(snapshots, 0);
}

}  // namespace
