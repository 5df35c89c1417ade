// The keys of the placements as the keyboard gives them to the main window, offscreen: Esc ends every
// placement (a text label or a frame being placed, a composite, the lock and track choices), the page keys turn
// a frame being placed, Enter keeps it, and a click on the chart keeps a label where it is.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "annotations/textlabels.h"
#include "annotations/windows/annotationwindows.h"
#include "chart/frame/commands.h"
#include "chart/layers/fovframes.h"
#include "chart/view/display.h"
#include "shell/commandservices.h"
#include "shell/decorations.h"
#include "shell/dispatcher.h"
#include "shell/lockpopups.h"
#include "shell/mainframe.h"
#include "shell/skyview.h"
#include "testsupport.h"

namespace {

class PlacementKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    testapplication();
    framestate.reset();
    displaywords.reset();
    installcommandservices();
    installdecorations();
    windowservices.setanswerer(&prompter);
    textlabels.reset();
    fieldsofview.reset();
    view = new TClientWindow;
    frame = std::make_unique<TDecoratedFrame2>(view);
    decorateframe(frame.get());
    frame->resize(1000, 700);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  }
  void TearDown() override {
    closepickpopup();
    textlabels.reset();
    fieldsofview.reset();
    windowservices.setanswerer(nullptr);
    frame.reset();
    removecommandservices();
    displaywords.reset();
  }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(frame->windowHandle(), key, modifiers);
    QCoreApplication::processEvents();
  }
  static void addlabel() { addtextlabel(labelmode_screen, 0xFFFFFF, "x", makelogfont(16, 400, ""), T3fvector(5, 5, 0)); }
  static void addrectangle() {
    addfield(fieldshape_rectangle, fieldmode_sky, 0.01, 0.02, 0, nullptr, T3fvector(0, 0, 1));
  }

  Tuserfolders folders;
  Tscriptedprompter prompter;
  TClientWindow* view = nullptr;
  std::unique_ptr<TDecoratedFrame2> frame;
};

TEST_F(PlacementKeys, EscEndsEachPlacement) {
  struct Case {
    const char* what;
    std::function<void()> start;
    std::function<bool()> running;
  };
  const Case cases[] = {
      {"text label", [] { addlabel(); }, [] { return textlabels.placing >= 0; }},
      {"frame", [this] { addrectangle(); openfieldpopup(view); }, [] { return fieldsofview.placing >= 0; }},
      {"composite", [] { addrectangle(); fieldplacekey(1303); makecompositefield(); },
       [] { return fieldsofview.placing >= 0; }},
      {"lock choice", [this] { openpickpopup(1, view); }, [] { return pickmode != 0; }},
      {"track choice", [this] { openpickpopup(2, view); }, [] { return pickmode != 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    textlabels.reset();
    fieldsofview.reset();
    c.start();
    ASSERT_TRUE(c.running());
    // The offscreen platform activates a shown tool window that a window manager would leave inactive: the
    // chart window takes the keyboard back, as it has it on a desktop.
    QCoreApplication::processEvents();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    press(Qt::Key_Escape);
    EXPECT_FALSE(c.running());
  }
  // The label and the frame were dropped; the composite gave its frame back.
  EXPECT_TRUE(textlabels.labels.empty());
  ASSERT_EQ(fieldsofview.frames.size(), 0u);
}

TEST_F(PlacementKeys, PageKeysTurnAFrameAndEnterKeepsIt) {
  addrectangle();
  const double degree = 0.017453292519943295;
  press(Qt::Key_PageUp);
  EXPECT_NEAR(fieldsofview.frames[0].angle, 10 * degree, 1e-12);
  press(Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_NEAR(fieldsofview.frames[0].angle, 9 * degree, 1e-12);
  press(Qt::Key_PageUp, Qt::ControlModifier);
  press(Qt::Key_PageDown);
  EXPECT_NEAR(fieldsofview.frames[0].angle, 0, 1e-12);
  press(Qt::Key_Return);
  EXPECT_EQ(fieldsofview.placing, -1);
  EXPECT_EQ(fieldsofview.frames.size(), 1u);
}

TEST_F(PlacementKeys, AClickOnTheChartKeepsTheLabel) {
  addlabel();
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(120, 80));
  QCoreApplication::processEvents();
  EXPECT_EQ(textlabels.placing, -1);
  EXPECT_EQ(textlabels.labels.size(), 1u);
}

}  // namespace
