// Printing: the page geometry, the printed legend's footer texts, pages drawn into pictures, and PDF and SVG
// files of the chart read back by independent readers (pdftoppm, pdftotext, Python's XML parser).
#include "shell/printing.h"

#include <QApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chart/frame/painter.h"
#include "chart/startup/loader.h"
#include "chart/view/camera.h"
#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "core/base/calendar.h"
#include "core/solarsystem/bodies.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "raster/labels.h"
#include "settings/sites.h"
#include "shell/printcanvas.h"
#include "shell/printlegend.h"
#include "shell/skyview.h"
#include "sky/sectors.h"
#include "sky/visibility.h"
#include "tests/chart/chartdatatest.h"
#include "tests/chart/charttestsupport.h"
#include "tests/chart/headless/headless.h"
#include "tests/shell/testsupport.h"

namespace {

namespace fs = std::filesystem;

// ---- Page geometry ---------------------------------------------------------------------------------------------

TEST(PrintLayout, PagesInTenthsOfAMillimetreWithTheLegendStrip) {
  struct Tcase {
    const char* what;
    int horzres, vertres, dpix, dpiy;
    Tprintlayout want;
  };
  const Tcase cases[] = {
      // A4 at 600 dpi: 4960 x 7016 pixels are 2099.7 x 2969.5 units, rounded to the nearest.
      {"A4 portrait", 4960, 7016, 600, 600, {2100, 2970, 2100, 2670, true, true}},
      {"A4 landscape", 7016, 4960, 600, 600, {2970, 2100, 2670, 2100, true, false}},
      // Narrower than 130 mm but long enough: the strip goes to the right.
      {"narrow portrait", 2400, 4960, 600, 600, {1016, 2100, 716, 2100, true, false}},
      {"small square", 1000, 1000, 600, 600, {423, 423, 423, 423, false, false}},
      {"landscape below 130 mm", 3000, 1000, 600, 600, {1270, 423, 1270, 423, false, false}},
      {"exactly 130 mm", 1300, 2000, 254, 254, {1300, 2000, 1300, 1700, true, true}},
      {"anisotropic 300 x 600 dpi", 2480, 7016, 300, 600, {2100, 2970, 2100, 2670, true, true}},
      {"no resolution", 4960, 7016, 0, 600, {}},
  };
  for (const Tcase& c : cases) {
    const Tprintlayout l = printlayout(c.horzres, c.vertres, c.dpix, c.dpiy);
    EXPECT_EQ(l.width, c.want.width) << c.what;
    EXPECT_EQ(l.height, c.want.height) << c.what;
    EXPECT_EQ(l.chartwidth, c.want.chartwidth) << c.what;
    EXPECT_EQ(l.chartheight, c.want.chartheight) << c.what;
    EXPECT_EQ(l.legend, c.want.legend) << c.what;
    EXPECT_EQ(l.below, c.want.below) << c.what;
  }
}

TEST(PrintLayout, MulDivRoundsHalvesAwayFromZero) {
  EXPECT_EQ(muldiv(5, 1, 2), 3);
  EXPECT_EQ(muldiv(-5, 1, 2), -3);
  EXPECT_EQ(muldiv(4, 1, 3), 1);
  EXPECT_EQ(muldiv(5, 1, -2), -3);
  // The product needs 64 bits.
  EXPECT_EQ(muldiv(1 << 30, 4, 8), 1 << 29);
  EXPECT_EQ(muldiv(3, 4, 0), -1);
}

// ---- Footer texts -----------------------------------------------------------------------------------------------

TEST(PrintFooter, DatesBeforeChristAndLimits) {
  Tdatetime d;
  d.day = 15, d.month = 1, d.year = 2025;
  EXPECT_EQ(legenddate(d), "15/Gen/2025 ");
  d.year = 0;  // astronomical year 0 is 1 BC
  EXPECT_NE(legenddate(d).find("/1 aC"), std::string::npos) << legenddate(d);
  d.year = -99;
  EXPECT_NE(legenddate(d).find("/100 aC"), std::string::npos) << legenddate(d);
  struct Tlimit {
    int limit;
    const char* want;
  };
  for (const Tlimit& c : {Tlimit{650, "Mag. limite 6.5"}, Tlimit{-150, "Mag. limite -1.5"},
                          Tlimit{-50, "Mag. limite -0.5"}, Tlimit{1299, "Mag. limite 12.9"},
                          Tlimit{0, "Mag. limite 0.0"}, Tlimit{-5, "Mag. limite 0.0"}})
    EXPECT_EQ(legendlimittext(c.limit), c.want) << c.limit;
}

// The legend's star scale is drawn by the stars layer's own print disc: a star of magnitude m at the limit
// prints as a disc of radius (ln b)^3 / 75, b = trunc(1000 x 0.2 x exp(0.0075 (limit - 100 m))), whose
// corners are truncated to whole units (a disc at whole coordinates spans floor(r) + 0.5 each way; the old
// copy in the legend drew the exact radius).
// Reference radii for the limit 6.5, magnitudes -1 .. 6 (first row -1 .. 2, second 3 .. 6):
//   python3 -c "import math; [print(m, math.floor(math.log(int(200*math.exp(0.0075*(650-100*m))))**3/75)+0.5)
//               for m in range(-1, 7)]"
TEST(PrintLegend, StarScaleHasThePrintedStarsDiscs) {
  charttest::resetchart();
  RecordingCanvas canvas;
  printmode = 1;
  chartcolours = printcolours.data();
  chartcolours[colour_stars].red = 0x20;  // a colour of its own, to tell the discs apart
  star_limit_mag = 650;
  printlegend(canvas, 1800, 2670, true);
  charttest::resetchart();
  std::vector<RecordingCanvas::Tcall> discs;
  for (const RecordingCanvas::Tcall& c : canvas.named("filledellipse"))
    if (c.colour == 0x200000u) discs.push_back(c);
  ASSERT_EQ(discs.size(), 8u);
  // Drawn in pairs: magnitude m in the first row, m + 4 below it.
  const double radius[8] = {17.5, 6.5, 14.5, 4.5, 11.5, 3.5, 8.5, 2.5};
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(discs[i].values.size(), 4u);
    EXPECT_DOUBLE_EQ(discs[i].values[2], radius[i]) << "disc " << i;
    EXPECT_DOUBLE_EQ(discs[i].values[3], radius[i]) << "disc " << i;
    // The truncated corners put the centre half a unit above and left of the star's point.
    EXPECT_EQ(discs[i].values[1], i % 2 == 0 ? 2670 + 50 - 0.5 : 2670 + 150 - 0.5) << "disc " << i;
  }
}

