// The toolbar and the status bars in the real main frame: placed by the decorations, fed after a paint,
// answering F1 over a button and the hints of the menus.
#include "shell/decorations.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QStatusTipEvent>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "chart/view/camera.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "settings/configuration.h"
#include "settings/sites.h"
#include "shell/mainframe.h"
#include "shell/skyview.h"
#include "platform/platform.h"
#include "widgets/help.h"
#include "widgets/helpdialog.h"
#include "widgets/statusbars.h"
#include "widgets/toolbar.h"
#include "sky/visibility.h"
#include "testsupport.h"

namespace {

class Decorations : public ::testing::Test {
 protected:
  void SetUp() override {
    testapplication();
    framestate.reset();
    installdecorations();
    view = new TClientWindow;
    frame = std::make_unique<TDecoratedFrame2>(view);
    decorateframe(frame.get());
  }
  void TearDown() override {
    frame.reset();
  }
  TClientWindow* view = nullptr;
  std::unique_ptr<TDecoratedFrame2> frame;
};

TEST_F(Decorations, TheFrameHoldsTheToolbarAtTheTopAndTheBarsUnderTheView) {
  auto* toolbar = frame->findChild<TDockableGadgetWindow2*>();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(frame->toolBarArea(toolbar), Qt::TopToolBarArea);
  auto* bars = frame->findChild<TStatusBars*>();
  ASSERT_NE(bars, nullptr);
  frame->resize(1000, 600);
  frame->show();
  QCoreApplication::processEvents();
  const int viewbottom = view->mapTo(frame.get(), QPoint(0, view->height())).y();
  int previous = viewbottom - 1;
  for (int b = 1; b <= 3; ++b) {
    const int top = bars->bar(b)->mapTo(frame.get(), QPoint(0, 0)).y();
    EXPECT_GT(top, previous) << b;
    previous = top;
  }
  // The frame's own toggle hides and shows them.
  frame->frameviewcommand(Tcommand::statusbars);
  EXPECT_FALSE(bars->bar(1)->isVisible());
  frame->frameviewcommand(Tcommand::statusbars);
  EXPECT_TRUE(bars->bar(3)->isVisible());
}

TEST_F(Decorations, APaintWritesTheFieldsAndTheButtonsStates) {
  current_site_name = "Asiago";
  star_limit_mag = 650;
  show_stars = 1;
  show_planets = 0;
  setzoomstep(zoommaxstep);
  // The sky view's paint (without chart data: no frame, but the bars and the buttons follow).
  frame->resize(1000, 600);
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  view->repaint();
  auto* bars = frame->findChild<TStatusBars*>();
  EXPECT_EQ(bars->field(Tstatusfield::site)->text(), "Asiago");
  EXPECT_EQ(bars->field(Tstatusfield::starlimit)->text(), "Mv:  6.5");
  auto* toolbar = frame->findChild<TDockableGadgetWindow2*>();
  EXPECT_TRUE(toolbar->button(2001)->isEnabled());
  EXPECT_TRUE(toolbar->button(2001)->isdownstate());
  EXPECT_FALSE(toolbar->button(2003)->isdownstate());
  EXPECT_FALSE(toolbar->button(2030)->isEnabled()) << "no zooming in past the last step";
  EXPECT_TRUE(toolbar->button(2031)->isEnabled());
  // A setting changed outside the commands (a dialog) shows at the next paint.
  show_planets = 1;
  setzoomstep(0);
  view->repaint();
  EXPECT_TRUE(toolbar->button(2003)->isdownstate());
  EXPECT_TRUE(toolbar->button(2030)->isEnabled());
  EXPECT_FALSE(toolbar->button(2031)->isEnabled());
  // A status tip of the frame (a menu's or a button's hint) shows in the object field.
  QStatusTipEvent tip(QStringLiteral("Mostra le stelle"));
  QCoreApplication::sendEvent(frame.get(), &tip);
  EXPECT_EQ(bars->field(Tstatusfield::object)->text(), "Mostra le stelle");
}

TEST_F(Decorations, ADialogsChangeAsksForAFrame) {
  view_dirty = 0;
  chartchanged();
  EXPECT_EQ(view_dirty, 1);
}

TEST_F(Decorations, F1OverAToolbarButtonOpensTopic20000PlusItsId) {
  std::vector<std::string> opened;
  platform::setprogramfolder(QUILMAR_BIN_DIR "/");
  sethelpopener([&opened](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  frame->resize(1000, 600);
  frame->show();
  QCoreApplication::processEvents();
  auto* toolbar = frame->findChild<TDockableGadgetWindow2*>();
  TButtonGadget2* stars = toolbar->button(2001);
  QCursor::setPos(stars->mapToGlobal(stars->rect().center()));
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QCoreApplication::sendEvent(frame.get(), &f1);
  const std::string page = helppage(22001);
  sethelpopener({});
  platform::setprogramfolder("");
  ASSERT_NE(page, "");
  EXPECT_EQ(opened, std::vector<std::string>{page});
}

// A right click on a toolbar button, through the window as the mouse gives it, opens the button's popup and
// nothing else: the frame adds no menu of its own, neither there nor over the toolbar's empty part.
TEST_F(Decorations, RightClickOnAButtonOpensOnlyItsPopup) {
  frame->resize(1000, 600);
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  view->repaint();  // the paint enables the buttons as the enabler answers
  auto* toolbar = frame->findChild<TDockableGadgetWindow2*>();
  TButtonGadget2* stars = toolbar->button(2001);
  ASSERT_TRUE(stars->isEnabled());
  const auto openmenus = [] {
    std::vector<QMenu*> menus;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) menus.push_back(menu);
    return menus;
  };
  const QPoint at = stars->mapTo(frame.get(), stars->rect().center());
  QTest::mousePress(frame->windowHandle(), Qt::RightButton, {}, at);
  QTest::mouseRelease(frame->windowHandle(), Qt::RightButton, {}, at);
  QCoreApplication::processEvents();
  auto menus = openmenus();
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_FALSE(menus[0]->actions().isEmpty());
  EXPECT_EQ(menus[0]->actions().front()->text(), QStringLiteral("Aumenta stelle"));
  menus[0]->close();
  // The toolbar's empty end.
  const QPoint empty = toolbar->mapTo(frame.get(), QPoint(toolbar->width() - 3, toolbar->height() / 2));
  QTest::mouseClick(frame->windowHandle(), Qt::RightButton, {}, empty);
  QCoreApplication::processEvents();
  EXPECT_TRUE(openmenus().empty());
}

}  // namespace
