// The circumstances dialogs and their windows: map clicks, zoom, the overlays drawn through the chart's canvas,
// the printed map and the missing picture.
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "chart/view/canvas.h"
#include "core/base/uistrings.h"
#include "eclipses/circumstances.h"
#include "eclipses/earthmap.h"
#include "eclipses/lunar.h"
#include "eclipses/solar.h"
#include "eclipses/windows/circumstancesdialogs.h"
#include "eclipses/windows/mapwindows.h"
#include "settings/sites.h"
#include "tests/eclipses/windows/eclipsewindowstest.h"

namespace {

using namespace eclipsewindowstest;

constexpr double pi = std::numbers::pi;
constexpr double degree = pi / 180;
constexpr double second = 1.0 / 86400;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CircumstancesDialogs : public EclipseWindowTest {
 protected:
  template <class List>
  static auto pick(List list, int month) {
    for (const auto& e : list) {
      Tdatetime d;
      jdtodate(d, e.jd);
      if (d.month == month) return e;
    }
    ADD_FAILURE() << "no eclipse in month " << month;
    return typename List::value_type{};
  }
  // The picture position (1/256 pixel) of a place on a w x h map.
  static void position(double latitude, double eastlongitude, QSize map, std::uint32_t& x256, int& y256) {
    x256 = static_cast<std::uint32_t>((eastlongitude + 180) / 360 * map.width() * 256);
    y256 = static_cast<int>((90 - latitude) / 180 * map.height() * 256);
  }
  static int count(const RecordingCanvas& canvas, const std::string& what) {
    return static_cast<int>(canvas.named(what).size());
  }
};

// A press on the lunar map moves the observer there at the maximum with one undo snapshot; dragging moves it on
// without more snapshots.
TEST_F(CircumstancesDialogs, LunarMapClicks) {
  writepicture("earth_2.jpg", earthpicture(72, 36));
  TMoonEclipse e = pick(findlunareclipses(2019, 2019, false), 1);
  TMoonEclipseCircumstancesDialog dialog(nullptr, host, &e);
  ASSERT_EQ(dialog.mapwindow()->mapsize(), QSize(72, 36));
  dialog.EvMapClick(36 * 256, 18 * 256, true);  // before the set-up: ignored
  EXPECT_EQ(host.snapshots, 0);
  dialog.setupdialog();
  observer_body = 5;
  observer_height = 1000;
  observer_absolute = 1;
  const struct {
    const char* name;
    std::uint32_t x256;
    int y256;
    bool press;
    double latitude, longitude;  // degrees; longitude east negative
  } clicks[] = {{"the middle: 0, 0", 36 * 256, 18 * 256, true, 0, 0},
                {"a quarter of the width: 90 west", 18 * 256, 18 * 256, false, 0, 90},
                {"dragged up: 45 north", 18 * 256, 9 * 256, false, 45, 90},
                {"a new press at three quarters: 90 east", 54 * 256, 18 * 256, true, 0, -90}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.name);
    currentjd = 2451545.0;
    site_changed = 0;
    current_site_name = "Milano - Osservatorio di Brera [Italia]";
    current_site_index = 5;
    dialog.EvMapClick(c.x256, c.y256, c.press);
    // The place is the user's own: the site's name does not stay beside other coordinates.
    EXPECT_EQ(current_site_name, uistring(ui::userdefinedsite));
    EXPECT_EQ(current_site_index, 0);
    EXPECT_NEAR(observer_latitude / degree, c.latitude, 1e-9);
    EXPECT_NEAR(observer_longitude / degree, c.longitude, 1e-9);
    EXPECT_EQ(observer_body, bodyearth);
    EXPECT_EQ(observer_height, 0);
    EXPECT_EQ(observer_absolute, 0);
    EXPECT_EQ(currentjd, e.jd);
    EXPECT_EQ(site_changed, 1);
  }
  EXPECT_EQ(host.snapshots, 2);
}

