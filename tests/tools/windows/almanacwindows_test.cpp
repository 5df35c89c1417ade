// The almanac windows offscreen: month stepping by the buttons, the limits of the month buttons, the phase lines
// of the lunar calendar, the drawings (saved as PNGs under the test's folder for a look), and the Red Spot
// dialog's refusal of 360.
#include "tools/windows/almanacwindows.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "core/base/timescales.h"
#include "core/solarsystem/scene.h"
#include "platform/platform.h"
#include "tests/timezones.h"
#include "tests/tools/windows/windowtestsupport.h"

namespace {

using windowtest::WindowTest;

// Colours of a picture that are neither the window's face nor white nor black: what the drawing put there.
int colouredpixels(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
  return n;
}

class AlmanacWindowTest : public WindowTest {
 protected:
  void save(const QImage& image, const char* name) {
    const char* folder = std::getenv("QUILMAR_GRAB_FOLDER");
    if (folder) image.save(QString(folder) + "/" + name);
  }
  // The lunar calendar of July 2024 in a window of 1200 x 800.
  static QImage july2024(TLunario& w) {
    frame(2460507.0);  // 2024 July 15
    w.resize(1200, 800);
    w.restart();
    return w.render();
  }
};

TEST_F(AlmanacWindowTest, DarknessWindowStepsMonthsAndDraws) {
  TDarknessWindow w(nullptr);
  w.resize(1200, 800);
  w.restart();
  QImage image = w.render();
  save(image, "darkness.png");
  EXPECT_EQ(w.month().year, 2024);
  EXPECT_EQ(w.month().month, 3);
  EXPECT_TRUE(w.windowTitle().startsWith("Grafico delle ore di buio per"));
  // The night line (dark blue) and the Sun markers (yellow) are drawn.
  EXPECT_GT(colouredpixels(image, qRgb(0, 0, 128)), 500);
  EXPECT_GT(colouredpixels(image, qRgb(255, 255, 0)), 100);
  w.command(TAlmanacWindow::id_next);
  w.render();
  EXPECT_EQ(w.month().month, 4);
  w.button(TAlmanacWindow::id_previous)->click();
  w.button(TAlmanacWindow::id_previous)->click();
  w.render();
  EXPECT_EQ(w.month().month, 2);
  EXPECT_EQ(w.month().daycount, 29);
  // Each opening starts again from the chart's month.
  w.restart();
  EXPECT_EQ(w.month().month, 3);
  save(w.render(true), "darkness_print.png");
}

// The legend and the notes right of the graph end inside the window at every width: the window's last columns
// hold nothing but its face.
TEST_F(AlmanacWindowTest, TheDarknessLegendEndsInsideTheWindow) {
  TDarknessWindow w(nullptr);
  w.restart();
  for (const QSize extent : {QSize(800, 600), QSize(1200, 800), QSize(1600, 900), QSize(2400, 1300)}) {
    w.resize(extent);
    const QImage image = w.render();
    const QRgb face = w.palette().color(QPalette::Button).rgb() & 0xFFFFFF;
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = image.width() - 4; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) != face) ++inked;
    EXPECT_EQ(inked, 0) << extent.width() << "x" << extent.height();
  }
}

TEST_F(AlmanacWindowTest, TabCyclesTheThreeButtons) {
  TLunario w(nullptr);
  w.resize(1000, 700);
  w.show();
  windowtest::app().processEvents();
  const auto tab = [&] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QWidget* target = w.focusWidget() ? w.focusWidget() : &w;
    QApplication::sendEvent(target, &press);
  };
  w.setFocus();
  tab();
  EXPECT_EQ(w.focusWidget(), w.button(TAlmanacWindow::id_next));
  tab();
  EXPECT_EQ(w.focusWidget(), w.button(TAlmanacWindow::id_previous));
  tab();
  EXPECT_EQ(w.focusWidget(), w.button(TAlmanacWindow::id_print));
  tab();
  EXPECT_EQ(w.focusWidget(), w.button(TAlmanacWindow::id_next));
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&w, &escape);
  EXPECT_FALSE(w.isVisible());
}

TEST_F(AlmanacWindowTest, MonthButtonsStopAtTheLimits) {
  TDarknessWindow w(nullptr);
  w.resize(900, 600);
  Tdatetime d;
  d.year = 1000000;
  d.month = 12;
  d.day = 15;
  d.hour = 12;
  currentjd = datetojd(d);
  w.restart();
  EXPECT_EQ(w.month().year, 1000000);
  EXPECT_FALSE(w.button(TAlmanacWindow::id_next)->isEnabled());
  EXPECT_TRUE(w.button(TAlmanacWindow::id_previous)->isEnabled());
}

