// The display settings windows driven by their control ids: magnification (presets, Cancel), projection
// ("Automatico", night vision), colours (Cancel restores both tables exactly, load and save while "Stampa" is
// shown), the advanced configuration (clamps, reform date, pages, fonts), the point-to dialogs, the overview,
// the legend and the about box.
#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <utility>
#include <vector>

#include "chart/frame/commands.h"
#include "chart/view/camera.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "core/base/calendar.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/uistrings.h"
#include "core/solarsystem/observer.h"
#include "raster/fonts.h"
#include "raster/framebuffer.h"
#include "raster/sprites.h"
#include "settings/pointto.h"
#include "settings/windows/advanceddialog.h"
#include "widgets/validators.h"
#include "settings/windows/colourbutton.h"
#include "settings/windows/colourdialog.h"
#include "settings/windows/pointtodialogs.h"
#include "settings/windows/projectiondialog.h"
#include "settings/windows/skywindows.h"
#include "settings/windows/zoomdialog.h"
#include "widgets/trackbar.h"
#include "widgets/uitext.h"
#include "sky/sectors.h"
#include "telescope/control.h"
#include "tests/widgets/recordingchart.h"
#include "windowstestsupport.h"

namespace {

constexpr double pi = std::numbers::pi;
constexpr double deg = pi / 180;

using DisplaySettings = WindowTest;

// ---- Magnification ----

// A chart of 800 x 600 pixels (or another size: chartsize), the frame buffer given back at the end.
class ZoomDialog : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    chartsize(800, 600);
  }
  void TearDown() override {
    backbuffer = {};
    rasterstate.bits = nullptr;
    setupframebuffer();
    WindowTest::TearDown();
  }
  void chartsize(int width, int height) {
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    backbuffer = {width, 4 * width, height};
    rasterstate.bits = reinterpret_cast<std::uint8_t*>(pixels.data());
    setupframebuffer();
  }
  std::vector<std::uint32_t> pixels;
};