// The lunar map's overlay: a horizon circle and label per contact of the type, the stipple in the picture.
TEST_F(CircumstancesDialogs, LunarMapOverlayFollowsTheType) {
  writepicture("earth_2.jpg", earthpicture(360, 180));
  const struct {
    const char* name;
    int year, month, circles, moons;
  } cases[] = {{"penumbral", 2020, 7, 2, 2}, {"partial", 2019, 7, 4, 4}, {"total", 2019, 1, 6, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMoonEclipse e = pick(findlunareclipses(c.year, c.year, false), c.month);
    TMoonEclipseCircumstancesDialog dialog(nullptr, host, &e);
    RecordingCanvas map;
    dialog.mapwindow()->drawmap(map, false);
    ASSERT_GE(count(map, "image"), 1);
    EXPECT_EQ(map.named("image")[0].values[4], 360);
    // Every circle is labelled where it crosses the middle row, normally twice; the three lines of the zenith
    // label come first.
    int labels = 0;
    for (const auto& t : map.named("text")) labels += t.text.size() == 2;
    EXPECT_EQ(labels, 2 * c.circles);
    EXPECT_EQ(map.named("text")[0].text, "Eclisse");
    int whitepolylines = 0;
    for (const auto& p : map.named("polyline")) whitepolylines += p.colour == 0xFFFFFF;
    EXPECT_GE(whitepolylines, c.circles);
    // The shadow diagram: penumbra, umbra and one Moon per contact shown.
    RecordingCanvas diagram;
    dialog.pathwindow()->drawdiagram(diagram, 264, 150, false);
    EXPECT_EQ(count(diagram, "filledellipse"), 2 + c.moons);
    EXPECT_EQ(count(diagram, "filledpolygon"), 2);  // the arrow heads
  }
}

// Every text of the lunar map lies wholly inside the map, also where the Moon at the maximum or a horizon circle's
// crossing of the middle row is near an edge: "Eclisse interamente visibile" read "eramente" and "U2" read "U".
TEST_F(CircumstancesDialogs, LunarMapLabelsStayInsideTheMap) {
  writepicture("earth_2.jpg", earthpicture(360, 180));
  int nearedge = 0;  // texts that had to move (the cases cover the edges)
  for (TMoonEclipse e : findlunareclipses(2015, 2030, false)) {
    SCOPED_TRACE(e.jd);
    TMoonEclipseCircumstancesDialog dialog(nullptr, host, &e);
    RecordingCanvas map;
    dialog.mapwindow()->drawmap(map, false);
    const Tlunarmapdata data = lunarmapdata(e);
    const int zenithx = mappixelofdirection(data.sublunar[contactmax], 360, 180).x;
    for (const auto& t : map.named("text")) {
      const float w = static_cast<float>(t.text.size() * map.charwidth);
      const bool centred = static_cast<int>(t.values[2]) & canvastextcentre;
      const float left = centred ? t.values[0] - w / 2 : t.values[0];
      EXPECT_GE(left, 0) << t.text;
      EXPECT_LE(left + w, 360) << t.text;
      if (centred && std::abs(t.values[0] - static_cast<float>(zenithx)) > 1) ++nearedge;
    }
  }
  EXPECT_GT(nearedge, 0);
}

// The solar dialog: the text at the observer's place, a click in the path of totality sets the clock to the
// local maximum there with one search, the local view draws the discs from the same search.
TEST_F(CircumstancesDialogs, SolarMapClickInThePath) {
  writepicture("earth_2.jpg", earthpicture(360, 180));
  TSolarEclipse e = pick(findsolareclipses(2024, 2024), 4);
  observer_latitude = 45.47 * degree;
  observer_longitude = -9.19 * degree;
  TSolarEclipseCircumstancesDialog dialog(nullptr, host, &e);
  dialog.setupdialog();
  std::string text = dialog.text(801).toStdString();
  EXPECT_EQ(text.rfind("Eclisse totale\nGrandezza\t= 1.0", 0), 0u) << text;
  EXPECT_TRUE(contains(text, "\n\nCircostanze locali:\nEclisse non visibile")) << text;
  EXPECT_EQ(dialog.localcache().searches(), 1);
  // Dallas, 32.78 N 96.80 W: swetest 2.10 puts the local maximum at 18:42:39 UT, total.
  std::uint32_t x256;
  int y256;
  position(32.78, -96.80, dialog.mapwindow()->mapsize(), x256, y256);
  dialog.EvMapClick(x256, y256, true);
  EXPECT_EQ(host.snapshots, 1);
  EXPECT_EQ(dialog.localcache().searches(), 2);
  EXPECT_NEAR(observer_latitude / degree, 32.78, 0.5);
  EXPECT_NEAR(observer_longitude / degree, 96.80, 0.5);
  EXPECT_NEAR(currentjd, 2460409.279618 + 69.1 * second, 60 * second);
  text = dialog.text(801).toStdString();
  EXPECT_TRUE(contains(text, "\n\nCircostanze locali:\nEclisse totale\nGrandezza\t= 1.0")) << text;
  RecordingCanvas view;
  dialog.localwindow()->drawview(view, 264, 150, false);
  EXPECT_EQ(dialog.localcache().searches(), 2);  // the view uses the click's search
  EXPECT_EQ(count(view, "filledellipse"), 2);     // Sun and Moon
  EXPECT_EQ(count(view, "ellipse"), 1);           // the solar limb over the Moon
  EXPECT_EQ(count(view, "filledpolygon"), 1);     // the arrow head
  // A drag: a new place, a new search, no new snapshot.
  position(34.0, -95.0, dialog.mapwindow()->mapsize(), x256, y256);
  dialog.EvMapClick(x256, y256, false);
  EXPECT_EQ(host.snapshots, 1);
  EXPECT_EQ(dialog.localcache().searches(), 3);
}

// The local view holds the whole of the Moon's disc, also at a place near the eclipse's limit where the Moon
// stands a disc's width from the Sun; in the path both discs keep the scale of 40 window heights per radian.
TEST_F(CircumstancesDialogs, LocalViewHoldsTheWholeMoon) {
  TSolarEclipse e = pick(findsolareclipses(2024, 2024), 4);
  const struct {
    const char* name;
    double latitude, longitude;  // degrees, longitude positive west
    bool fullscale;
  } places[] = {{"Dallas, in the path", 32.78, 96.80, true},
                {"Seattle", 47.61, 122.33, true},
                {"Anchorage, the Moon below the Sun", 61.22, 149.90, false},
                {"Lima, the Moon above the Sun", -12.05, 77.04, false}};
  constexpr int w = 264, h = 150;
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    observer_latitude = place.latitude * degree;
    observer_longitude = place.longitude * degree;
    Tlocalcache cache;
    TSolarUmbraPathWindow window(nullptr, host, &e, &cache);
    RecordingCanvas view;
    window.drawview(view, w, h, false);
    const auto discs = view.named("filledellipse");
    ASSERT_EQ(discs.size(), 2u);  // the Sun, then the Moon
    for (const auto& disc : discs) {
      const float cx = disc.values[0], cy = disc.values[1], rx = disc.values[2], ry = disc.values[3];
      EXPECT_GE(cx - rx, 0);
      EXPECT_LE(cx + rx, w);
      EXPECT_GE(cy - ry, 0);
      EXPECT_LE(cy + ry, h);
    }
    // The Sun's radius (0.266 degrees) at 40 window heights per radian.
    if (place.fullscale) {
      EXPECT_NEAR(discs[0].values[2], 40.0 * h * 0.266 * degree, 1.5);
    }
  }
}

