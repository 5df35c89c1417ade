// The almanac windows of the sky's day and year offscreen: the altitude graph's buttons and drawing, the inner
// planets' options dialog and view, the visibility map (also without its picture), and the finder-chart window
// on a small index of its own (saved as PNGs under QUILMAR_GRAB_FOLDER for a look).
#include "tools/windows/skyalmanacwindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "chart/view/camera.h"
#include "core/base/timescales.h"
#include "core/model/view.h"
#include "tests/tools/windows/windowtestsupport.h"

namespace {

using windowtest::WindowTest;

int pixelsof(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
  return n;
}

class SkyAlmanacWindowTest : public WindowTest {
 protected:
  void save(const QImage& image, const char* name) {
    if (const char* folder = std::getenv("QUILMAR_GRAB_FOLDER")) image.save(QString(folder) + "/" + name);
  }
};

TEST_F(SkyAlmanacWindowTest, AltitudeGraphButtonsMoveTheDayAndHour) {
  TAltezze w(nullptr);
  w.restart();
  const Tdatetime start = w.tables().lastlocaldate;
  QImage image = w.rendergraph();
  save(image, "altitudes.png");
  // Night (dark blue), day (yellow-grey) and the Sun's yellow curve.
  EXPECT_GT(pixelsof(image, qRgb(0, 0, 64)) + pixelsof(image, qRgb(48, 48, 92)), 2000);
  EXPECT_GT(pixelsof(image, qRgb(192, 192, 64)), 2000);
  EXPECT_GT(pixelsof(image, qRgb(255, 255, 0)), 100);
  w.click(TAltezze::id_nextday);
  EXPECT_EQ(w.tables().lastlocaldate.day, start.day + 1);
  w.click(TAltezze::id_previousday);
  EXPECT_EQ(w.tables().lastlocaldate.day, start.day);
  w.click(TAltezze::id_earlier);
  EXPECT_EQ(w.tables().lastlocaldate.hour, (start.hour + 23) % 24);
  w.click(TAltezze::id_later);
  EXPECT_EQ(w.tables().lastlocaldate.hour, start.hour);
  EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Grafico altezza sull'orizzonte di Sole, Luna e centro video nelle 24 ore"));
}

TEST_F(SkyAlmanacWindowTest, InnerPlanetsDialogStoresTheOptions) {
  TInterni w(nullptr);
  {
    TInterniDialog d(nullptr, w);
    d.setupdialog();
    EXPECT_EQ(d.checkstate(TInterniDialog::id_mercury), 1);
    EXPECT_EQ(d.checkstate(TInterniDialog::id_nomarks), 1);
    EXPECT_EQ(d.checkstate(TInterniDialog::id_wholeyear), 1);
    d.click(TInterniDialog::id_mercury);
    d.click(TInterniDialog::id_weeklymarks);
    d.click(TInterniDialog::id_next30days);
    d.click(idok);
  }
  EXPECT_EQ(w.options.showmercury, 0);
  EXPECT_EQ(w.options.datemarks, 3);
  EXPECT_EQ(w.options.period, 1);
  QImage image = w.render(QSize(1000, 600));
  save(image, "innerplanets.png");
  EXPECT_EQ(w.table().days, 30);
  EXPECT_GT(pixelsof(image, qRgb(0, 255, 0)), 1000);  // the ground
  // A dialog cancelled changes nothing.
  {
    TInterniDialog d(nullptr, w);
    d.setupdialog();
    d.click(TInterniDialog::id_venus);
    d.click(idcancel);
  }
  EXPECT_EQ(w.options.showvenus, 1);
  // The whole year with every series and monthly labels.
  w.options = Tinneroptions{};
  w.options.datemarks = 1;
  w.invalidatetable();
  save(w.render(QSize(1200, 700)), "innerplanets_year.png");
  EXPECT_EQ(w.table().days, 366);
}

// The whole of every track, its dots and its date labels stays inside the window: Venus, 46 degrees from the Sun
// in August 2026, ran off the left edge of a wide window ("1 Ago" read "go"), and its labels off the top of a
// low one near the equator.
TEST_F(SkyAlmanacWindowTest, InnerPlanetsTracksStayInsideTheWindow) {
  struct Tcase {
    const char* name;
    double latitude, longitude;  // degrees, longitude positive west
    QSize size;
  };
  const Tcase cases[] = {
      {"milan_wide", 45.47, -9.19, QSize(1600, 870)},
      {"santiago_wide", -33.45, 70.67, QSize(1600, 870)},
      {"quito_low", -0.22, 78.51, QSize(1200, 500)},
  };
  frame(2461176.0);  // 2026 May 15
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    observer_latitude = c.latitude * skytest::degree;
    observer_longitude = c.longitude * skytest::degree;
    TInterni w(nullptr);
    w.options.datemarks = 1;
    w.invalidatetable();
    const QImage image = w.render(c.size);
    save(image, (std::string("innerplanets_") + c.name + ".png").c_str());
    const int W = image.width(), ground = image.height() - 20;
    // Track colours and the labels' black in the outer columns and rows above the ground.
    const QRgb inks[] = {qRgb(255, 255, 0), qRgb(0, 255, 0), qRgb(255, 255, 255), qRgb(0, 0, 255), qRgb(0, 0, 0)};
    int atedge = 0;
    for (int y = 0; y < ground; ++y)
      for (int x = 0; x < W; ++x) {
        const bool edge = x < 2 || x >= W - 2 || y < 2;
        const bool legend = x < 200 && y < 100;          // the legend and the scale bar in the top-left corner
        const bool grid = x >= W - 50 && x < W - 10;     // the altitude grid's labels at the right
        if (!edge || legend || grid) continue;
        for (QRgb ink : inks)
          if ((image.pixel(x, y) & 0xFFFFFF) == (ink & 0xFFFFFF)) ++atedge;
      }
    EXPECT_EQ(atedge, 0);
    // The tracks still fill most of the window's width.
    int leftmost = W, rightmost = -1;
    for (int y = 0; y < ground; ++y)
      for (int x = 0; x < W; ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) == (qRgb(0, 0, 255) & 0xFFFFFF)) {
          leftmost = std::min(leftmost, x);
          rightmost = std::max(rightmost, x);
        }
    EXPECT_GT(rightmost - leftmost, W / 4);
  }
}

