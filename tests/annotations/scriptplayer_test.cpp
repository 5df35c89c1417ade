// The player on a fake clock and a fake host: what each line does, the exact replay after a timed action, the
// chart clock ending timed actions, slide navigation, jumps, sounds and clips, and the guards against a
// nested call, a jump to nowhere and a loop without a pause.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/annotations/scripttestsupport.h"

namespace {

using scripttest::ScriptTest;

constexpr double jd0 = 2460000.5;
constexpr double secondindays = 1.0 / 86400.0;

const char* const callout1 = "CALLOUT 0,0,0,0,ffffff,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,Uno";
const char* const callout2 = "CALLOUT 0,0,0,0,ffffff,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,Due";

class Player : public ScriptTest {
 protected:
  // Slide files SS000000.SIT .. of the fake format, each at jd0 + its number of days and zoom 100 + number.
  void slides(int n) {
    for (int i = 0; i < n; ++i) {
      currentjd = jd0 + i;
      zoomstep = 100 + i;
      char name[32];
      std::snprintf(name, sizeof name, "SS%06d.SIT", i);
      writeslide(name);
    }
    currentjd = 0;
    zoomstep = 0;
  }
  // Lets the chart clock reach the end tick of the running timed action (as the frame that reaches it does).
  void endtick() {
    host.now = simulationclock.slide.endtick;
    simulationclock.hooks.playscript = scripttimedactionended;
    simulationclock.step();
  }
  std::vector<std::string> callouttexts() const {
    std::vector<std::string> out;
    for (const Tcallout& c : callouts) out.push_back(c.text);
    return out;
  }
};

TEST_F(Player, AMovieIsReplayedToTheExactDateAndBothTextsShow) {
  slides(1);
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", callout1, "MOVIE CONT,1 h,0,10 s,SIMTIME,PRESERVECALLOUTS,SINGLE",
             callout2, "WAITKEY"});
  ASSERT_EQ(startscript(), 0);
  ASSERT_EQ(playscript(), 0);
  EXPECT_EQ(callouttexts(), (std::vector<std::string>{"Uno"}));
  EXPECT_TRUE(scripttimedaction());
  EXPECT_EQ(animating, 1);
  EXPECT_EQ(anim_mode, 1);
  EXPECT_EQ(anim_use_clock, 0);
  EXPECT_EQ(script_anim_flag, 0);
  EXPECT_EQ(simulationclock.slide.endtick - simulationclock.slide.starttick, 10000);
  // The animation runs in real time, unevenly.
  host.now += 3333;
  simulationclock.step();
  host.now += 1234;
  simulationclock.step();
  EXPECT_NE(currentjd, jd0);
  endtick();
  // Reloaded, and moved on by exactly the movie's simulated time: 1 h per second for 10 s.
  EXPECT_EQ(currentjd, jd0 + 36000.0 * secondindays);
  EXPECT_EQ(callouttexts(), (std::vector<std::string>{"Uno", "Due"}));
  EXPECT_FALSE(scripttimedaction());
  EXPECT_TRUE(scriptstate.waitingforkey);
  EXPECT_EQ(scriptstate.nextaction, 5);
}

TEST_F(Player, ASteppedMovieReplaysWholeStepsOnly) {
  slides(1);
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", "MOVIE STEP,1 min,0.3 s,1 s,SIMTIME,PRESERVECALLOUTS,SINGLE", "WAITKEY"});
  startscript();
  playscript();
  EXPECT_EQ(anim_mode, 0);
  EXPECT_DOUBLE_EQ(anim_wait, 0.3);
  endtick();
  // 1 s at one step per 0.3 s: three steps of a minute.
  EXPECT_DOUBLE_EQ(currentjd, jd0 + 180.0 * secondindays);
}

TEST_F(Player, AMovieWithoutWaitWaitsAHundredthOfASecond) {
  slides(1);
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", "MOVIE STEP,1 s,0,1 s,REALTIME,DELETECALLOUTS,SINGLE"});
  startscript();
  playscript();
  EXPECT_DOUBLE_EQ(anim_wait, 0.01);
  EXPECT_EQ(anim_use_clock, 1);
}

