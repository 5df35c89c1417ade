// The main frame: exit questions through the scripted prompter, bar toggles, help topics, hand-overs.
#include "shell/mainframe.h"

#include <QAction>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>

#include "annotations/script.h"
#include "chart/startup/chartstate.h"
#include "chart/startup/loader.h"
#include "core/solarsystem/bodies.h"
#include "shell/commandline.h"
#include "widgets/windowservices.h"
#include "shell/media.h"
#include "shell/memoryrelief.h"
#include "shell/preferences.h"
#include "shell/skyview.h"
#include "shell/undo.h"
#include "sky/sectors.h"
#include "tests/chart/chartdatatest.h"
#include "testsupport.h"

namespace {

// A script in memory of `count` slides, changed since it was last saved.
void modifiedscript(int count) {
  resetscript();
  for (int i = 0; i < count; ++i) scriptactions.push_back(TSingleAction{"NEWDIA, \"\", \"Diapositiva\", 802"});
  scriptstate.modified = true;
}

class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    framestate.reset();
    preferences.reset();
    resetscript();
    chooser.install(prompter);
    view = new TClientWindow;
    frame = std::make_unique<TDecoratedFrame2>(view);
  }
  void TearDown() override {
    frame.reset();
    windowservices.setanswerer(nullptr);
    windowservices.resetsession();
    avirecording = false;
    resetscript();
    commandqueue.reset();
  }
  Tuserfolders folders;
  Tscriptedprompter prompter;
  Tscriptedfilechooser chooser;
  TClientWindow* view = nullptr;
  std::unique_ptr<TDecoratedFrame2> frame;
};

TEST_F(Frame, UnsavedScriptCancelAsksNothingElse) {
  modifiedscript(3);
  prompter.answers = {Tanswer::cancel};
  EXPECT_FALSE(frame->canclose());
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text, "Lo script in memoria non \xE8 stato salvato. Salvare?");
  EXPECT_EQ(prompter.asked[0].caption, "Attenzione");
  EXPECT_EQ(prompter.asked[0].buttons, Tbuttons::yesnocancel);
  EXPECT_EQ(ask_on_exit, 1);
}

// Yes to the script question asks for the package to write; cancelling that keeps the program open.
TEST_F(Frame, ScriptThatIsNotSavedKeepsTheProgramOpen) {
  modifiedscript(1);
  prompter.answers = {Tanswer::yes};
  EXPECT_FALSE(frame->canclose());
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_TRUE(chooser.asked[0].save);
  EXPECT_TRUE(scriptstate.modified);
  EXPECT_EQ(ask_on_exit, 1);
}

TEST_F(Frame, SituationQuestionCancelThenNo) {
  prompter.answers = {Tanswer::cancel};
  EXPECT_FALSE(frame->canclose());
  EXPECT_EQ(ask_on_exit, 1);  // asked again at the next attempt
  prompter.answers = {Tanswer::no};
  EXPECT_TRUE(frame->canclose());
  ASSERT_EQ(prompter.asked.size(), 2u);
  EXPECT_EQ(prompter.asked[1].text, "Si desidera utilizzare la situazione corrente al prossimo avvio ?");
  EXPECT_EQ(prompter.asked[1].caption, "Uscita dal programma");
  EXPECT_EQ(preferences.alternatestartup, 0);
  EXPECT_EQ(ask_on_exit, 0);
  // Not asked again.
  EXPECT_TRUE(frame->canclose());
  EXPECT_EQ(prompter.asked.size(), 2u);
}

TEST_F(Frame, SituationQuestionYesSavesTheExitSituation) {
  modifiedscript(0);  // an empty script is not asked about
  nightmode = 1;
  const std::string exitsituation = quicksituationfile(-1);
  ASSERT_FALSE(std::filesystem::exists(exitsituation));
  prompter.answers = {Tanswer::yes};
  EXPECT_TRUE(frame->canclose());
  EXPECT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(preferences.alternatestartup, 1);
  EXPECT_GT(std::filesystem::file_size(exitsituation), 0u);
  EXPECT_EQ(nightmode, 0);
}

// The end of the session (SIGTERM, SIGINT) closes the window at once: no question keeps the session waiting, not
// even the one for a script that was not saved.
TEST_F(Frame, TheSessionsEndClosesWithoutAQuestion) {
  modifiedscript(2);
  frame->show();
  frame->endsession();
  EXPECT_FALSE(frame->isVisible());
  EXPECT_TRUE(prompter.asked.empty());
  EXPECT_EQ(ask_on_exit, 0);
}