// Each preset gives the field its caption names across the chart's diagonal, to within half a zoom step (the
// steps are 4 % apart), on a 4:3 chart and on a wide one (a maximised window on a 16:9 screen: the preset of one
// constellation gave 54 degrees there), the widest preset the widest step.
TEST_F(ZoomDialog, PresetsGiveTheFieldTheyName) {
  for (const auto& [width, height] : {std::pair{800, 600}, std::pair{1920, 960}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    chartsize(width, height);
    setzoomstep(40);
    TZoomDialog dialog(nullptr);
    dialog.setupdialog();
    for (const Tzoompreset& p : zoompresets) {
      SCOPED_TRACE(p.id);
      dialog.click(p.id);
      EXPECT_EQ(dialog.zoombar()->GetPosition(), zoomstep);
      const double field = TZoomDialog::diagonalfield() / deg;
      if (p.id == 601) {
        EXPECT_EQ(zoomstep, 0);
        continue;
      }
      EXPECT_NEAR(field, p.degrees, p.degrees * 0.021) << "the field across the diagonal";
    }
    dialog.click(idcancel);
    EXPECT_EQ(zoomstep, 40);
  }
}

TEST_F(ZoomDialog, PresetsMoveTheSliderAndTheChart) {
  setzoomstep(40);
  TZoomDialog dialog(nullptr);
  dialog.setupdialog();
  grabwindow(&dialog, "zoom");
  const QString opening = dialog.text(801);
  dialog.click(609);
  EXPECT_EQ(dialog.zoombar()->GetPosition(), zoomstep);
  EXPECT_NE(dialog.text(801), opening);
  // The diagonal of the 30' preset is 30' to within half a step.
  EXPECT_GT(TZoomDialog::diagonalfield(), 29.0 / 60 * deg);
  EXPECT_LT(TZoomDialog::diagonalfield(), 31.0 / 60 * deg);
  dialog.click(idcancel);
  EXPECT_EQ(zoomstep, 40);
}

TEST_F(ZoomDialog, OkKeepsTheSlidersStep) {
  setzoomstep(40);
  TZoomDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.zoombar()->MoveThumb(100);
  dialog.click(idok);
  EXPECT_EQ(zoomstep, 100);
}

// ---- Projection ----

TEST_F(DisplaySettings, ProjectionAutomaticAndChoices) {
  projection_auto = 0;
  projectionkind = 3;
  {
    TProjectionDialog dialog(nullptr);
    dialog.setupdialog();
    grabwindow(&dialog, "projection");
    EXPECT_EQ(dialog.checkstate(704), 1);
    EXPECT_EQ(dialog.choice(), 3);
    const QImage ortho = dialog.previewpanel()->picture();
    EXPECT_FALSE(ortho.isNull());
    dialog.click(705);
    EXPECT_EQ(dialog.choice(), 4);
    EXPECT_NE(dialog.previewpanel()->picture(), ortho);
    // Nothing changes before OK.
    EXPECT_EQ(projection_auto, 0);
    dialog.click(idok);
  }
  EXPECT_EQ(projection_auto, 1);
  EXPECT_EQ(projectionkind, 0);
  {
    TProjectionDialog dialog(nullptr);
    dialog.setupdialog();
    EXPECT_EQ(dialog.checkstate(705), 1);
    dialog.click(703);
    dialog.click(203);
    dialog.click(idok);
    EXPECT_TRUE(dialog.nightvision()) << "night vision chosen, for the window to apply";
  }
  EXPECT_EQ(projection_auto, 0);
  EXPECT_EQ(projectionkind, 2);
  {
    TProjectionDialog dialog(nullptr);
    dialog.setupdialog();
    dialog.click(701);
    dialog.click(idcancel);
  }
  EXPECT_EQ(projectionkind, 2);
}

// ---- Colours ----

class ColourDialog : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    chartcolourstate.reset();
  }
  void TearDown() override {
    chartcolourstate.reset();
    printcoloursshown = 0;
    WindowTest::TearDown();
  }
  std::vector<std::uint32_t>& colours = prompter.colours;
  std::vector<std::string>& files = prompter.files;
  // The file dialogs for saving; each of them was for the program's colour sets.
  int saves() const {
    int n = 0;
    for (const Tfilerequest& r : prompter.filerequests) {
      EXPECT_EQ(r.filters, "Combinazione colori|*.clr|");
      EXPECT_EQ(r.defaultextension, "clr");
      n += r.save;
    }
    return n;
  }
};