TEST_F(Player, APauseHoldsTheClockAndTheChartClockEndsIt) {
  slides(2);
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", "PAUSE 2 s", "NEWDIA \"SS000001.SIT\",Y,802", "WAITKEY"});
  startscript();
  EXPECT_EQ(scriptstate.currentslide, 0);
  EXPECT_EQ(scriptstate.nextaction, 1);
  ASSERT_EQ(playscript(), 0);
  EXPECT_EQ(anim_mode, 1);
  EXPECT_EQ(anim_step, 0);
  host.now += 1999;
  simulationclock.hooks.playscript = scripttimedactionended;
  simulationclock.step();
  EXPECT_TRUE(scripttimedaction());
  EXPECT_EQ(currentjd, jd0);
  host.now += 1;
  simulationclock.step();
  EXPECT_FALSE(scripttimedaction());
  EXPECT_EQ(currentjd, jd0 + 1);
  EXPECT_EQ(scriptstate.currentslide, 2);
  EXPECT_TRUE(scriptstate.waitingforkey);
  // The end: the next call has nothing left to run.
  EXPECT_EQ(playscript(), -1);
}

TEST_F(Player, TimedActionsSurviveTheWrapOfA32BitTickCount) {
  slides(1);
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", "PAUSE 1 s", "WAITKEY"});
  host.now = 0xFFFFFF00LL;  // 256 ms before a 32-bit millisecond count wraps
  startscript();
  playscript();
  EXPECT_EQ(simulationclock.slide.endtick, 0xFFFFFF00LL + 1000);
  simulationclock.hooks.playscript = scripttimedactionended;
  host.now += 500;
  simulationclock.step();
  EXPECT_TRUE(scripttimedaction());
  host.now += 500;
  simulationclock.step();
  EXPECT_FALSE(scripttimedaction());
  EXPECT_TRUE(scriptstate.waitingforkey);
}

TEST_F(Player, TheEasedInterpolationIsAtAFifthAndABitAfterAQuarterOfItsTime) {
  slides(2);
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", "INTERPOLATE 10 s,PRESERVECALLOUTS,NONLINEAR",
             "NEWDIA \"SS000001.SIT\",Y,802"});
  startscript();
  playscript();
  ASSERT_TRUE(scriptinterpolating());
  EXPECT_EQ(interpolationchoice.kind, 1);
  EXPECT_EQ(slide_interpolating, 1);
  const std::int64_t start = host.now;
  host.now = start + 2500;
  simulationclock.step();
  EXPECT_DOUBLE_EQ(interp_fraction, 0.15625);  // (3 - 0.5) * 0.0625
  EXPECT_DOUBLE_EQ(currentjd, jd0 + 0.15625);
  host.now = start + 5000;
  simulationclock.step();
  EXPECT_DOUBLE_EQ(currentjd, jd0 + 0.5);
  endtick();
  EXPECT_EQ(slide_interpolating, 0);
  EXPECT_EQ(currentjd, jd0 + 1);
  EXPECT_EQ(zoomstep, 101);
  EXPECT_EQ(scriptstate.currentslide, 2);
}

TEST_F(Player, AnInterpolationAtTheEndDoesNothingButStillStops) {
  slides(1);
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", "INTERPOLATE 10 s,PRESERVECALLOUTS,LINEAR", "PAUSE 1 s"});
  startscript();
  EXPECT_EQ(playscript(), 0);
  EXPECT_FALSE(scripttimedaction());
  EXPECT_EQ(animating, 0);
  EXPECT_EQ(scriptstate.nextaction, 2);
}