// The key of the printed grids: one row per grid the chart shows, a piece of its line in its pattern beside its
// colour item's caption, in the order the chart draws them; no key without a grid.
TEST(PrintLegend, TheGridKeyNamesEachPrintedGridBesideItsLine) {
  charttest::resetchart();
  printmode = 1;
  chartcolours = printcolours.data();
  equatorial_lines = 1;
  show_altaz_grid = 1;
  show_ecliptic_grid = 1;
  RecordingCanvas canvas;
  printgridkey(canvas, 3900, 2970);
  RecordingCanvas none;
  equatorial_lines = show_altaz_grid = show_ecliptic_grid = 0;
  printgridkey(none, 3900, 2970);
  charttest::resetchart();
  const struct {
    const char* caption;
    int pattern;
  } rows[] = {{"Coordinate equatoriali", canvaslinesolid},
              {"Eclittica e coord. eclittiche", canvaslinedashed},
              {"Coordinate altazimutali", canvaslinedashdotted}};
  const auto texts = canvas.named("text");
  ASSERT_EQ(texts.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(texts[i].text, rows[i].caption);
    // The row's line ends left of its caption, at its height.
    const auto line = std::find_if(canvas.calls.begin(), canvas.calls.end(), [&](const RecordingCanvas::Tcall& c) {
      return c.what == "line" && std::fabs(c.values[1] - texts[i].values[1]) < 1 && c.values[2] < texts[i].values[0];
    });
    ASSERT_NE(line, canvas.calls.end()) << rows[i].caption;
    EXPECT_EQ(line->pattern, rows[i].pattern) << rows[i].caption;
    EXPECT_GT(texts[i].values[0], 3900 / 2) << "in the chart's lower right corner";
    EXPECT_GT(texts[i].values[1], 2970 / 2);
  }
  EXPECT_TRUE(none.calls.empty());
}