bool sametables(const Tcolourtable& a, const Tcolourtable& b) {
  for (int i = 0; i < colouritemcount; ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

TEST_F(ColourDialog, CancelRestoresBothTablesExactly) {
  screencolours[47].red = 17;  // item 47 never travels in a file: it must come back too
  const Tcolourtable screen = screencolours, print = printcolours;
  const std::filesystem::path file = root / "other.clr";
  {
    Tcolourtable s = defaultscreencolours, p = defaultprintcolours;
    s[5].red = 1, p[5].red = 2;
    std::ofstream(file, std::ios::binary) << encodecolorset(s, p);
  }
  colours = {0x102030, 0x405060};
  files = {file.string()};
  TColorDialog dialog(nullptr);
  dialog.setupdialog();
  grabwindow(&dialog, "colours");
  EXPECT_EQ(dialog.itemlist()->count(), 48);
  dialog.selectitem(6);
  dialog.click(601);
  EXPECT_EQ(screencolours[6].rgb(), 0x102030u);
  dialog.selectitem(1);
  EXPECT_TRUE(dialog.optionbox()->isVisibleTo(&dialog));
  dialog.click(201);
  dialog.click(702);
  EXPECT_EQ(printcoloursshown, 1);
  dialog.click(601);
  dialog.click(602);
  EXPECT_EQ(printcoloursshown, 1);
  dialog.click(701);
  EXPECT_EQ(printcoloursshown, 0);
  dialog.click(702);
  dialog.click(idcancel);
  EXPECT_EQ(printcoloursshown, 0);
  EXPECT_TRUE(sametables(screencolours, screen));
  EXPECT_TRUE(sametables(printcolours, print));
  EXPECT_EQ(encodecolorset(screencolours, printcolours), encodecolorset(screen, print));
}

TEST_F(ColourDialog, ItemsWithoutOptionHideTheBox) {
  TColorDialog dialog(nullptr);
  dialog.setupdialog();
  dialog.selectitem(6);
  EXPECT_FALSE(dialog.optionbox()->isVisibleTo(&dialog));
  dialog.selectitem(23);
  EXPECT_TRUE(dialog.optionbox()->isVisibleTo(&dialog));
  EXPECT_EQ(dialog.text(201), QStringLiteral("Orizzonte trasparente"));
  dialog.click(201);
  EXPECT_EQ(transparent_horizon, 1);
  // A cancelled chooser keeps the colour.
  dialog.selectitem(6);
  const std::uint32_t before = screencolours[6].rgb();
  dialog.click(601);
  EXPECT_EQ(screencolours[6].rgb(), before);
  dialog.click(idcancel);
  EXPECT_EQ(transparent_horizon, 0);
}

TEST_F(ColourDialog, SaveAndLoadWhilePrintIsShown) {
  const std::filesystem::path saved = root / "saved.clr";
  screencolours[3].red = 11;
  printcolours[3].red = 22;
  files = {saved.string()};
  {
    TColorDialog dialog(nullptr);
    dialog.setupdialog();
    dialog.click(702);
    ASSERT_EQ(printcoloursshown, 1);
    dialog.click(603);
    dialog.click(idcancel);
  }
  EXPECT_EQ(saves(), 1);
  ASSERT_EQ(std::filesystem::file_size(saved), 852u);
  std::ifstream in(saved, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The screen set first: entry 3's red byte is the third byte of its 9.
  EXPECT_EQ(bytes.substr(0, 6), "COLOR7");
  EXPECT_EQ(static_cast<unsigned char>(bytes[6 + 9 * 3 + 2]), 11);
  EXPECT_EQ(static_cast<unsigned char>(bytes[6 + 9 * 47 + 9 * 3 + 2]), 22);
  // Loading it back while "Stampa" is shown puts its screen set in the screen table.
  chartcolourstate.reset();
  files = {saved.string()};
  {
    TColorDialog dialog(nullptr);
    dialog.setupdialog();
    dialog.click(702);
    dialog.click(602);
    EXPECT_EQ(screencolours[3].red, 22) << "the print set is what the chart shows";
    dialog.click(701);
    EXPECT_EQ(screencolours[3].red, 11);
    EXPECT_EQ(printcolours[3].red, 22);
    dialog.click(702);
    dialog.click(idok);
  }
  EXPECT_EQ(printcoloursshown, 0);
  EXPECT_EQ(screencolours[3].red, 11);
  EXPECT_EQ(printcolours[3].red, 22);
  // OK wrote the user's default set.
  EXPECT_EQ(std::filesystem::file_size(usercolourfile()), 852u);
}

TEST_F(ColourDialog, BadFilesAreReported) {
  const std::filesystem::path bad = root / "bad.clr";
  std::ofstream(bad, std::ios::binary) << "NOTCOL and more bytes";
  files = {bad.string(), (root / "missing.clr").string(), (root / "nofolder" / "x.clr").string()};
  TColorDialog dialog(nullptr);
  dialog.setupdialog();
  const Tcolourtable screen = screencolours;
  dialog.click(602);
  dialog.click(602);
  dialog.click(603);
  ASSERT_EQ(prompter.asked.size(), 3u);
  EXPECT_EQ(prompter.asked[0].text, "Questo non \xE8 un file combinazione di colori valido");
  EXPECT_EQ(prompter.asked[1].text, "Errore durante la lettura del file");
  EXPECT_EQ(prompter.asked[2].text, "Errore durante la scrittura del file");
  EXPECT_TRUE(sametables(screencolours, screen));
  // A name refused for what stands under it: told once, by the writer, saying why.
  ASSERT_EQ(::mkfifo((root / "fifo.clr").c_str(), 0600), 0);
  files = {(root / "fifo.clr").string()};
  messages.clear();
  dialog.click(603);
  EXPECT_EQ(prompter.asked.size(), 3u) << "the dialog adds nothing";
  EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
  EXPECT_NE(messages.find("non \xE8 un file normale dell'utente"), std::string::npos) << messages;
  EXPECT_TRUE(std::filesystem::is_fifo(root / "fifo.clr"));
  dialog.click(idcancel);
}

// "Carica..." on a FIFO without a writer, a device or a folder: reported at once, the window is not held up.
TEST_F(ColourDialog, WhatIsNoRegularFileIsReportedWithoutWaiting) {
  const std::filesystem::path fifo = root / "fifo.clr";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  files = {fifo.string(), "/dev/zero", root.string()};
  TColorDialog dialog(nullptr);
  dialog.setupdialog();
  const Tcolourtable screen = screencolours;
  for (int i = 0; i < 3; ++i) dialog.click(602);
  ASSERT_EQ(prompter.asked.size(), 3u);
  for (const auto& q : prompter.asked) EXPECT_EQ(q.text, "Errore durante la lettura del file");
  EXPECT_TRUE(sametables(screencolours, screen));
  dialog.click(idcancel);
}

TEST_F(ColourDialog, SwatchButtonPaintsItsColour) {
  TColorButton button(nullptr);
  button.resize(60, 30);
  button.setcolour(0x20C040);
  const QImage image = button.grab().toImage();
  const QRect r = button.swatchrect();
  EXPECT_EQ(image.pixelColor(r.center()).rgb() & 0xFFFFFFu, 0x20C040u);
  EXPECT_NE(image.pixelColor(1, 1).rgb() & 0xFFFFFFu, 0x20C040u);
}

// ---- Advanced configuration ----

class AdvancedConfig : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    advancedconfigstate.reset();
    saved = {font_size, line_type, line_thickness, starbrightnessscale, starbrightnessoffset};
  }
  void TearDown() override {
    font_size = saved.font;
    line_type = saved.type;
    line_thickness = saved.thickness;
    starbrightnessscale = saved.a;
    starbrightnessoffset = saved.b;
    advancedconfigstate.reset();
    WindowTest::TearDown();
  }
  struct {
    int font;
    std::int32_t type, thickness;
    float a, b;
  } saved{};
  Tadvancedpreferences prefs;
  // The chart fonts were loaded again since they were freed.
  static bool reloaded() { return chartfonts.small.block != nullptr; }
};

TEST_F(AdvancedConfig, MaximumStarsIsHeld) {
  struct Tcase {
    const char* typed;
    std::int32_t stored;
  };
  for (const Tcase c : {Tcase{"999", 1000}, {"20000000", 10000000}, {"-5", 10000000}, {"123456", 123456}}) {
    SCOPED_TRACE(c.typed);
    TAdvancedConfig dialog(nullptr, prefs);
    dialog.setupdialog();
    dialog.settext(101, QString::fromLatin1(c.typed));
    dialog.click(idok);
    EXPECT_EQ(prefs.maxstars, c.stored);
  }
}

TEST_F(AdvancedConfig, ContrastSpinsAndDefault) {
  TAdvancedConfig dialog(nullptr, prefs);
  dialog.setupdialog();
  grabwindow(&dialog, "advanced");
  dialog.settext(105, QStringLiteral("20"));
  dialog.spin(905, 1);
  EXPECT_EQ(dialog.text(105), QStringLiteral("15.0"));
  dialog.settext(101, QStringLiteral("4321"));
  dialog.settext(106, QStringLiteral("7.0"));
  dialog.click(601);
  EXPECT_EQ(dialog.text(105), QStringLiteral("1.0"));
  EXPECT_EQ(dialog.text(106), QStringLiteral("0.0"));
  EXPECT_EQ(dialog.text(101), QStringLiteral("4321"));
  dialog.settext(105, QStringLiteral("20"));
  dialog.click(idok);
  EXPECT_FLOAT_EQ(starbrightnessscale, 20.0f) << "only the spin limits the contrast";
}

TEST_F(AdvancedConfig, TransparentSymbolsHaveThicknessOne) {
  line_type = 1;
  line_thickness = 3;
  TAdvancedConfig dialog(nullptr, prefs);
  dialog.setupdialog();
  EXPECT_TRUE(dialog.thicknessedit()->isEnabled());
  EXPECT_EQ(dialog.text(107), QStringLiteral("3"));
  dialog.click(713);
  EXPECT_FALSE(dialog.thicknessedit()->isEnabled());
  EXPECT_EQ(dialog.text(107), QStringLiteral("1"));
  dialog.click(idok);
  EXPECT_EQ(line_type, 0);
  EXPECT_EQ(line_thickness, 1);
  TAdvancedConfig again(nullptr, prefs);
  again.setupdialog();
  again.click(714);
  again.settext(107, QStringLiteral("9"));
  again.click(idok);
  EXPECT_EQ(line_type, 1);
  EXPECT_EQ(line_thickness, 4);
}

TEST_F(AdvancedConfig, SameFontSizeDoesNotReload) {
  font_size = 0;
  freechartfonts();
  {
    TAdvancedConfig dialog(nullptr, prefs);
    dialog.setupdialog();
    EXPECT_EQ(dialog.checkstate(708), 1);
    dialog.click(708);
    dialog.click(idok);
  }
  EXPECT_FALSE(reloaded());
  {
    TAdvancedConfig dialog(nullptr, prefs);
    dialog.setupdialog();
    dialog.click(707);
    dialog.click(idok);
  }
  EXPECT_EQ(font_size, -1);
  EXPECT_TRUE(reloaded());
  freechartfonts();
}

TEST_F(AdvancedConfig, ReformDateIsValidated) {
  TAdvancedConfig dialog(nullptr, prefs);
  dialog.setupdialog();
  dialog.settext(103, QStringLiteral("13"));
  dialog.click(idok);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text, "La data di inizio del calendario gregoriano non \xE8 una data valida.");
  EXPECT_EQ(gregorianreform.month, 10);
  EXPECT_DOUBLE_EQ(gregorianreform.jd, 2299160.5);
  EXPECT_EQ(dialog.page(), 1);
  dialog.settext(103, QStringLiteral("2"));
  dialog.settext(104, QStringLiteral("29"));
  dialog.settext(102, QStringLiteral("1700"));  // not a leap year in the Gregorian calendar
  dialog.click(idok);
  EXPECT_EQ(prompter.asked.size(), 2u);
  dialog.settext(102, QStringLiteral("1752"));
  dialog.settext(103, QStringLiteral("9"));
  dialog.settext(104, QStringLiteral("14"));
  dialog.click(idok);
  EXPECT_EQ(gregorianreform.year, 1752);
  // 1752-09-14 0h in the Gregorian calendar: JD 2361221.5.
  EXPECT_DOUBLE_EQ(gregorianreform.jd, 2361221.5);
}