TEST_F(Player, SoundsAndClipsStartOnTheScriptClock) {
  slides(1);
  setscript({"NEWDIA \"SS000000.SIT\",Y,640", "PAUSE 2 s", "STARTSOUND tono.wav", "STARTAVI 10,20,0,0,0,clip.avi",
             "WAITKEY"});
  startscript();
  playscript();
  endtick();
  ASSERT_EQ(host.sounds.size(), 1u);
  EXPECT_EQ(host.sounds[0].path, scriptfile("tono.wav").string());
  EXPECT_EQ(host.sounds[0].ms, 2001);  // the NEWDIA and the pause before it
  ASSERT_EQ(host.clips.size(), 1u);
  EXPECT_EQ(host.clips[0].x, 10);
  EXPECT_EQ(host.clips[0].y, 20);
  EXPECT_EQ(host.clips[0].width, 640);
  EXPECT_EQ(host.clips[0].ms, 2001);
  syncavitime();
  ASSERT_EQ(host.cliptimes.size(), 1u);
  EXPECT_EQ(host.cliptimes[0], 2003);  // after the WAITKEY
}

TEST_F(Player, AFilmSkipsSoundsClipsAndBackwardJumpsButTakesForwardOnes) {
  slides(3);
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", "STARTSOUND tono.wav", "JUMP 3", "NEWDIA \"SS000001.SIT\",Y,802",
             "PAUSE 1 s", "NEWDIA \"SS000002.SIT\",Y,802", "STARTAVI 0,0,0,0,0,c.avi", "JUMP 1", "PAUSE 1 s"});
  host.film = true;
  startscript();
  playscript();
  EXPECT_TRUE(host.sounds.empty());
  EXPECT_TRUE(host.clips.empty());
  // The forward jump went to slide 3 and the backward one was skipped: the pause after it runs.
  EXPECT_EQ(scriptstate.currentslide, 5);
  EXPECT_EQ(scriptstate.nextaction, 9);
  EXPECT_EQ(currentjd, jd0 + 2);
}

TEST_F(Player, AJumpToASlideThatDoesNotExistIsIgnored) {
  slides(1);
  for (const char* jump : {"JUMP 0", "JUMP -1", "JUMP 7", "JUMP x"}) {
    SCOPED_TRACE(jump);
    setscript({"NEWDIA \"SS000000.SIT\",Y,802", jump, "PAUSE 1 s"});
    startscript();
    EXPECT_EQ(playscript(), 0);
    EXPECT_EQ(scriptstate.nextaction, 3);
    EXPECT_EQ(scriptstate.currentslide, 0);
    endtimedaction();
  }
}

TEST_F(Player, AJumpLoopWithoutAPauseEnds) {
  slides(1);
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", "JUMP 1"});
  startscript();
  EXPECT_EQ(playscript(), 0);
}

// However long the loop, it runs once round and stops where its jump led: the slide is read at the start, by
// the jump, and by the second taking of the jump, never once for each line of the script.
TEST_F(Player, ALongLoopWithoutAPauseRunsOnceRound) {
  slides(2);
  struct Tcase {
    const char* name;
    std::vector<std::string> lines;
    int currentslide;
  };
  std::vector<std::string> one = {"NEWDIA \"SS000000.SIT\",Y,802"};
  one.insert(one.end(), 3000, "X");
  one.push_back("JUMP 1");
  // Two slides that jump to each other.
  std::vector<std::string> two = {"NEWDIA \"SS000000.SIT\",Y,802"};
  two.insert(two.end(), 1500, "TIMEJUMP");
  two.push_back("JUMP 2");
  two.push_back("NEWDIA \"SS000001.SIT\",Y,802");
  two.insert(two.end(), 1500, "TIMEJUMP");
  two.push_back("JUMP 1");
  const Tcase cases[] = {{"one slide", one, 0}, {"two slides", two, 1502}};
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    setscript(c.lines);
    host.loaded.clear();
    ASSERT_EQ(startscript(false), 0);
    EXPECT_TRUE(host.loaded.empty());  // the play reads the first slide
    EXPECT_EQ(playscript(), 0);
    EXPECT_LE(host.loaded.size(), 4u);
    EXPECT_EQ(scriptstate.currentslide, c.currentslide);
    EXPECT_EQ(scriptstate.nextaction, c.currentslide + 1);
    // The next key plays the loop once round again.
    host.loaded.clear();
    EXPECT_EQ(playscript(), 0);
    EXPECT_LE(host.loaded.size(), 4u);
  }
}

