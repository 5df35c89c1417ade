// The chart's keys as the command table carries them out: zoom, limit offsets, names cycle, time keys, the
// lock question before turning the view, mirrored panning, the animation step and the undo snapshots they take.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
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
#include "shell/dispatcher.h"
#include "shell/undo.h"
#include "testsupport.h"
#include "tests/chart/charttestsupport.h"

namespace {

class ChartKeys : public charttest::ChartTest {
 protected:
  void SetUp() override {
    testapplication();
    ChartTest::SetUp();
    undoring.reset();
    chartcommandstate.reset();
    windowservices.setanswerer(&prompter);
    currentjd = 2451545.0;
  }
  void TearDown() override {
    windowservices.setanswerer(nullptr);
    undoring.reset();
    removeundofolder();
    chartcommandstate.reset();
    ChartTest::TearDown();
  }
  // The texts of the questions asked so far.
  std::vector<std::string> asked() const {
    std::vector<std::string> texts;
    for (const auto& q : prompter.asked) texts.push_back(q.text);
    return texts;
  }
  // The undo snapshots the commands took and kept (the ring's snapshots since the test began).
  static int snapshots() { return undoring.current; }
  Tuserfolders folders;
  Tscriptedprompter prompter;
};

// Each row: the zoom step before, the command, the step after (keys Z, Shift+Z, Ctrl+Z, Ctrl+Shift+Z).
TEST_F(ChartKeys, ZoomKeysStopAtTheTableEnds) {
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
    menucommand(r.id);
    EXPECT_EQ(zoomstep, r.after) << commandid(r.id) << " from " << r.before;
  }
  EXPECT_EQ(snapshots(), 8);
}

TEST_F(ChartKeys, StarOffsetStopsAtFiveMagnitudes) {
  star_mag_offset = 250;
  for (int i = 0; i < 6; ++i) menucommand(Tcommand::keys);
  EXPECT_EQ(star_mag_offset, 500);
  menucommand(Tcommand::keyctrlshifts);
  EXPECT_EQ(star_mag_offset, 490);
  deepsky_mag_offset = -480;
  menucommand(Tcommand::keyshifto);
  EXPECT_EQ(deepsky_mag_offset, -500);
  deepsky_mag_offset = INT32_MIN;  // left unset by a situation file: counts as 0
  menucommand(Tcommand::keyctrlo);
  EXPECT_EQ(deepsky_mag_offset, 10);
  EXPECT_TRUE(asked().empty());
}

TEST_F(ChartKeys, HiddenStarsAskFirstAndNoStillMovesTheOffset) {
  show_stars = 0;
  star_mag_offset = 0;
  prompter.answers = {Tanswer::no, Tanswer::yes};
  menucommand(Tcommand::keys);  // No
  EXPECT_EQ(show_stars, 0);
  EXPECT_EQ(star_mag_offset, 50);
  menucommand(Tcommand::keys);  // Yes: the stars come back, the offset stays
  EXPECT_EQ(show_stars, 1);
  EXPECT_EQ(star_mag_offset, 50);
  EXPECT_EQ(asked(), (std::vector<std::string>{uistring(ui::askstars), uistring(ui::askstars)}));
}

TEST_F(ChartKeys, ConstellationNamesCycle) {
  show_constellations = 1;
  constellation_names = 0;
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    menucommand(Tcommand::keym);
    seen.push_back(constellation_names);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 1}));
  // Hidden constellations and Yes: shown with mode 1.
  show_constellations = 0;
  constellation_names = 0;
  prompter.answers = {Tanswer::yes};
  menucommand(Tcommand::keym);
  EXPECT_EQ(show_constellations, 1);
  EXPECT_EQ(constellation_names, 1);
}

// Each row: the command and the change of the clock in days, with an animation step of 60 s.
TEST_F(ChartKeys, TimeKeys) {
  anim_step = 60;
  struct Row {
    Tcommand id;
    double days;
  };
  using C = Tcommand;
  const Row rows[] = {{C::keyt, 60.0 / 86400},         {C::keyshiftt, -60.0 / 86400}, {C::keyctrlt, 6.0 / 86400},
                      {C::keyctrlshiftt, -6.0 / 86400}, {C::keypadplus, 1.0 / 24},     {C::keypadminus, -1.0 / 24},
                      {C::keypadmultiply, 1.0},         {C::keypaddivide, -1.0},       {C::stepforward, 60.0 / 86400},
                      {C::stepback, -60.0 / 86400},     {C::timestep, 60.0 / 86400},
                      {C::animationstepforward, 60.0 / 86400}, {C::animationstepback, -60.0 / 86400}};
  for (const Row& r : rows) {
    const double before = currentjd;
    menucommand(r.id);
    EXPECT_NEAR(currentjd - before, r.days, 1e-9) << commandid(r.id);
  }
  EXPECT_EQ(snapshots(), static_cast<int>(std::size(rows)));
}