TEST_F(AdvancedConfig, PageAndFolderSurviveOnlyWhatTheyShould) {
  prefs.usnofolder = "/data/usno";
  prompter.folders = {"/elsewhere"};
  {
    TAdvancedConfig dialog(nullptr, prefs);
    dialog.setupdialog();
    dialog.tabbar()->setCurrentIndex(4);
    EXPECT_TRUE(dialog.folderfield()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.maxstarsfield()->isVisibleTo(&dialog));
    dialog.click(602);
    EXPECT_EQ(dialog.text(108), QStringLiteral("/elsewhere"));
    dialog.click(idcancel);
  }
  EXPECT_EQ(prefs.usnofolder, "/data/usno");
  TAdvancedConfig dialog(nullptr, prefs);
  dialog.setupdialog();
  EXPECT_EQ(dialog.page(), 4);
  EXPECT_EQ(dialog.text(108), QStringLiteral("/data/usno"));
  dialog.click(701);
  dialog.settext(108, QStringLiteral("/new"));
  dialog.click(idok);
  EXPECT_EQ(prefs.usnofolder, "/new");
  EXPECT_EQ(prefs.usnoversion, 1);
}

TEST_F(AdvancedConfig, ConnectionOptionsAreTheTelescopePanels) {
  telescopeoptions.reset();
  // Both boxes clicked, then the dialog closed with the button given.
  const auto clickboth = [this](int button) {
    TAdvancedConfig dialog(nullptr, prefs);
    dialog.setupdialog();
    dialog.click(203);
    dialog.click(204);
    dialog.click(button);
  };
  clickboth(idcancel);
  EXPECT_EQ(telescopeoptions.settimeonconnect, 1);  // the clock follows the computer's once a telescope connects
  EXPECT_EQ(telescopeoptions.keepcentred, 0);
  clickboth(idok);
  // What the control panel reads when it connects and on every poll.
  EXPECT_EQ(telescopeoptions.settimeonconnect, 0);
  EXPECT_EQ(telescopeoptions.keepcentred, 1);
  TAdvancedConfig again(nullptr, prefs);
  again.setupdialog();
  EXPECT_EQ(again.checkstate(203), 0);
  EXPECT_EQ(again.checkstate(204), 1);
  telescopeoptions.reset();
}