// The local view of a place where the Sun stays below the horizon (88 S in April) is a red cross only.
TEST_F(CircumstancesDialogs, LocalViewWithTheSunDown) {
  TSolarEclipse e = pick(findsolareclipses(2024, 2024), 4);
  observer_latitude = -88 * degree;
  Tlocalcache cache;
  TSolarUmbraPathWindow window(nullptr, host, &e, &cache);
  RecordingCanvas view;
  window.drawview(view, 264, 150, false);
  const auto lines = view.named("line");
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& l : lines) {
    EXPECT_EQ(l.colour, 0xFF0000u);
    EXPECT_EQ(l.width, 10);
  }
  EXPECT_EQ(lines[0].values, (std::vector<float>{66, 37, 198, 112}));
  EXPECT_EQ(count(view, "filledellipse"), 0);
}

TEST_F(CircumstancesDialogs, ZoomButtonsSwitchThePictures) {
  writepicture("earth_2.jpg", earthpicture(360, 180));
  TSolarEclipse e = pick(findsolareclipses(2024, 2024), 4);
  TSolarEclipseCircumstancesDialog dialog(nullptr, host, &e);
  dialog.setupdialog();
  EXPECT_EQ(dialog.mapwindow()->mapname(), "dati\\earth_2.jpg");
  for (int i = 0; i < 3; ++i) dialog.click(601);
  EXPECT_EQ(dialog.zoomlevel(), 2);
  EXPECT_EQ(dialog.mapwindow()->mapname(), "dati\\earth_4.jpg");
  EXPECT_FALSE(dialog.mapwindow()->overlaycomputed());
  for (int i = 0; i < 3; ++i) dialog.click(602);
  EXPECT_EQ(dialog.zoomlevel(), 0);
  EXPECT_EQ(dialog.mapwindow()->mapname(), "dati\\earth_2.jpg");
  EXPECT_EQ(dialog.mapwindow()->mapsize(), QSize(360, 180));
}

