// The slide show's windows: the control bar's buttons and keys, the slide chooser's lines and result, the
// interpolation dialog's values, spin arrows and Cancel. Offscreen, driven by control ids.
#include "tests/annotations/windows/testapplication.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include "annotations/windows/scriptwindows.h"
#include "core/base/angletext.h"
#include "tests/annotations/scripttestsupport.h"

namespace {

// A window that records the keys it receives.
class Tkeysink : public QWidget {
 public:
  std::vector<int> keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

class ScriptWindows : public scripttest::ScriptTest {
 protected:
  void SetUp() override {
    application();
    ScriptTest::SetUp();
  }
  void TearDown() override {
    closescriptinterface();
    ScriptTest::TearDown();
  }
  // Three slides, each with a wait; the second untitled.
  void threeslides() {
    for (const char* name : {"SS000000.SIT", "SS000001.SIT", "SS000002.SIT"}) writeslide(name);
    setscript({"NEWDIA \"SS000000.SIT\",\"Il cielo d'estate\",802", "WAITKEY", "NEWDIA \"SS000001.SIT\",Y,802",
               "WAITKEY", "NEWDIA \"SS000002.SIT\",\"Saturno, gli anelli\",802", "WAITKEY"});
  }
};

TEST_F(ScriptWindows, TheChooserShowsOneLinePerSlideWithTheNumberInTwoCharacters) {
  threeslides();
  TSelectDia dialog(nullptr);
  dialog.setupdialog();
  QListWidget* list = dialog.slidelist();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->text().toStdString(), " 1 - Il cielo d'estate");
  EXPECT_EQ(list->item(1)->text().toStdString(), " 2 - ");  // untitled: ends after the dash and its blank
  EXPECT_EQ(list->item(2)->text().toStdString(), " 3 - Saturno, gli anelli");
  EXPECT_EQ(dialog.selection(501), 0);
  dialog.select(501, 2);
  dialog.click(idok);
  EXPECT_EQ(dialog.result(), 3);
}

TEST_F(ScriptWindows, TheChooserNumbersTwoDigitSlidesWithoutABlank) {
  std::vector<std::string> lines;
  for (int i = 0; i < 12; ++i) lines.push_back("NEWDIA \"SS" + std::to_string(100000 + i) + ".SIT\",\"T\",802");
  setscript(lines);
  EXPECT_EQ(slidechoiceline(9), " 9 - T");
  EXPECT_EQ(slidechoiceline(12), "12 - T");
}

TEST_F(ScriptWindows, ADoubleClickChoosesTheSlide) {
  threeslides();
  TSelectDia dialog(nullptr);
  dialog.setupdialog();
  QListWidget* list = dialog.slidelist();
  list->setCurrentRow(1);
  emit list->itemDoubleClicked(list->item(1));
  EXPECT_EQ(dialog.result(), 2);
}

TEST_F(ScriptWindows, TheInterpolationDialogKeepsWhatOkConfirmedAndCancelKeepsThePrevious) {
  {
    TDiaInterDialog dialog(nullptr);
    dialog.setupdialog();
    EXPECT_EQ(dialog.text(101).toStdString(), "15 s");
    EXPECT_EQ(dialog.checkstate(701), 1);
    EXPECT_EQ(dialog.checkstate(201), 1);  // callouts are cleared unless the user keeps them
    dialog.settext(101, QStringLiteral("40 s"));
    dialog.click(702);
    dialog.setcheck(201, 0);
    dialog.click(idok);
  }
  EXPECT_EQ(interpolationchoice.durationtext, "40 s");
  EXPECT_EQ(interpolationchoice.kind, 1);
  EXPECT_FALSE(interpolationchoice.deletecallouts);
  {
    TDiaInterDialog dialog(nullptr);
    dialog.setupdialog();
    EXPECT_EQ(dialog.text(101).toStdString(), "40 s");
    EXPECT_EQ(dialog.checkstate(702), 1);
    EXPECT_EQ(dialog.checkstate(201), 0);
    dialog.settext(101, QStringLiteral("2 m"));
    dialog.click(701);
    dialog.click(idcancel);
  }
  EXPECT_EQ(interpolationchoice.durationtext, "40 s");
  EXPECT_EQ(interpolationchoice.kind, 1);
}

TEST_F(ScriptWindows, TheSpinArrowsStepThroughTheTimeSpanList) {
  TDiaInterDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.spin(0);
  const std::string up = dialog.text(101).toStdString();
  EXPECT_EQ(up, timespanstepup("15 s", false));
  EXPECT_GT(parsetimespan(up.c_str()), 15.0L);
  dialog.spin(1);
  EXPECT_EQ(dialog.text(101).toStdString(), timespanstepdown(up.c_str(), false));
  EXPECT_LT(parsetimespan(dialog.text(101).toStdString().c_str()), parsetimespan(up.c_str()));
}

TEST_F(ScriptWindows, TheBarPlaysRestartsAndStops) {
  threeslides();
  Tkeysink frame;
  TScriptInterface* bar = showscriptinterface(&frame);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(scriptbarshown());
  ASSERT_EQ(startscript(), 0);
  // Every button but 604 brings the toolbar up to date: the refreshes a click asks for.
  const auto click = [&](int id) {
    const int before = host.toolbars;
    bar->click(id);
    return host.toolbars - before;
  };
  // Play: slide 1 up to its wait.
  EXPECT_GT(click(602), 0);
  EXPECT_EQ(currentslidenumber(), 1);
  EXPECT_TRUE(scriptstate.waitingforkey);
  EXPECT_GT(click(602), 0);
  EXPECT_EQ(currentslidenumber(), 2);
  // Restart: the slide is rebuilt from its start.
  EXPECT_GT(click(601), 0);
  EXPECT_EQ(scriptstate.nextaction, slideindex(2) + 1);
  // Pause does nothing.
  const int next = scriptstate.nextaction;
  EXPECT_EQ(click(604), 0);
  EXPECT_EQ(scriptstate.nextaction, next);
  EXPECT_TRUE(scriptstate.running);
  // Stop.
  EXPECT_GT(click(603), 0);
  EXPECT_EQ(host.ends, 1);
  EXPECT_FALSE(scriptstate.running);
}

TEST_F(ScriptWindows, PlayAtTheEndOfTheScriptEndsIt) {
  writeslide("SS000000.SIT");
  setscript({"NEWDIA \"SS000000.SIT\",Y,802"});
  Tkeysink frame;
  TScriptInterface* bar = showscriptinterface(&frame);
  ASSERT_EQ(startscript(), 0);  // the first slide is set up: nothing is left to play
  bar->click(602);
  EXPECT_EQ(host.ends, 1);
}

TEST_F(ScriptWindows, KeysGoOnToTheMainWindowExceptEsc) {
  Tkeysink frame;
  TScriptInterface* bar = showscriptinterface(&frame);
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(bar, &letter);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(bar, &escape);
  EXPECT_EQ(frame.keys, std::vector<int>{Qt::Key_A});
  EXPECT_EQ(scriptinterface(), bar);
}

TEST_F(ScriptWindows, ASecondBarReplacesTheFirst) {
  Tkeysink frame;
  QPointer<TScriptInterface> first = showscriptinterface(&frame);
  TScriptInterface* second = showscriptinterface(&frame);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(scriptinterface(), second);
  EXPECT_TRUE(scriptbarshown());
  EXPECT_FALSE(second->windowFlags() & Qt::WindowTitleHint);
}

}  // namespace
