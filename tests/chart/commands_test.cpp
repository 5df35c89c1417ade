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
#include "core/base/uistrings.h"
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
    int before;
    Tcommand id;
    int after;
  };
  using C = Tcommand;
  const Row rows[] = {{335, C::keyz, 340},  {4, C::keyshiftz, 0},      {12, C::keyz, 22},
                      {12, C::keyshiftz, 2}, {340, C::keyctrlz, 340},   {0, C::keyctrlshiftz, 0},
                      {100, C::keyctrlz, 101}, {100, C::keyctrlshiftz, 99}};
  for (const Row& r : rows) {
    setzoomstep(r.before);
    skyviewcommand(r.id);
    EXPECT_EQ(zoomstep, r.after) << commandid(r.id) << " from " << r.before;
  }
  EXPECT_EQ(snapshots, 8);
}

TEST_F(ChartCommands, StarOffsetStopsAtFiveMagnitudes) {
  star_mag_offset = 250;
  for (int i = 0; i < 6; ++i) skyviewcommand(Tcommand::keys);
  EXPECT_EQ(star_mag_offset, 500);
  skyviewcommand(Tcommand::keyctrlshifts);
  EXPECT_EQ(star_mag_offset, 490);
  deepsky_mag_offset = -480;
  skyviewcommand(Tcommand::keyshifto);
  EXPECT_EQ(deepsky_mag_offset, -500);
  EXPECT_TRUE(asked.empty());
}

TEST_F(ChartCommands, HiddenStarsAskFirstAndNoStillMovesTheOffset) {
  show_stars = 0;
  star_mag_offset = 0;
  skyviewcommand(Tcommand::keys);  // No
  EXPECT_EQ(show_stars, 0);
  EXPECT_EQ(star_mag_offset, 50);
  answer = true;
  skyviewcommand(Tcommand::keys);  // Yes: the stars come back, the offset stays
  EXPECT_EQ(show_stars, 1);
  EXPECT_EQ(star_mag_offset, 50);
  EXPECT_EQ(asked, (std::vector<int>{ui::askstars.index, ui::askstars.index}));
}

TEST_F(ChartCommands, ConstellationNamesCycle) {
  show_constellations = 1;
  constellation_names = 0;
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    skyviewcommand(Tcommand::keym);
    seen.push_back(constellation_names);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 1}));
  // Hidden constellations and Yes: shown with mode 1.
  show_constellations = 0;
  constellation_names = 0;
  answer = true;
  skyviewcommand(Tcommand::keym);
  EXPECT_EQ(show_constellations, 1);
  EXPECT_EQ(constellation_names, 1);
}

// Each row: the command and the change of the clock in days, with an animation step of 60 s.
TEST_F(ChartCommands, TimeKeys) {
  anim_step = 60;
  struct Row {
    Tcommand id;
    double days;
  };
  using C = Tcommand;
  const Row rows[] = {{C::keyt, 60.0 / 86400},         {C::keyshiftt, -60.0 / 86400}, {C::keyctrlt, 6.0 / 86400},
                      {C::keyctrlshiftt, -6.0 / 86400}, {C::keypadplus, 1.0 / 24},     {C::keypadminus, -1.0 / 24},
                      {C::keypadmultiply, 1.0},         {C::keypaddivide, -1.0}};
  for (const Row& r : rows) {
    const double before = currentjd;
    skyviewcommand(r.id);
    EXPECT_NEAR(currentjd - before, r.days, 1e-9) << commandid(r.id);
  }
}

TEST_F(ChartCommands, KeypadStarIsOneDayWhateverTheStep) {
  anim_step = -3600;
  skyviewcommand(Tcommand::keypadmultiply);
  EXPECT_DOUBLE_EQ(currentjd, 2451546.0);
}

TEST_F(ChartCommands, LockedViewAsksBeforeTurningAndNoLeavesEverything) {
  pointing_mode = 3;
  const T3x3matrix before = skycamera.view;
  skyviewcommand(Tcommand::keyleft);  // Left, answered No
  EXPECT_EQ(asked, std::vector<int>{ui::unlockquestion.index});
  EXPECT_EQ(pointing_mode, 3);
  EXPECT_EQ(snapshots, 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(skycamera.view.m[i], before.m[i]);
  // Insert rolls without asking.
  skyviewcommand(Tcommand::keyinsert);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(snapshots, 1);
  EXPECT_NE(skycamera.view.m[0], before.m[0]);
  // Yes unlocks and turns.
  answer = true;
  skyviewcommand(Tcommand::keyleft);
  EXPECT_EQ(pointing_mode, 0);
  EXPECT_EQ(snapshots, 2);
}

TEST_F(ChartCommands, MirroredViewPansTheOtherWay) {
  setzoomstep(100);  // a narrow field: a small turn
  skyviewcommand(Tcommand::keyleft);
  const double plain = skycamera.view.m[6];  // x of the forward row after Left
  skycamera.view = identitymatrix;
  mirror_view = 1;
  skyviewcommand(Tcommand::keyleft);
  EXPECT_NE(plain, 0.0);
  EXPECT_NEAR(skycamera.view.m[6], -plain, 1e-12);
  // 0.1 of the half extent: forward.x = -sin(0.1 hx) without the mirror.
  EXPECT_NEAR(plain, -std::sin(0.1 * chartview.hx), 1e-12);
}

TEST_F(ChartCommands, AnimationStepGrowsShrinksAndReverses) {
  anim_step_text = "1 m";
  anim_step = 60;
  skyviewcommand(Tcommand::animationfaster);
  EXPECT_GT(anim_step, 60);
  skyviewcommand(Tcommand::animationslower);
  EXPECT_DOUBLE_EQ(anim_step, 60);
  skyviewcommand(Tcommand::animationreverse);
  EXPECT_DOUBLE_EQ(anim_step, -60);
  EXPECT_EQ(anim_step_text[0], '-');
  EXPECT_DOUBLE_EQ(static_cast<double>(parsetimespan(anim_step_text.c_str())), -60.0);
  skyviewcommand(Tcommand::animationfaster);  // grows in magnitude when negative
  EXPECT_LT(anim_step, -60);
}

TEST_F(ChartCommands, AnimationStartsWithASnapshotAndStopsWithout) {
  animating = 0;
  skyviewcommand(Tcommand::animation);
  EXPECT_EQ(animating, 1);
  EXPECT_EQ(snapshots, 1);
  skyviewcommand(Tcommand::animation);
  EXPECT_EQ(animating, 0);
  EXPECT_EQ(snapshots, 1);
}

TEST_F(ChartCommands, UnknownIdsChangeNothing) {
  view_dirty = 0;
  for (int id : {0, 1, 1304, 9999}) skyviewcommand(tocommand(id));
  EXPECT_EQ(view_dirty, 0);
  EXPECT_EQ(snapshots, 0);
}

}  // namespace