// A dashed pen on paper: a line drawn as many short pieces, each starting where the last ended (as the grids draw
// theirs), keeps its gaps: about a third of its length is left blank, in gaps longer than a piece.
TEST(PrintCanvas, ADashedLineOfShortPiecesKeepsItsGaps) {
  QImage image(400, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    TPainterCanvas canvas(painter, false);
    canvas.setpen(Tcanvaspen{0x000000, 2, canvaslinedashed});
    for (int x = 20; x < 380; x += 2) canvas.line(static_cast<float>(x), 20, static_cast<float>(x + 2), 20);
  }
  int blank = 0, run = 0, longest = 0;
  for (int x = 22; x < 378; ++x) {
    const bool ink = qGray(image.pixel(x, 20)) < 128;
    run = ink ? 0 : run + 1;
    blank += !ink;
    longest = std::max(longest, run);
  }
  EXPECT_NEAR(blank / 356.0, 12.0 / 36.0, 0.08);
  EXPECT_GE(longest, 8);
}

// The site's longitude is printed as the status bar and the location dialog show it: with its hemisphere letter
// (Milan is east: the stored longitude is negative), in both legend layouts.
TEST(PrintFooter, TheSitesLongitudeHasItsHemisphereLetter) {
  charttest::resetchart();
  observer_longitude = -(9 + 11 / 60.0 + 59 / 3600.0) * 3.14159265358979323846 / 180;
  for (const bool portrait : {true, false}) {
    RecordingCanvas canvas;
    printmode = 1;
    chartcolours = printcolours.data();
    printlegend(canvas, 2000, 2670, portrait);  // pages large enough for the site's lines
    int found = 0;
    for (const RecordingCanvas::Tcall& c : canvas.named("text")) {
      EXPECT_EQ(c.text.find("-09\xB0"), std::string::npos) << c.text;
      found += c.text.find("09\xB0 11' 59'' E") != std::string::npos;
    }
    EXPECT_EQ(found, 1) << (portrait ? "portrait" : "landscape");
  }
  charttest::resetchart();
}

TEST(PrintFooter, LongSiteNamesAreWrittenWhole) {
  const std::string saved = current_site_name;
  const int savedindex = current_site_index;
  current_site_name = std::string(600, 'x') + " fine";
  current_site_index = 3;
  const std::string line = legendplace(false);
  EXPECT_EQ(line.rfind("Località: ", 0), std::string::npos) << "Windows-1252 inside, not UTF-8";
  EXPECT_EQ(line.substr(0, 9), std::string("Localit\xE0:"));
  EXPECT_NE(line.find(current_site_name), std::string::npos);
  EXPECT_GT(line.size(), 610u);
  current_site_index = 0;
  EXPECT_EQ(legendplace(false).find('x'), std::string::npos) << "no site: the body alone";
  current_site_name = saved;
  current_site_index = savedindex;
  EXPECT_EQ(legendviewline(0), "Vista eliocentrica");
  EXPECT_EQ(legendviewline(3), "Vista geocentrica");
  EXPECT_EQ(legendviewline(4).rfind("Vista planetocentrica (", 0), 0u);
}