TEST_F(Player, ANestedCallDuringALoadDoesNothing) {
  slides(2);
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", "PAUSE 1 s", "NEWDIA \"SS000001.SIT\",Y,802", "WAITKEY"});
  startscript();
  int nested = -2;
  host.duringload = [&nested] { nested = playscript(); };
  ASSERT_EQ(playscript(), 0);
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(scriptstate.nextaction, 2);  // the nested call ran nothing
  host.duringload = nullptr;
}

TEST_F(Player, SlideNavigation) {
  slides(3);
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", "PAUSE 1 s", "NEWDIA \"SS000001.SIT\",Y,802", "PAUSE 1 s",
             "NEWDIA \"SS000002.SIT\",Y,802", "PAUSE 1 s"});
  startscript();
  EXPECT_EQ(gotoslide(0), -1);
  EXPECT_EQ(gotoslide(4), -1);
  EXPECT_EQ(scriptstate.currentslide, 0);
  EXPECT_EQ(host.closes, 0);
  ASSERT_EQ(gotoslide(3), 0);
  EXPECT_EQ(scriptstate.currentslide, 4);
  EXPECT_EQ(currentjd, jd0 + 2);
  EXPECT_EQ(host.closes, 1);
  // Right after a move only the slide's NEWDIA stands before the position: a restart goes to the previous slide.
  ASSERT_EQ(restartslide(), 0);
  EXPECT_EQ(scriptstate.currentslide, 2);
  EXPECT_EQ(currentjd, jd0 + 1);
  // After a line of the slide has run, a restart rebuilds the slide itself.
  playscript();
  endtimedaction();
  ASSERT_EQ(restartslide(), 0);
  EXPECT_EQ(scriptstate.currentslide, 2);
  EXPECT_EQ(scriptstate.nextaction, 3);
  ASSERT_EQ(previousslide(), 0);
  EXPECT_EQ(scriptstate.currentslide, 0);
  EXPECT_EQ(previousslide(), 0);  // before the first slide
  EXPECT_EQ(scriptstate.currentslide, -1);
  EXPECT_EQ(previousslide(), -1);
  // nextslide on the last slide rebuilds it from its start.
  gotoslide(3);
  currentjd = 0;
  ASSERT_EQ(nextslide(), 0);
  EXPECT_EQ(scriptstate.currentslide, 4);
  EXPECT_EQ(currentjd, jd0 + 2);
}

TEST_F(Player, StoppingClearsEverything) {
  slides(1);
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", callout1, "PAUSE 5 s"});
  startscript();
  playscript();
  ASSERT_TRUE(scriptstate.running);
  stopscript();
  EXPECT_FALSE(scriptstate.running);
  EXPECT_FALSE(scripttimedaction());
  EXPECT_EQ(animating, 0);
  EXPECT_TRUE(callouts.empty());
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(host.fullscreenexits, 1);
  EXPECT_GE(host.toolbars, 1);
}

TEST_F(Player, CalloutsComeAndGo) {
  slides(1);
  setscript({"NEWDIA \"SS000000.SIT\",Y,802", callout1, callout2, "CALLOUT 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,Uno",
             "DELCALLOUT Uno", "SHOWJPG 1.5,2,3,4,c0000000,luna.jpg", "WAITKEY"});
  startscript();
  playscript();
  // Only the first of the two "Uno" went.
  ASSERT_EQ(callouttexts(), (std::vector<std::string>{"Due", "Uno", scriptfile("luna.jpg").string()}));
  EXPECT_EQ(callouts[2].kind, 1);
  EXPECT_EQ(callouts[2].boxx, 1.5);
  EXPECT_EQ(callouts[2].bordercolour, 0xC0000000u);
  EXPECT_EQ(callouts[0].textcolour, 0xFFFFFFu);
}

TEST_F(Player, TheReferenceWidthFollowsTheSlide) {
  slides(2);
  setscript({"NEWDIA \"SS000000.SIT\",Y,1024", "WAITKEY", "NEWDIA \"SS000001.SIT\",Y,0", "WAITKEY"});
  startscript();
  EXPECT_EQ(scriptstate.referencewidth, 1024);
  playscript();
  playscript();
  EXPECT_EQ(scriptstate.referencewidth, 802);
}

}  // namespace