TEST_F(SkyAlmanacWindowTest, VisibilityMapWithAndWithoutItsPicture) {
  TVisibilita w(nullptr);
  w.resize(1000, 700);
  w.map()->SetupWindow();
  ASSERT_TRUE(w.map()->haspicture());
  const QSize size = w.map()->picture().size();
  EXPECT_GT(size.width(), 0);
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::black);
  {
    QPainter p(&image);
    w.map()->drawoverlay(p, false);
  }
  save(image, "visibility_overlay.png");
  EXPECT_GT(pixelsof(image, qRgb(255, 0, 0)), 500);     // the horizon circle and the observer
  EXPECT_GT(pixelsof(image, qRgb(255, 255, 255)), 500);  // circles of 10 .. 80 degrees
  EXPECT_GT(pixelsof(image, qRgb(0, 0, 255)), 10);       // the zenith point
  save(w.grab().toImage(), "visibility.png");
  // Without the picture the map is blank but keeps a size.
  TVisibilityMap blank(nullptr);
  EXPECT_NE(blank.LoadImage("dati\\no_such_map.jpg"), 0);
  EXPECT_FALSE(blank.haspicture());
}

TEST_F(SkyAlmanacWindowTest, F1AsksForEachWindowsOwnTopic) {
  // The main frame's F1 reads the "contextid" of the window that has the focus.
  TAltezze altitudes(nullptr);
  TInterni inner(nullptr);
  TInterniDialog options(nullptr, inner);
  TVisibilita visibility(nullptr);
  const std::pair<QWidget*, int> windows[] = {{&altitudes, 1204}, {&inner, 20001}, {&options, 14024}, {&visibility, 1206}};
  for (const auto& [window, topic] : windows) EXPECT_EQ(window->property("contextid").toInt(), topic);
}