// A line fitted to the legend's room: 10 units a character, the ellipsis one character.
TEST(PrintFooter, ALongLineIsBrokenAtBlanksAndCutWithAnEllipsis) {
  const auto measure = [](const std::string& t) { return static_cast<int>(10 * t.size()); };
  const struct {
    const char* text;
    int width, lines;
    std::vector<std::string> expected;
  } cases[] = {
      {"Roma", 100, 2, {"Roma"}},
      {"", 100, 2, {""}},
      {"Milano - Osservatorio di Brera", 100, 2, {"Milano -", "Osservato\x85"}},
      {"Milano - Osservatorio di Brera", 100, 1, {"Milano -\x85"}},
      {"Milano - Osservatorio di Brera", 300, 2, {"Milano - Osservatorio di Brera"}},
      {"Milano - Osservatorio di Brera", 220, 2, {"Milano - Osservatorio", "di Brera"}},
      {"Llanfairpwllgwyngyll town", 100, 2, {"Llanfairp\x85", "wllgwyngy\x85"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<std::string> lines = fitlegendtext(c.text, c.width, c.lines, measure);
    EXPECT_EQ(lines, c.expected);
    for (const std::string& l : lines) EXPECT_LE(measure(l), c.width) << l;
  }
}

// ---- Pages of the chart -----------------------------------------------------------------------------------------// ---- Pages of the chart -----------------------------------------------------------------------------------------

class PrintedChart : public charttest::ChartDataTest {
 protected:
  void SetUp() override {
    ChartDataTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    headless::useplotstars(true);
    headless::Tscene scene;
    scene.width = 640;
    scene.height = 400;
    headless::set(scene);
    headless::frame();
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
  // Pixels of the rectangle that differ from white.
  static int inked(const QImage& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
  }
};

TEST_F(PrintedChart, PortraitPageHasTheChartAndTheLegendBelow) {
  // A4 at 60 dpi: 496 x 702 pixels, 2100 x 2972 units; the chart fills 2672 of them.
  const T3x3matrix view = skycamera.view;
  const QImage image = page(496, 702, 60);
  const Tprintlayout& l = lastprintlayout();
  EXPECT_TRUE(l.legend);
  EXPECT_TRUE(l.below);
  const int chartbottom = l.chartheight * 702 / l.height;
  // The chart is drawn on the print colours' background (white paper) with its stars.
  EXPECT_GT(inked(image, 0, 0, 496, chartbottom - 2), 50);
  // The legend strip: symbols and captions below the chart.
  EXPECT_GT(inked(image, 0, chartbottom + 2, 496, 702), 500);
  // Afterwards: print mode is off, the view is as it was and the sky view takes its own buffer back.
  EXPECT_EQ(printmode, 0);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(skycamera.view.m[i], view.m[i], 1e-9) << i;
  EXPECT_EQ(resize_pending, 1);
  image.save(QString::fromStdString((user / "portrait.png").string()));
}

// Jupiter in the middle of a narrow field (2025 January 15 from Milan): the printed page carries the
// planet's ink at the centre of the chart, not only its name.
TEST_F(PrintedChart, APlanetIsPrinted) {
  headless::Tscene scene;
  scene.width = 640;
  scene.height = 400;
  scene.target = bodyjupiter;
  scene.zoomstep = 100;
  headless::set(scene);
  headless::frame();
  headless::frame();  // centred on the planet placed by the first frame
  const std::int32_t labels = show_planet_names;
  show_planet_names = 0;  // no label near the disc: the ink is the planet's
  const QImage image = page(702, 496, 60);
  show_planet_names = labels;
  const Tprintlayout& l = lastprintlayout();
  const int cx = l.chartwidth * 702 / l.width / 2, cy = l.chartheight * 496 / l.height / 2;
  EXPECT_GT(inked(image, cx - 12, cy - 12, cx + 12, cy + 12), 20) << "Jupiter's disc at the chart's centre";
  // The same page without the planets layer: the ink was the planet's.
  const std::int32_t planets = show_planets;
  show_planets = 0;
  show_planet_names = 0;
  const QImage bare = page(702, 496, 60);
  show_planets = planets;
  show_planet_names = labels;
  EXPECT_LT(inked(bare, cx - 12, cy - 12, cx + 12, cy + 12), 5);
}

TEST_F(PrintedChart, LandscapePageHasTheLegendOnTheRight) {
  const QImage image = page(702, 496, 60);
  const Tprintlayout& l = lastprintlayout();
  EXPECT_TRUE(l.legend);
  EXPECT_FALSE(l.below);
  const int chartright = l.chartwidth * 702 / l.width;
  EXPECT_GT(inked(image, chartright + 2, 0, 702, 496), 500);
}

// A landscape A4 page drawn into a picture wider than the page: nothing of it lies past the paper's right edge
// (a long site name in the legend was cut there), and the chart's stars, figures and names stay out of the
// legend's column (above its footer the column holds nothing but the rule along the chart).
TEST_F(PrintedChart, NothingPrintsPastTheChartOrThePaper) {
  const std::string savedname = current_site_name;
  const int savedindex = current_site_index;
  current_site_name = "Milano - Osservatorio di Brera, cupola della Specola";
  current_site_index = 3;
  const std::int32_t figures = show_constellation_figures, names = show_star_names;
  show_constellation_figures = 1;
  show_star_names = 1;
  headless::Tscene scene;
  scene.width = 640, scene.height = 400;
  scene.zoomstep = 0;
  headless::set(scene);
  headless::frame();
  constexpr int w = 1754, h = 1240, dpi = 150;  // A4 landscape
  QImage image(w + 200, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    EXPECT_TRUE(drawprintpage(painter, w, h, dpi, dpi, false, false));
  }
  current_site_name = savedname;
  current_site_index = savedindex;
  show_constellation_figures = figures;
  show_star_names = names;
  const Tprintlayout& l = lastprintlayout();
  ASSERT_FALSE(l.below);
  EXPECT_EQ(inked(image, w, 0, w + 200, h), 0) << "ink past the paper's edge";
  // The column right of the chart, from 2 mm past the rule to the edge, down to 5 mm above the footer.
  const int column = (l.chartwidth + 20) * w / l.width, footer = (l.chartheight / 2 - 900) * h / l.height;
  EXPECT_EQ(inked(image, column, 0, w, footer), 0) << "the chart in the legend's column";
  EXPECT_GT(inked(image, 0, 0, l.chartwidth * w / l.width, h), 1000) << "the chart is printed";
}

// The corona of the total eclipse of 2024 April 8 from Dallas (18:41 UTC), printed on an A4 page at 150 dpi with
// the Sun at the chart's centre: walking out from the dark disc along eight directions, there is ink right past
// the disc and it has faded to the paper's white at twice the disc's radius, by small steps. It printed as a
// light grey blob reaching three radii out and ending there.
TEST_F(PrintedChart, TheCoronaPrintsGraded) {
  headless::Tscene scene;
  scene.width = 640, scene.height = 400;
  scene.latitude = 32.78, scene.longitude = -96.80;
  scene.year = 2024, scene.month = 4, scene.day = 8, scene.hour = 18, scene.minute = 41;
  scene.target = bodysun;
  scene.zoomstep = 60;
  headless::set(scene);
  const Tdisplaywords saved = displaywords;
  show_horizon = 0;
  show_planet_names = 0;
  show_ecliptic = 0, equatorial_lines = 0;  // nothing else on the walks but the corona
  headless::showstars(false);
  headless::frame();
  headless::frame();
  const QImage image = page(1754, 1240, 150);
  headless::showstars(true);
  displaywords = saved;
  const Tprintlayout& l = lastprintlayout();
  const int cx = l.chartwidth * 1754 / l.width / 2, cy = l.chartheight * 1240 / l.height / 2;
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const double dx = std::cos(k * 3.141592653589793 / 4), dy = std::sin(k * 3.141592653589793 / 4);
    const auto grey = [&](int t) { return qGray(image.pixel(cx + static_cast<int>(t * dx), cy + static_cast<int>(t * dy))); };
    // The disc's edge: the first pixel past its grey and its dark outline.
    int edge = 5;
    while (edge < 300 && grey(edge) < 200) ++edge;
    ASSERT_LT(edge, 300);
    EXPECT_LT(grey(edge + 3), 250) << "no corona";
    EXPECT_GE(grey(2 * edge), 254) << "the corona reaches out as a blob";
    int steepest = 0;
    for (int t = edge + 4; t < 2 * edge; ++t) steepest = std::max(steepest, std::abs(grey(t) - grey(t - 1)));
    EXPECT_LE(steepest, 12) << "an edge in the corona";
  }
}

TEST_F(PrintedChart, ScreenFramesComeBackAfterAPage) {
  page(496, 702, 60);
  // The sky view rebuilds its buffer at its size before the next screen frame.
  ASSERT_EQ(setbackbuffersize(640, 400), 0);
  headless::frame();
  EXPECT_EQ(chartcolours, screencolours.data());
  const auto pixels = headless::pixels();
  ASSERT_EQ(pixels.size(), 640u * 400u * 4u);
  int lit = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4) lit += pixels[i + 1] != 0;
  EXPECT_GT(lit, 500) << "stars on the screen again";
}

// Writes the PDF and SVG files of an A4 page for tests/shell/check_vector.py, which reads them back with
// pdftoppm, pdftotext and an XML parser. Runs only when that script sets QUILMAR_READBACK_DIR.
TEST_F(PrintedChart, VectorFilesForIndependentReaders) {
  const char* out = std::getenv("QUILMAR_READBACK_DIR");
  if (!out) GTEST_SKIP() << "run by tests/shell/check_vector.py";
  const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
  EXPECT_EQ(writevectorfile(std::string(out) + "/chart.pdf", Tvectorformat::pdf, a4), 0);
  EXPECT_EQ(writevectorfile(std::string(out) + "/chart.svg", Tvectorformat::svg, a4), 0);
  const QPageLayout landscape(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0));
  EXPECT_EQ(writevectorfile(std::string(out) + "/landscape.pdf", Tvectorformat::pdf, landscape), 0);
  // Low over the southern horizon: the lower part of the chart is ground.
  headless::Tscene scene;
  scene.width = 640;
  scene.height = 400;
  scene.altitude = 8.0;
  headless::set(scene);
  const std::int32_t wasshown = show_horizon;
  show_horizon = 1;
  headless::frame();
  EXPECT_EQ(writevectorfile(std::string(out) + "/horizon.pdf", Tvectorformat::pdf, landscape), 0);
  show_horizon = wasshown;
}