TEST_F(AlmanacWindowTest, LunarCalendarListsThePhases) {
  // July 2024 in central Europe: every phase in daylight time, "(OE)".
  timezoneinfo = centraleurope();
  usesystemdst = 1;
  frame(2460507.0);  // 2024 July 15
  TLunario w(nullptr);
  w.resize(1200, 800);
  w.restart();
  QImage image = w.render();
  save(image, "lunario.png");
  ASSERT_EQ(w.month().eventcount, 4);
  // Full Moon 10:17:05 UT: the time found lies within the bisection's 43 seconds, minutes truncated.
  const std::string line = w.phaseline(2);
  EXPECT_TRUE(line == "Luna piena\tgiorno 21 ore 12:17(OE)" || line == "Luna piena\tgiorno 21 ore 12:16(OE)") << line;
  EXPECT_EQ(w.windowTitle(), "Lunario del mese di Luglio 2024");
  save(w.render(true), "lunario_print.png");
  timezoneinfo = Ttimezoneinfo{};
}

// The day numbers stay whole over the Moons: the Sundays' red numbers (7, 14, 21, 28 in July 2024) show as many
// red pixels as the same numbers in the same font alone; a disc near the perigee hid the lower part of "21".
TEST_F(AlmanacWindowTest, LunarCalendarDayNumbersStayOverTheMoons) {
  TLunario w(nullptr);
  const QImage image = july2024(w);
  save(image, "lunario_numbers.png");
  QFont font = w.font();
  font.setPixelSize(799 / 20);  // the title font of the weekdays and the day numbers: the bottom row over 20
  font.setBold(true);
  const int grid = QFontMetrics(font).height() + 5;  // the calendar's top, below the weekdays
  const QRgb red = qRgb(255, 0, 0);
  auto redpixels = [&](const QImage& picture, int top) {
    int n = 0;
    for (int y = top; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) n += (picture.pixel(x, y) & 0xFFFFFF) == (red & 0xFFFFFF);
    return n;
  };
  int alone = 0;
  for (const char* number : {"7", "14", "21", "28"}) {
    QImage blank(200, 100, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QPainter p(&blank);
    p.setFont(font);
    p.setPen(QColor(red));
    p.drawText(10, 60, QString(number));
    p.end();
    alone += redpixels(blank, 0);
  }
  EXPECT_GT(alone, 500);
  EXPECT_GE(redpixels(image, grid), alone * 98 / 100);
}

TEST_F(AlmanacWindowTest, LunarCalendarDrawsTheMoonPicturesOfTheDataFolder) {
  // The data folder's 25 pictures: the discs show the Moon's seas and craters in many greys (plain discs
  // would give a handful), and the unlit part is a darkened copy, not black.
  TLunario w(nullptr);
  const QImage image = july2024(w);
  std::set<int> greys;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      if (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) greys.insert(qRed(c));
    }
  EXPECT_GT(greys.size(), 150u);
  EXPECT_GT(std::count_if(greys.begin(), greys.end(), [](int g) { return g > 5 && g < 50; }), 20);
}

TEST_F(AlmanacWindowTest, JupiterWindowDrawsTheMoons) {
  TGioviario w(nullptr);
  w.resize(1200, 800);
  w.restart();
  QImage image = w.render();
  save(image, "gioviario.png");
  EXPECT_EQ(w.month().last, 620);  // March 2024 (no daylight time in the test's zone): 31 days
  EXPECT_GT(colouredpixels(image, qRgb(255, 0, 0)), 300);   // Io
  EXPECT_GT(colouredpixels(image, qRgb(255, 0, 255)), 300); // Callisto
  EXPECT_EQ(w.windowTitle(), "Satelliti di Giove. Marzo 2024");
}

TEST_F(AlmanacWindowTest, RedSpotDialogRefuses360) {
  redspot_longitude = 89.0;
  {
    TRedSpotDialog d(nullptr);
    d.setupdialog();
    EXPECT_EQ(d.text(TRedSpotDialog::id_longitude), "89");
    d.settext(TRedSpotDialog::id_longitude, "360");
    d.click(1);
    EXPECT_EQ(redspot_longitude, 89.0);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().text, "Inserire una longitudine compresa tra 0 e 359");
    EXPECT_EQ(asked.back().owner, &d);
    d.settext(TRedSpotDialog::id_longitude, "120");
    d.click(1);
    EXPECT_EQ(redspot_longitude, 120.0);
  }
  {
    TRedSpotDialog d(nullptr);
    d.setupdialog();
    d.settext(TRedSpotDialog::id_longitude, "200");
    d.click(2);
    EXPECT_EQ(redspot_longitude, 120.0);
  }
  redspot_longitude = 89.0;
}

}  // namespace