TEST_F(SkyAlmanacWindowTest, FinderChartsListShowAndTab) {
  // A small collection of its own in the per-user data folder.
  const std::filesystem::path folder = root / "user" / "quilmar" / "cartine";
  std::filesystem::create_directories(folder);
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(qRgb(10, 200, 30));
  ASSERT_TRUE(picture.save(QString::fromStdString((folder / "a.jpg").string()), "JPG"));
  std::ofstream(folder / "lista.dat", std::ios::binary) << "M31,a.jpg\r\nNGC 4051,a.jpg\r\nNGC 4051,b.jpg\r\nNGC 1,missing.jpg";
  TCartine* w = opencartine(nullptr);
  if (!w) GTEST_SKIP() << "the per-user data folder is not searched for cartine\\lista.dat here";
  ASSERT_EQ(w->list()->count(), 3);
  EXPECT_EQ(w->list()->item(2)->text(), QString("NGC 1"));
  EXPECT_EQ(w->list()->currentRow(), -1);
  w->list()->setCurrentRow(1);
  EXPECT_TRUE(w->ShowChart());
  EXPECT_EQ(w->chart()->picture().size(), QSize(64, 48));
  w->command(TCartine::id_zoomin);
  EXPECT_EQ(w->chart()->zoom(), 512);
  w->list()->setCurrentRow(2);
  asked.clear();
  EXPECT_FALSE(w->ShowChart());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Errore durante la lettura del file");
  w->button(TCartine::id_print)->setFocus();
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(w, &tab);
  w->close();
  delete w;
}

// An index line naming a picture outside the charts' folder: the picture is not shown, however it exists.
TEST_F(SkyAlmanacWindowTest, AFinderChartFromOutsideItsFolderIsNotShown) {
  const std::filesystem::path folder = root / "user" / "quilmar" / "cartine";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(root / "files");
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(qRgb(200, 10, 30));
  ASSERT_TRUE(picture.save(QString::fromStdString((root / "files" / "x.jpg").string()), "JPG"));
  std::ofstream(folder / "lista.dat", std::ios::binary) << "SN outside,..\\..\\..\\files\\x.jpg\r\n";
  TCartine* w = opencartine(nullptr);
  if (!w) GTEST_SKIP() << "the per-user data folder is not searched for cartine\\lista.dat here";
  ASSERT_EQ(w->list()->count(), 1);
  w->list()->setCurrentRow(0);
  asked.clear();
  EXPECT_FALSE(w->ShowChart());
  EXPECT_TRUE(w->chart()->picture().isNull());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Errore durante la lettura del file");
  w->close();
  delete w;
}

TEST_F(SkyAlmanacWindowTest, NoFinderChartsSaysSo) {
  asked.clear();
  EXPECT_EQ(opencartine(nullptr), nullptr);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].text.find("cartine"), std::string::npos);
}

// An index that is there but cannot be read is told as it is, never as a missing file, and a FIFO does not make
// the window wait for a writer.
TEST_F(SkyAlmanacWindowTest, AnIndexThatCannotBeReadIsToldAsItIs) {
  const std::filesystem::path folder = root / "user" / "quilmar" / "cartine";
  const std::filesystem::path index = folder / "lista.dat";
  struct Tcase {
    const char* what;
    std::function<void()> make;
    const char* told;
  } cases[] = {
      {"larger than 4 MB",
       [&] {
         std::string text;
         while (text.size() <= (std::size_t{4} << 20)) text += "SN 2024abc,sn2024abc.jpg\r\n";
         std::ofstream(index, std::ios::binary) << text;
       },
       "cartine/lista.dat \xE8 troppo grande"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(index.c_str(), 0600), 0); }, "cartine/lista.dat non \xE8 un file normale"},
      {"a folder", [&] { std::filesystem::create_directories(index / "x"); },
       "cartine/lista.dat non \xE8 un file normale"},
      {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", index); },
       "cartine/lista.dat non \xE8 un file normale"},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    c.make();
    asked.clear();
    EXPECT_EQ(opencartine(nullptr), nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find(c.told), std::string::npos) << asked[0].text;
    EXPECT_EQ(asked[0].text.find("manca"), std::string::npos) << asked[0].text;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