// The end of the session while a film is written: the window stays until the film's command is over (closed
// under it, the film would lose the chart it draws and its end would show the window again), then closes.
TEST_F(Frame, TheSessionsEndDuringAFilmClosesOnceTheFilmIsWritten) {
  frame->show();
  avirecording = true;
  frame->endsession();
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(windowservices.sessionended()) << "nothing more is asked meanwhile";
  avirecording = false;
  frame->closeafterwork();
  EXPECT_FALSE(frame->isVisible());
  EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(Frame, CloseEventFollowsTheAnswer) {
  frame->show();
  prompter.answers = {Tanswer::cancel};
  frame->close();
  EXPECT_TRUE(frame->isVisible());
  prompter.answers = {Tanswer::no};
  frame->close();
  EXPECT_FALSE(frame->isVisible());
  EXPECT_FALSE(view->ready());  // no idle pass loads the chart again
}

TEST_F(Frame, HelpTopics) {
  EXPECT_EQ(helptopic(2801, 0, 0), 2801);
  EXPECT_EQ(helptopic(0, 0, 2001), 22001);
  EXPECT_EQ(helptopic(0, 0, 0), 666);
  EXPECT_EQ(helptopic(0, 4010, 2001), 4010);
  EXPECT_EQ(helptopic(2801, 4010, 2001), 2801);
}

TEST_F(Frame, StatusBarsAndToolbarToggle) {
  auto* bar1 = new QWidget;
  auto* bar2 = new QWidget;
  auto* bar3 = new QWidget;
  for (QWidget* bar : {bar1, bar2, bar3}) bar->setFixedHeight(20);
  frame->setstatusbars(bar1, bar2, bar3);
  auto* toolbar = new QToolBar;
  frame->settoolbar(toolbar);
  frame->show();
  QAction* statusaction = frame->commandaction(Tcommand::statusbars);
  ASSERT_NE(statusaction, nullptr);
  EXPECT_TRUE(statusaction->isChecked());
  frame->frameviewcommand(Tcommand::statusbars);
  EXPECT_FALSE(statusbarsshown);
  EXPECT_FALSE(statusaction->isChecked());
  EXPECT_FALSE(bar1->isVisible());
  EXPECT_FALSE(bar3->isVisible());
  frame->frameviewcommand(Tcommand::statusbars);
  EXPECT_TRUE(statusbarsshown);
  EXPECT_TRUE(statusaction->isChecked());
  EXPECT_TRUE(bar2->isVisible());
  QApplication::processEvents();
  // Bar 1 directly under the sky view, bar 3 lowest.
  EXPECT_LT(view->geometry().bottom(), bar1->geometry().top() + 1);
  EXPECT_LT(bar1->geometry().top(), bar2->geometry().top());
  EXPECT_LT(bar2->geometry().top(), bar3->geometry().top());
  frame->frameviewcommand(Tcommand::toolbar);
  EXPECT_FALSE(toolbarshown);
  EXPECT_FALSE(toolbar->isVisible());
  EXPECT_FALSE(frame->commandaction(Tcommand::toolbar)->isChecked());
  frame->frameviewcommand(Tcommand::toolbar);
  EXPECT_TRUE(toolbar->isVisible());
}

// The main frame over the build's chart data.
class FrameWithChart : public charttest::ChartDataTest {
 protected:
  void SetUp() override {
    ChartDataTest::SetUp();
    framestate.reset();
    windowservices.setanswerer(&prompter);
    view = new TClientWindow;
    frame = std::make_unique<TDecoratedFrame2>(view);
  }
  void TearDown() override {
    frame.reset();
    windowservices.setanswerer(nullptr);
  }
  Tscriptedprompter prompter;
  TClientWindow* view = nullptr;
  std::unique_ptr<TDecoratedFrame2> frame;
};

// The planets' textures and the sky sectors a frame loaded are all freed (the store keeps its headers).
TEST_F(FrameWithChart, ReclaimMemoryFreesTheTexturesAndTheSectors) {
  headless::Tscene scene;
  scene.width = 640;
  scene.height = 400;
  scene.target = bodyjupiter;  // near enough to be drawn with its texture
  scene.zoomstep = 200;
  headless::set(scene);
  headless::frame();
  headless::frame();
  ASSERT_GT(chartmemory().texturebytes, 0u);
  ASSERT_GT(sectorstore.loadedsectors, 0);
  reclaimmemory();
  EXPECT_EQ(chartmemory().texturebytes, 0u);
  EXPECT_EQ(sectorstore.totalstarbytes, 0);
  for (const Tsectorheader& h : sectorstore.headers) {
    EXPECT_EQ(h.starlevel, 0);
    EXPECT_EQ(h.deepskylevel, 0);
  }
  // The chart draws again, reading what it needs.
  headless::frame();
  EXPECT_GT(sectorstore.totalstarbytes, 0);
}

// Closing the program frees the chart data, and no idle pass of the sky view loads them again (a suite of its
// own: it ends the chart of its suite).
class ClosingFrame : public FrameWithChart {};

TEST_F(ClosingFrame, ClosingFreesTheChartData) {
  ASSERT_EQ(chartdata_loaded, 1);
  ask_on_exit = 0;
  frame->show();
  frame->close();
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(chartdata_loaded, 0);
  EXPECT_FALSE(view->ready());
}

}  // namespace