// ---- Point to coordinates ----

TEST_F(DisplaySettings, PointAltAzFieldsAndCompass) {
  TPtCoord2Dialog dialog(nullptr);
  dialog.setupdialog();
  grabwindow(&dialog, "pointaltaz");
  dialog.click(703);  // "E"
  EXPECT_EQ(dialog.text(101), QStringLiteral("90"));
  EXPECT_EQ(dialog.checkstate(703), 1);
  EXPECT_NEAR(dialog.azimuth(), pi / 2, 1e-12);
  dialog.settext(106, QStringLiteral("-0"));
  dialog.settext(107, QStringLiteral("30"));
  dialog.settext(108, QStringLiteral("00"));
  dialog.settext(109, QStringLiteral("00"));
  EXPECT_NEAR(dialog.altitude(), -0.5 * deg, 1e-12);
  EXPECT_EQ(dialog.checkstate(703), 0) << "a typed field is no compass point";
  dialog.settext(104, QStringLiteral("5"));
  EXPECT_NEAR(dialog.azimuth(), pi / 2 + 0.5 / 3600 * deg, 1e-12);
  // The compass points in Italian, west "O" (ovest) as in the location dialog's longitude letter (UI 40327) and
  // on the chart's horizon.
  const char* const points[8] = {"N", "NE", "E", "SE", "S", "SO", "O", "NO"};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(dialog.text(701 + k), QString::fromLatin1(points[k])) << k;
  EXPECT_EQ(dialog.text(707), uitext(ui::longitudewest));
  EXPECT_EQ(dialog.text(707), uitext(ui::compasswest));
}

