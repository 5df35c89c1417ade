// The toolbar and the status bars in a main window with typical texts: every text fits its field, and, with
// QUILMAR_LOOK_DIR set, the window is written there as PNG pictures to look at (day, night, disabled).
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QPainter>
#include <QtTest/QTest>
#include <cmath>
#include <cstdlib>

#include "widgets/bitmaps.h"
#include "widgets/statusbars.h"
#include "widgets/toolbar.h"
#include "tests/widgets/widgettestsupport.h"

namespace {

// Fills the status inputs with long names and two-digit dates and times, so that the width check
// in the test below measures wide texts.
void typicalinputs(Tstatusinputs& in) {
  in.pointerconstellation = 56;  // a long constellation name
  in.local.year = 2024;
  in.local.month = 12;
  in.local.day = 28;
  in.local.weekday = 6;
  in.local.hour = 23;
  in.local.minute = 59;
  in.local.second = 58;
  in.daylight = true;
  in.animating = true;
  in.sun = {-1.4e11, -3e10, 0};
  in.moon = {3.8e8, 1e8, 1e8};
  in.earth = {0, 0, 0};
  in.camera = {0, 0, 0};
  in.sitename = "San Giovanni in Persiceto";
  in.pointerequatorial = {-0.5, -0.7, -0.3};
  in.pointerhorizontal = {0.3, -0.8, -0.5};
  in.latitude = -0.7875;
  in.longitude = 0.161;
  in.starlimit = -150;
  in.deepskylimit = 1450;
  in.pointerj2000 = {0.1, 0.2, 0.97};
  in.viewdirection = {0, 0, 1};
  in.fieldlabel = "120\xB0";
  // The literals are only rough directions: the equatorial one has length sqrt(0.25 + 0.49 +
  // 0.09), about 0.91. They are scaled to length 1 here, whereas viewdirection already has it.
  normalize(in.pointerequatorial);
  normalize(in.pointerhorizontal);
  normalize(in.pointerj2000);
}

TEST(Look, ToolbarAndStatusBarsInTheMainWindow) {
  widgettest::app();
  QMainWindow window;
  // The sky view with the three bars under it.
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* sky = new QLabel;
  sky->setStyleSheet("background: #000010");
  // Stretch 1 gives the spare height to the sky, as the bars are added without a stretch.
  layout->addWidget(sky, 1);
  auto* bars = new TStatusBars(&window);
  for (int b = 1; b <= 3; ++b) layout->addWidget(bars->bar(b));
  window.setCentralWidget(central);
  auto* toolbar = new TDockableGadgetWindow2(&window);
  window.addToolBar(Qt::TopToolBarArea, toolbar);
  // Every button's action: the lock Down, undo and redo greyed.
  for (const Ttoolbarbutton& b : toolbarbuttons) {
    auto* action = new QAction(toolbar);
    action->setCheckable(b.command == 2012);
    action->setChecked(b.command == 2012);
    action->setEnabled(b.command != 2095 && b.command != 2094);
    toolbar->button(b.command)->setaction(action);
  }
  {
    Tstatusinputs inputs;
    typicalinputs(inputs);
    updatestatusbars(inputs);
  }
  window.resize(1100, 420);
  window.show();
  // Field widths are final only once the window is laid out and shown, so the measurements below
  // must come after this wait.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  for (int f = 0; f < statusfieldcount; ++f) {
    TTextGadget2* field = bars->field(static_cast<Tstatusfield>(f));
    const int need = QFontMetrics(field->font()).horizontalAdvance(field->text());
    // Four pixels stay free: a field 100 wide accepts a text of at most 96.
    EXPECT_LE(need, field->contentsRect().width() - 4) << f << " \"" << field->text().toStdString() << '"';
  }

  const char* folder = std::getenv("QUILMAR_LOOK_DIR");
  // Without the variable the test ends after the width checks. The folder must already exist,
  // because saving a picture does not create it.
  if (folder != nullptr) {
    const QString base = QString::fromLocal8Bit(folder) + "/";
    window.grab().save(base + "look_day.png");
    toolbar->grab().scaled(toolbar->width() * 2, toolbar->height() * 2).save(base + "look_toolbar_x2.png");
    // The flag is shared state, read while grab paints. It must be set before the grab and cleared
    // after it, or the later pictures would be night ones too.
    presentation.night = true;
    window.grab().save(base + "look_night.png");
    presentation.night = false;
    // The actions stay disabled from here on, so look_left.png also shows them greyed.
    for (const Ttoolbarbutton& b : toolbarbuttons) toolbar->button(b.command)->action()->setEnabled(false);
    toolbar->grab().scaled(toolbar->width() * 2, toolbar->height() * 2).save(base + "look_disabled_x2.png");
    // Every glyph four times enlarged, as the enabled buttons show them in the day.
    const int ids[] = {2030, 2031, 2001, 2003, 2004, 2015, 2096, 2035, 2098, 2097, 2029, 2011, 2013, 2099,
                       2012, 2212, 2033, 2533, 2036, 2063, 2064, 2084, 2082, 2095, 2094, 2194, 2195};
    QImage sheet(9 * 100, 3 * 100, QImage::Format_RGB32);
    sheet.fill(window.palette().color(QPalette::Button));
    {
      QPainter painter(&sheet);
      for (std::size_t k = 0; k < std::size(ids); ++k) {
        const Tglyphchoice choice = ids[k] == 2212   ? Tglyphchoice{2012, Tglyphface::pressed, false}
                                    : ids[k] == 2533 ? Tglyphchoice{2033, Tglyphface::night, true}
                                                     : Tglyphchoice{ids[k], Tglyphface::plain, false};
        const QImage g = toolbarglyphimage(choice, true, false, window.palette());
        // Cells are 100 pixels with a 2 pixel margin around a 96 pixel glyph: k = 10 is column 1,
        // row 1, drawn at (102, 102).
        painter.drawImage(QRect(static_cast<int>(k % 9) * 100 + 2, static_cast<int>(k / 9) * 100 + 2, 96, 96), g);
      }
    }
    sheet.save(base + "look_glyphs_x4.png");
    window.removeToolBar(toolbar);
    window.addToolBar(Qt::LeftToolBarArea, toolbar);
    // removeToolBar hides the toolbar, and adding it again does not show it, so without this call
    // the picture would lack it.
    toolbar->show();
    window.grab().save(base + "look_left.png");
  }
}

}  // namespace