// A picture that cannot be read leaves a blank map of the level's size: clicks and contours still work.
TEST_F(CircumstancesDialogs, MissingPictureGivesABlankMapOfItsSize) {
  TSolarEclipse e = pick(findsolareclipses(2024, 2024), 4);
  TSolarMapWindow map(nullptr, host, e);
  EXPECT_FALSE(map.setmapimage("dati\\no_such_earth.jpg", QSize(180, 90)));
  EXPECT_EQ(map.mapsize(), QSize(180, 90));
  EXPECT_EQ(map.picture().pixel(10, 10), earthmapblank);
  EXPECT_EQ(earthmapfallbacksize(0), QSize(720, 360));
  EXPECT_EQ(earthmapfallbacksize(1), QSize(1440, 720));
  EXPECT_EQ(earthmapfallbacksize(2), QSize(2880, 1440));
}

// The solar map's overlay: contours (white), central-path limits (red) and the central line (green), on the screen
// and on the printed page.
TEST_F(CircumstancesDialogs, SolarMapOverlayOnScreenAndPaper) {
  writepicture("earth_2.jpg", earthpicture(360, 180));
  TSolarEclipse e = pick(findsolareclipses(2024, 2024), 4);
  TSolarEclipseCircumstancesDialog dialog(nullptr, host, &e);
  TSolarMapWindow* map = dialog.mapwindow();
  int contour = 0, central = 0;
  for (std::uint8_t bits : map->overlay().mask()) {
    contour += (bits & contourline) != 0;
    central += (bits & contourcentral) != 0;
  }
  EXPECT_GT(contour, 500);
  EXPECT_GT(central, 20);
  RecordingCanvas screen;
  map->drawmap(screen, false);
  int green = 0;
  for (const auto& p : screen.named("polyline")) green += p.colour == 0x00FF00;
  EXPECT_GE(green, 1);
  // "Stampa...": the map on a landscape sheet of 1800 x 1200 device pixels, filling its width.
  dialog.click(603);
  ASSERT_EQ(host.printed.size(), 1u);
  EXPECT_EQ(host.printed[0], "Eclisse di Sole");
  const QImage& page = host.page;
  int red = 0, line = 0, picture = 0;
  for (int y = 0; y < 900; ++y) {
    for (int x = 0; x < 1800; ++x) {
      const QRgb p = page.pixel(x, y);
      red += qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90;
      line += qGreen(p) > 220 && qRed(p) < 90 && qBlue(p) < 90;
      picture += qBlue(p) > 120 && qRed(p) < 60;
    }
  }
  EXPECT_GT(red, 100);
  EXPECT_GT(line, 100);
  EXPECT_GT(picture, 100000);
  // Below the map the page stays white.
  EXPECT_EQ(page.pixel(900, 1100), qRgb(255, 255, 255));
}

// Night vision: the contours red and the central limits dark red; the central line red.
TEST_F(CircumstancesDialogs, SolarMapAtNight) {
  writepicture("earth_2.jpg", earthpicture(360, 180));
  TSolarEclipse e = pick(findsolareclipses(2024, 2024), 4);
  TSolarMapWindow map(nullptr, host, e);
  map.SetupWindow();
  RecordingCanvas night;
  map.drawmap(night, true);
  for (const auto& p : night.named("polyline")) EXPECT_EQ(p.colour, 0xFF0000u);
  EXPECT_GE(night.named("polyline").size(), 1u);
}

}  // namespace