TEST_F(PrintedChart, AVectorFileThatCannotBeWrittenLeavesNothing) {
  const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
  const fs::path missing = user / "no" / "chart.pdf";
  EXPECT_EQ(writevectorfile(missing.string(), Tvectorformat::pdf, a4), -1);
  EXPECT_FALSE(fs::exists(user / "no"));
  // An existing file is replaced only by a complete one.
  const fs::path old = user / "old.svg";
  { std::ofstream(old) << "old"; }
  EXPECT_EQ(writevectorfile(old.string(), Tvectorformat::svg, a4), 0);
  EXPECT_GT(fs::file_size(old), 1000u);
}

// Grey-level difference of two pictures over their common part, forgiving a shift of up to two pixels (two
// renderers, or two scalings, place an edge a pixel apart): each pixel of a is compared with the closest grey
// level among the pixels of b within two pixels of it. The mean over all pixels, and how many differ by more than
// 96 levels.
struct Tdifference {
  double mean = 1e9;
  int far = 0;
};
Tdifference difference(const QImage& a, const QImage& b) {
  Tdifference d;
  const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
  if (w <= 0 || h <= 0) return d;
  long long sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int g = qGray(a.pixel(x, y));
      int best = 255;
      for (int v = std::max(0, y - 2); v <= std::min(h - 1, y + 2); ++v)
        for (int u = std::max(0, x - 2); u <= std::min(w - 1, x + 2); ++u)
          best = std::min(best, std::abs(g - qGray(b.pixel(u, v))));
      sum += best;
      d.far += best > 96 ? 1 : 0;
    }
  d.mean = static_cast<double>(sum) / (static_cast<double>(w) * h);
  return d;
}