TEST_F(DisplaySettings, PointRaDecReadsTheHemisphere) {
  TPtCoordDialog dialog(nullptr);
  dialog.setupdialog();
  grabwindow(&dialog, "pointradec");
  dialog.settext(101, QStringLiteral("5"));
  dialog.settext(102, QStringLiteral("55"));
  dialog.settext(103, QStringLiteral("10"));
  dialog.settext(104, QStringLiteral("305"));
  dialog.settext(106, QStringLiteral("7"));
  dialog.settext(107, QStringLiteral("24"));
  dialog.settext(108, QStringLiteral("25"));
  dialog.settext(109, QStringLiteral("43"));
  dialog.settext(110, QStringLiteral("s"));
  EXPECT_NEAR(dialog.rightascension(), 88.7929375 * deg, 1e-10);
  EXPECT_NEAR(dialog.declination(), -(7 + 24 / 60.0 + 25.43 / 3600) * deg, 1e-12);
  dialog.settext(110, QString());
  EXPECT_GT(dialog.declination(), 0);
}

TEST_F(DisplaySettings, PointDialogsOpenOnTheViewCentre) {
  // The view looking at the zenith opens with azimuth 0 and altitude 90.
  T3dvector zenith(horizonmatrix.m[3], horizonmatrix.m[4], horizonmatrix.m[5]);
  double az = 1, alt = 0;
  skycamera.view.m[6] = zenith.x, skycamera.view.m[7] = zenith.y, skycamera.view.m[8] = zenith.z;
  viewcentreangles(horizonmatrix, az, alt);
  EXPECT_EQ(az, 0);
  EXPECT_NEAR(alt, pi / 2, 1e-9);
}

// ---- Overview, legend, about ----

