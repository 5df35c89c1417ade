// The main frame: exit questions through the scripted prompter, bar toggles, help topics, hand-overs.
#include "shell/mainframe.h"

#include <QAction>
#include <QToolBar>

#include <gtest/gtest.h>

#include "shell/commandline.h"
#include "shell/preferences.h"
#include "shell/services.h"
#include "shell/skyview.h"
#include "testsupport.h"

namespace {

class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    services.reset();
    framestate.reset();
    preferences.reset();
    setprompter(&prompter);
    view = new TClientWindow;
    frame = std::make_unique<TDecoratedFrame2>(view);
  }
  void TearDown() override {
    frame.reset();
    setprompter(nullptr);
    services.reset();
    commandqueue.reset();
  }
  Tscriptedprompter prompter;
  TClientWindow* view = nullptr;
  std::unique_ptr<TDecoratedFrame2> frame;
};

TEST_F(Frame, UnsavedScriptCancelAsksNothingElse) {
  services.scriptactioncount = [] { return 3; };
  services.scriptmodified = [] { return true; };
  prompter.answers = {Tanswer::cancel};
  EXPECT_FALSE(frame->canclose());
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text, "Lo script in memoria non \xE8 stato salvato. Salvare?");
  EXPECT_EQ(prompter.asked[0].caption, "Attenzione");
  EXPECT_EQ(prompter.asked[0].buttons, Tbuttons::yesnocancel);
  EXPECT_EQ(ask_on_exit, 1);
}

TEST_F(Frame, ScriptThatCannotBeSavedKeepsTheProgramOpen) {
  services.scriptactioncount = [] { return 1; };
  services.scriptmodified = [] { return true; };
  int saves = 0;
  services.savescriptcommand = [&](QWidget*) { ++saves; return -1; };
  prompter.answers = {Tanswer::yes};
  EXPECT_FALSE(frame->canclose());
  EXPECT_EQ(saves, 1);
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
  int saved = 0;
  services.savequicksituation = [&] { ++saved; };
  services.scriptactioncount = [] { return 0; };  // an empty script is not asked about
  services.scriptmodified = [] { return true; };
  nightmode = 1;
  prompter.answers = {Tanswer::yes};
  EXPECT_TRUE(frame->canclose());
  EXPECT_EQ(preferences.alternatestartup, 1);
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(nightmode, 0);
}

TEST_F(Frame, CloseEventFollowsTheAnswer) {
  frame->show();
  prompter.answers = {Tanswer::cancel};
  frame->close();
  EXPECT_TRUE(frame->isVisible());
  int freed = 0;
  services.freeskyview = [&] { ++freed; };
  prompter.answers = {Tanswer::no};
  frame->close();
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(freed, 1);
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

TEST_F(Frame, HandedOverStringsAreQueuedAndAskForAFrame) {
  commandqueue.reset();
  view_dirty = 0;
  frame->receivehandover("--activate");
  frame->receivehandover("--load_situation");
  EXPECT_EQ(view_dirty, 1);
  ASSERT_EQ(commandqueue.strings.size(), 2u);
  EXPECT_EQ(commandqueue.strings[0], "--activate");
  EXPECT_EQ(commandqueue.strings[1], "--load_situation");
}

TEST_F(Frame, ReclaimMemoryFreesAsMuchAsItMay) {
  int textures = 0, sectors = 0;
  services.evicttexture = [&] { ++textures; };
  services.freeleastusedsector = [&] { ++sectors; return -1; };
  reclaimmemory();
  EXPECT_EQ(textures, 100);
  EXPECT_EQ(sectors, 1000);
}

}  // namespace