// The preview window's page: the window less 5 pixels on each side, in the page's proportions, centred.
TEST(PrintPreview, PageCentredInThePagesProportions) {
  struct Tcase {
    int cw, ch, pw, ph;
    QRect want;
  };
  const Tcase cases[] = {
      {610, 810, 4960, 7016, QRect(22, 5, 565, 800)},    // A4 portrait: too wide, w = 800 x 4960 / 7016
      {1010, 610, 7016, 4960, QRect(81, 5, 848, 600)},   // landscape: w = 600 x 7016 / 4960
      {110, 110, 100, 100, QRect(5, 5, 100, 100)},
      {10, 500, 100, 100, QRect()},                       // nothing left
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(std::to_string(c.cw) + "x" + std::to_string(c.ch));
    EXPECT_EQ(previewpagerect(c.cw, c.ch, c.pw, c.ph), c.want);
  }
}

// The preview shows what the printer gets. The page is printed into a PDF file (as "Stampa..." prints it, to a
// PDF printer), which poppler's pdftoppm rasterizes as an independent reader; the preview is opened as the
// command opens it and its window grabbed; the page it shows, scaled to the raster's size, must match it: the
// same white paper around the chart, the same stars and labels (no grey background, no scrambled page).
TEST_F(PrintedChart, PreviewShowsThePrintedPage) {
  const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  if (pdftoppm.isEmpty()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  QPrinter& printer = programprinter();
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setFullPage(true);
  printer.setColorMode(QPrinter::Color);
  const QString pdf = QString::fromStdString((user / "printed.pdf").string());
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  {
    QPainter painter;
    ASSERT_TRUE(painter.begin(&printer));
    ASSERT_TRUE(drawprintpage(painter, printer.width(), printer.height(), printer.logicalDpiX(), printer.logicalDpiY(),
                              false, false));
    painter.end();
  }
  constexpr int dpi = previewresolution;
  QProcess raster;
  raster.start(pdftoppm, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                          pdf, QString::fromStdString((user / "printed").string())});
  ASSERT_TRUE(raster.waitForFinished(60000));
  const QImage printed = QImage(QString::fromStdString((user / "printed.png").string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(printed.isNull());
  printer.setOutputFileName(QString());
  printer.setOutputFormat(QPrinter::NativeFormat);

  // The preview command, its window grabbed once it shows the page.
  QImage shown;
  QSize device(printer.width(), printer.height());
  QTimer::singleShot(0, [&shown] {
    QWidget* preview = QApplication::activeModalWidget();
    if (!preview || preview->objectName() != QStringLiteral("printpreview")) return;
    preview->resize(600, 800);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    shown = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
    preview->close();
  });
  previewchart(nullptr);
  ASSERT_FALSE(shown.isNull()) << "the preview window did not open";
  if (const char* folder = std::getenv("QUILMAR_TEST_PICTURES")) {
    shown.save(QString::fromUtf8(folder) + "/preview.png");
    printed.save(QString::fromUtf8(folder) + "/printed.png");
  }
  const QRect where = previewpagerect(shown.width(), shown.height(), device.width(), device.height());
  ASSERT_FALSE(where.isEmpty());
  // The window shows the preview's page, scaled into its place.
  const QImage page = previewpage(printer, previewresolution);
  ASSERT_FALSE(page.isNull());
  const QImage inwindow = shown.copy(where);
  const QImage expected = page.scaled(where.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const Tdifference window = difference(inwindow, expected);
  EXPECT_LT(window.mean, 2.0);
  // The page is the printed one: the PDF rasterized at the same resolution, pixel by pixel in grey levels; the
  // two renderers differ only along the edges of marks and letters.
  if (const char* folder = std::getenv("QUILMAR_TEST_PICTURES")) page.save(QString::fromUtf8(folder) + "/previewpage.png");
  const Tdifference paper = difference(page, printed);
  EXPECT_LT(paper.mean, 4.0);  // a grey chart background alone would give some 60
  EXPECT_LT(paper.far, page.width() * page.height() / 200);
}

}  // namespace