TEST_F(DisplaySettings, OverviewClickTurnsTheChart) {
  Trecordingchart chart;
  TYouAreHere overview(nullptr);
  overview.shown = 1;
  overview.show();
  overview.turnto(overviewwidth / 4, 0);
  ASSERT_EQ(chart.j2000.size(), 1u);
  EXPECT_NEAR(chart.j2000[0].first, 1.5 * pi, 2 * pi / overviewwidth);
  EXPECT_DOUBLE_EQ(chart.j2000[0].second, pi / 2);
  overview.turnto(-5, overviewheight + 9);
  ASSERT_EQ(chart.j2000.size(), 2u);
  EXPECT_DOUBLE_EQ(chart.j2000[1].first, 2 * pi);
  EXPECT_DOUBLE_EQ(chart.j2000[1].second, -pi / 2);
  EXPECT_EQ(chart.invalidations, 2);
  grabwindow(&overview, "overview", false);
  overview.close();
  EXPECT_EQ(overview.shown, 0);
  EXPECT_EQ(chart.overviewcloses, 1);
}

TEST_F(DisplaySettings, LegendScaleFollowsTheLimit) {
  star_limit_mag = 650;
  TLegenda legend(nullptr);
  legend.show();
  legend.grab();  // one paint
  grabwindow(&legend, "legend", false);
  ASSERT_EQ(legend.scale().size(), 10u);
  EXPECT_EQ(legend.scale().front().magnitude, 6);
  EXPECT_EQ(legend.scale().back().magnitude, -3);
  EXPECT_EQ(legend.windowTitle(), QStringLiteral("Legenda"));
}

// Esc closes the legend as its close box does: hidden, and no longer shown for the menu's tick; the main window's
// own Esc (a shortcut of that window) does not take the key from it.
TEST_F(DisplaySettings, EscClosesTheLegend) {
  QWidget frame;
  int frameescapes = 0;
  auto* escape = new QAction(&frame);
  escape->setShortcut(QKeySequence(Qt::Key_Escape));
  escape->setShortcutContext(Qt::WindowShortcut);
  frame.addAction(escape);
  QObject::connect(escape, &QAction::triggered, [&] { ++frameescapes; });
  frame.show();
  TLegenda legend(&frame);
  legend.shown = 1;
  legend.show();
  legend.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&legend));
  QTest::keyClick(legend.windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(legend.isVisible());
  EXPECT_EQ(legend.shown, 0);
  EXPECT_EQ(frameescapes, 0);
}

// Every name of the legend fits the window, and so does its title beside the title bar's buttons.
TEST_F(DisplaySettings, TheLegendsNamesAndTitleFit) {
  TLegenda legend(nullptr);
  legend.show();
  const QFontMetrics names(TLegenda::legendfont(legend.font()));
  for (const Tlegendrow& row : legendrows()) {
    const QString name = fromcp1252(uistring(row.text));
    EXPECT_LE(TLegenda::legendtextx + names.horizontalAdvance(name), legend.width()) << name.toStdString();
  }
  QFont bold = legend.font();
  bold.setBold(true);
  // A title bar with the window's icon and three buttons needs up to 115 pixels beside the title (measured:
  // "Legenda" in the bar's bold face, 55 pixels, is cut to "Leg...da" in a window 160 pixels wide and shown whole
  // in one 170 pixels wide); 118 with a margin.
  EXPECT_LE(QFontMetrics(bold).horizontalAdvance(legend.windowTitle()) + 118, legend.width());
  EXPECT_EQ(legend.height(), legendheight);
}

TEST_F(DisplaySettings, AboutShowsVersionAndCredits) {
  TAboutDialog about(nullptr, "Quilmar   versione 1.2\n");
  about.setupdialog();
  grabwindow(&about, "about", false);
  EXPECT_TRUE(about.versiontext().contains(QStringLiteral("versione 1.2")));
  EXPECT_TRUE(about.creditstext().contains(QStringLiteral("Hipparcos")));
  EXPECT_TRUE(about.creditstext().contains(QStringLiteral("ATTRIBUTION.md")));
  EXPECT_EQ(about.text(1), QStringLiteral("Chiudi"));
}

}  // namespace