TEST_F(ChartKeys, KeypadStarIsOneDayWhateverTheStep) {
  anim_step = -3600;
  menucommand(Tcommand::keypadmultiply);
  EXPECT_DOUBLE_EQ(currentjd, 2451546.0);
}

TEST_F(ChartKeys, LockedViewAsksBeforeTurningAndNoLeavesEverything) {
  pointing_mode = 3;
  const T3x3matrix before = skycamera.view;
  prompter.answers = {Tanswer::no};
  menucommand(Tcommand::keyleft);  // Left, answered No
  EXPECT_EQ(asked(), std::vector<std::string>{uistring(ui::unlockquestion)});
  EXPECT_EQ(pointing_mode, 3);
  EXPECT_EQ(snapshots(), 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(skycamera.view.m[i], before.m[i]);
  // Insert rolls without asking.
  menucommand(Tcommand::keyinsert);
  EXPECT_EQ(asked().size(), 1u);
  EXPECT_EQ(snapshots(), 1);
  EXPECT_NE(skycamera.view.m[0], before.m[0]);
  // Yes unlocks and turns.
  prompter.answers = {Tanswer::yes};
  menucommand(Tcommand::keyleft);
  EXPECT_EQ(pointing_mode, 0);
  EXPECT_EQ(snapshots(), 2);
}

TEST_F(ChartKeys, MirroredViewPansTheOtherWay) {
  setzoomstep(100);  // a narrow field: a small turn
  menucommand(Tcommand::keyleft);
  const double plain = skycamera.view.m[6];  // x of the forward row after Left
  skycamera.view = identitymatrix;
  mirror_view = 1;
  menucommand(Tcommand::keyleft);
  EXPECT_NE(plain, 0.0);
  EXPECT_NEAR(skycamera.view.m[6], -plain, 1e-12);
  // 0.1 of the half extent: forward.x = -sin(0.1 hx) without the mirror.
  EXPECT_NEAR(plain, -std::sin(0.1 * chartview.hx), 1e-12);
}

TEST_F(ChartKeys, AnimationStepGrowsShrinksAndReverses) {
  anim_step_text = "1 m";
  anim_step = 60;
  menucommand(Tcommand::animationfaster);
  EXPECT_GT(anim_step, 60);
  menucommand(Tcommand::animationslower);
  EXPECT_DOUBLE_EQ(anim_step, 60);
  menucommand(Tcommand::animationreverse);
  EXPECT_DOUBLE_EQ(anim_step, -60);
  EXPECT_EQ(anim_step_text[0], '-');
  EXPECT_DOUBLE_EQ(static_cast<double>(parsetimespan(anim_step_text.c_str())), -60.0);
  menucommand(Tcommand::animationfaster);  // grows in magnitude when negative
  EXPECT_LT(anim_step, -60);
  EXPECT_EQ(snapshots(), 4);
}

// Ctrl+I reverses the step: the text keeps one sign, in front of the number, whatever sign it had.
TEST_F(ChartKeys, ReversedStepReadsWithOneSign) {
  struct Row {
    const char* before;
    const char* after;
  };
  const Row rows[] = {{"+5 min", "-5 min"}, {"5 min", "-5 min"}, {"-5 min", "5 min"}, {" 5 min", " -5 min"},
                      {" +2 h", " -2 h"},   {"-0.5 s", "0.5 s"}};
  for (const Row& r : rows) {
    anim_step_text = r.before;
    anim_step = static_cast<double>(parsetimespan(r.before));
    menucommand(Tcommand::animationreverse);
    EXPECT_EQ(anim_step_text, r.after) << r.before;
    EXPECT_DOUBLE_EQ(anim_step, -static_cast<double>(parsetimespan(r.before))) << r.before;
  }
  // The menu's animation item says the new step.
  anim_use_clock = 0;
  anim_mode = 0;
  animating = 0;
  anim_step_text = "+5 min";
  anim_step = 300;
  menucommand(Tcommand::animationreverse);
  EXPECT_EQ(querycommand(Tcommand::animation).text, "Avvia animazione a -5 min/passo");
}

TEST_F(ChartKeys, AnimationStartsWithASnapshotAndStopsWithout) {
  animating = 0;
  menucommand(Tcommand::animation);
  EXPECT_EQ(animating, 1);
  EXPECT_EQ(snapshots(), 1);
  menucommand(Tcommand::animation);
  EXPECT_EQ(animating, 0);
  EXPECT_EQ(snapshots(), 1);
}

TEST_F(ChartKeys, UnknownIdsChangeNoSetting) {
  const Tdisplaywords words = displaywords;
  const int zoom = zoomstep;
  const double jd = currentjd;
  for (int id : {0, 1, 9999}) menucommand(tocommand(id));
  EXPECT_EQ(zoomstep, zoom);
  EXPECT_EQ(currentjd, jd);
  EXPECT_EQ(std::memcmp(&words, &displaywords, sizeof words), 0);
  EXPECT_EQ(snapshots(), 0);
}

}  // namespace
