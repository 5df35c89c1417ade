// Printed pages of the chart started the way the program starts it, drawn by the window's print code: the
// labels in the user's print colours and centred under their objects, and the textured pictures of the sky (a
// comet's coma and tail) printed as ink on white paper, in grey when the printer prints grey.
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/orbits.h"
#include "shell/printing.h"
#include "tests/chart/chartdatatest.h"
#include "tests/chart/headless/headless.h"

namespace {

constexpr int planetnames = 5;  // colour item "Nomi pianeti"

class PrintedLayers : public charttest::ChartDataTest {
 protected:
  void SetUp() override {
    ChartDataTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved = displaywords;
    savedcolours = printcolours;
    comets = show_comets;
    headless::showstars(false);
  }
  void TearDown() override {
    displaywords = saved;
    printcolours = savedcolours;
    show_comets = comets;
    recompute_requested = 1;
  }
  // The page drawn into a white picture of w x h pixels at dpi.
  static QImage page(int w, int h, int dpi, bool grey = false) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    EXPECT_TRUE(drawprintpage(painter, w, h, dpi, dpi, grey, false));
    painter.end();
    return image;
  }
  // The centre of the printed chart in the picture of w x h pixels.
  static QPoint chartcentre(int w, int h) {
    const Tprintlayout& l = lastprintlayout();
    return {l.chartwidth * w / l.width / 2, l.chartheight * h / l.height / 2};
  }
  Tdisplaywords saved;
  Tcolourtable savedcolours;
  int comets = 0;
};

// Jupiter in the middle of a narrow field (2025 January 15 from Milan) with its name printed in green: the name
// comes out green, centred under the planet.
TEST_F(PrintedLayers, APlanetsNameIsPrintedInItsColourCentredBelowIt) {
  headless::Tscene scene;
  scene.width = 640, scene.height = 400;
  scene.target = bodyjupiter;
  scene.zoomstep = 100;
  headless::set(scene);
  headless::frame();
  headless::frame();
  show_planet_names = 1;
  printcolours[planetnames].red = 0, printcolours[planetnames].green = 0xC0, printcolours[planetnames].blue = 0;
  const QImage image = page(1404, 992, 120);
  const QPoint c = chartcentre(1404, 992);
  // The strip below the disc (the satellites' names stand beside it and above).
  int n = 0;
  long sumx = 0;
  for (int y = c.y() + 12; y < c.y() + 50; ++y)
    for (int x = c.x() - 100; x < c.x() + 100; ++x) {
      const QRgb p = image.pixel(x, y);
      if (qGreen(p) < 120 || qRed(p) > qGreen(p) - 60 || qBlue(p) > qGreen(p) - 60) continue;
      ++n, sumx += x;
    }
  ASSERT_GT(n, 15) << "green ink of the name below the planet";
  EXPECT_NEAR(static_cast<double>(sumx) / n, c.x(), 6.0) << "centred on the planet";
}

// Hale-Bopp on 1997 April 1 at 19:30 UTC from Milan drawn as a picture: its coma and tail, additive grey
// pictures on the screen, are printed as ink on the white paper, tinted by the print colour of "Vistane"; on a
// grey printer the ink is grey.
TEST_F(PrintedLayers, ACometsPictureIsPrintedAsInk) {
  loadminorbodytables();
  Tminorbody* comet = nullptr;
  for (Tminorbody& b : cometlist.records)
    if (std::strcmp(b.name, "C/1995 O1 (Hale-Bopp)") == 0) comet = &b;
  ASSERT_NE(comet, nullptr);
  comet->shown = 1;
  show_comets = 1;
  minor_body_flags = 1;
  headless::Tscene scene;
  scene.width = 640, scene.height = 400;
  scene.year = 1997, scene.month = 4, scene.day = 1, scene.hour = 19, scene.minute = 30;
  scene.zoomstep = 40;
  headless::set(scene);
  headless::frame();
  T3dvector d = comet->position - skycamera.position;
  setviewdirectiond(d * (1.0 / length(d)));
  keepviewupright();
  storeviewinframe();
  headless::frame();
  Tcolourentry& pictures = printcolours[colour_vistane];
  pictures.red = 0, pictures.green = 0, pictures.blue = 0xFF;
  const QImage colour = page(702, 496, 60);
  const QImage grey = page(702, 496, 60, true);
  minor_body_flags = 0;
  const QImage bare = page(702, 496, 60);
  int ink = 0, blue = 0, tinted = 0;
  for (int y = 0; y < colour.height(); ++y)
    for (int x = 0; x < colour.width(); ++x) {
      if (colour.pixel(x, y) == bare.pixel(x, y)) continue;
      ++ink;
      const QRgb p = colour.pixel(x, y), g = grey.pixel(x, y);
      blue += qBlue(p) > qRed(p) + 20 && qBlue(p) > qGreen(p) + 20;
      tinted += std::max({qRed(g), qGreen(g), qBlue(g)}) - std::min({qRed(g), qGreen(g), qBlue(g)}) > 6;
    }
  EXPECT_GT(ink, 60) << "the coma and the tail on the paper";
  EXPECT_GT(blue, ink / 2) << "tinted by the print colour of the pictures";
  EXPECT_EQ(tinted, 0) << "coloured pixels on the grey printer's page";
}

}  // namespace
