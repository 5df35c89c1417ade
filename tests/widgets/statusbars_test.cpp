// The status bars: texts of every field as a pure function, and the clicks that trigger the fields' commands.
#include "widgets/statusbars.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QtTest/QTest>
#include <cmath>
#include <memory>

#include "core/base/angletext.h"
#include "core/solarsystem/bodies.h"
#include "core/base/frames.h"
#include "core/solarsystem/observer.h"
#include "core/base/timescales.h"
#include <QAction>
#include "tests/widgets/widgettestsupport.h"

namespace {

std::string textof(const Tstatusinputs& in, Tstatusfield f) { return statustexts(in)[static_cast<int>(f)]; }

constexpr double degree = M_PI / 180.0;

TEST(StatusTexts, LimitingMagnitudes) {
  const struct {
    int hundredths;
    const char* text;
  } cases[] = {{650, " 6.5"},  {700, " 7.0"},   {655, " 6.5"},  {1112, "11.1"}, {2500, "25.0"}, {0, " 0.0"},
               {-150, "-1.5"}, {-155, "-1.5"}, {-40, "-0.4"}, {-99, "-0.9"}, {-5, " 0.0"},  {-1050, "-10.5"}};
  for (const auto& c : cases) EXPECT_EQ(limitmagnitudetext(c.hundredths), c.text) << c.hundredths;
}

TEST(StatusTexts, StarAndDeepSkyFields) {
  Tstatusinputs in;
  in.starlimit = 700;
  EXPECT_EQ(textof(in, Tstatusfield::starlimit), "Mv:  7.0");
  in.starlimit = -40;
  EXPECT_EQ(textof(in, Tstatusfield::starlimit), "Mv: -0.4");
  in.showstars = false;
  EXPECT_EQ(textof(in, Tstatusfield::starlimit), "No stelle");
  in.deepskylimit = 1250;
  EXPECT_EQ(textof(in, Tstatusfield::deepskylimit), "Deep-sky Mv: 12.5");
  in.showdeepsky = false;
  in.deepskyimages = true;
  EXPECT_EQ(textof(in, Tstatusfield::deepskylimit), "Vistane");
  in.deepskysymbols = false;
  EXPECT_EQ(textof(in, Tstatusfield::deepskylimit), "No deep-sky");
}

// A unit direction at an altitude (degrees) and an azimuth-like angle around the up axis y.
T3dvector direction(double altitude, double around) {
  return {std::cos(altitude * degree) * std::cos(around * degree), std::sin(altitude * degree),
          std::cos(altitude * degree) * std::sin(around * degree)};
}

TEST(StatusTexts, SunAndMoon) {
  // Sun 10.7 degrees up, Moon 5.2 degrees down, 90.06 degrees apart: just over half lit.
  const T3dvector up{0, 1, 0}, camera{0, 0, 0};
  const double au = 1.496e11, moondistance = 3.84e8;
  const T3dvector sun = direction(10.7, 0) * au;
  T3dvector moon = direction(-5.2, -90.0) * moondistance;
  EXPECT_EQ(sunmoontext(sun, moon, camera, camera, up), "S: 10\xB0 / L: -5\xB0 k=50%");
  moon = direction(-5.2, 90.0) * moondistance;  // the other side: the cross product's y is negative
  EXPECT_EQ(sunmoontext(sun, moon, camera, camera, up), "S: 10\xB0 / L: -5\xB0 K=50%");
  // Full Moon opposite the Sun; new Moon beside it.
  EXPECT_EQ(sunmoontext(direction(0, 0) * au, direction(0, 180) * moondistance, camera, camera, up),
            "S: 0\xB0 / L: 0\xB0 K=100%");
  EXPECT_EQ(sunmoontext(direction(30.4, 0) * au, direction(30.4, 0) * moondistance, camera, camera, up),
            "S: 30\xB0 / L: 30\xB0 K=0%");
}

TEST(StatusTexts, TimeDateAndAnimation) {
  Tstatusinputs in;
  in.local = Tdatetime{};
  in.local.year = 2024;
  in.local.month = 3;
  in.local.day = 9;
  in.local.weekday = 6;
  in.local.hour = 21;
  in.local.minute = 5;
  in.local.second = 7;
  const std::string date = textof(in, Tstatusfield::date);
  ASSERT_FALSE(date.empty());
  EXPECT_EQ(date.back(), ' ');  // standard time: a blank
  EXPECT_EQ(date, std::string(formatdate(in.local, true, 0, 2, true)) + " ");
  in.daylight = true;
  EXPECT_EQ(textof(in, Tstatusfield::date), std::string(formatdate(in.local, true, 0, 2, true)) + " (OE)");
  EXPECT_EQ(textof(in, Tstatusfield::time), formatdate(in.local, true, 3, 6, false));
  EXPECT_EQ(textof(in, Tstatusfield::animation), "--");
  in.animating = true;
  EXPECT_EQ(textof(in, Tstatusfield::animation), "A");
  in.animationclock = true;
  EXPECT_EQ(textof(in, Tstatusfield::animation), "T");
}

TEST(StatusTexts, ObjectFieldShowsTheHoveredNameOrTheConstellation) {
  Tstatusinputs in;
  in.pointerconstellation = 1;
  EXPECT_EQ(textof(in, Tstatusfield::object), "Andromeda");
  in.hovername = "Sirio";
  EXPECT_EQ(textof(in, Tstatusfield::object), "Sirio");
}

TEST(StatusTexts, SiteLatitudeLongitude) {
  Tstatusinputs in;
  in.sitename = "Milano";
  in.latitude = 45.5 * degree;
  in.longitude = 9.2 * degree;
  EXPECT_EQ(textof(in, Tstatusfield::site), "Milano");
  in.observerbody = 4;
  in.bodyname = "Marte";
  EXPECT_EQ(textof(in, Tstatusfield::site), "Milano (Marte)");
  in.observeratcentre = true;
  EXPECT_EQ(textof(in, Tstatusfield::site), "Vista planetocentrica (Marte)");
  in.observerbody = 0;
  EXPECT_EQ(textof(in, Tstatusfield::site), "Vista eliocentrica");
  in.observerbody = 3;
  EXPECT_EQ(textof(in, Tstatusfield::site), "Vista geocentrica");
  EXPECT_EQ(textof(in, Tstatusfield::latitude), "Lat: " + formatangle(45.5 * degree, 0, 0));
  // A site's longitude carries its hemisphere letter as the location dialog writes it (east is negative).
  EXPECT_EQ(textof(in, Tstatusfield::longitude), "Lon: 09\xB0 12' 00'' O");
  in.longitude = -(9 + 11 / 60.0 + 59 / 3600.0) * degree;  // Milan, Brera
  EXPECT_EQ(textof(in, Tstatusfield::longitude), "Lon: 09\xB0 11' 59'' E");
  in.longitude = 9.2 * degree;
  in.absolute = true;
  EXPECT_EQ(textof(in, Tstatusfield::horizontal), "--");
  EXPECT_EQ(textof(in, Tstatusfield::latitude), "Lat ec: " + formatangle(45.5 * degree, 0, 0));
  EXPECT_EQ(textof(in, Tstatusfield::longitude), "Lon ec: " + formatangle(2 * M_PI - 9.2 * degree, 0, 0));
}

TEST(StatusTexts, PointerCoordinates) {
  Tstatusinputs in;
  in.pointerequatorial = direction(20, 30);
  EXPECT_EQ(textof(in, Tstatusfield::equatorial), "AR: " + formatlongitude(in.pointerequatorial, 2, 0) +
                                                      "   Dec: " + formatlatitude(in.pointerequatorial, 0, 0));
  in.pointerhorizontal = direction(5, 100);
  EXPECT_EQ(textof(in, Tstatusfield::horizontal), "Alt: " + formatlatitude(in.pointerhorizontal, 0, 0) +
                                                      "  Az: " + formatlongitude(in.pointerhorizontal, 1, 0));
  in.refraction = true;
  EXPECT_EQ(textof(in, Tstatusfield::horizontal), "Alt: " + formataltitude(in.pointerhorizontal, 0, 0) +
                                                      "  Az: " + formatlongitude(in.pointerhorizontal, 1, 0));
  EXPECT_NE(formataltitude(in.pointerhorizontal, 0, 0), formatlatitude(in.pointerhorizontal, 0, 0));
}

TEST(StatusTexts, DistanceFlagsAndField) {
  Tstatusinputs in;
  in.viewdirection = direction(40, 10);
  in.pointerj2000 = in.viewdirection;
  EXPECT_EQ(textof(in, Tstatusfield::distance), "Dist. " + formatangle(0, 1, 3));
  in.pointerj2000 = direction(41, 10);  // one degree away
  EXPECT_NEAR(pointerdistance(in.pointerj2000, in.viewdirection), degree, 1e-12);
  EXPECT_EQ(textof(in, Tstatusfield::distance), "Dist. " + formatangle(pointerdistance(in.pointerj2000, in.viewdirection), 1, 2));
  // Far out the angle comes from acos: 120 degrees.
  EXPECT_NEAR(pointerdistance(direction(0, 0), direction(0, 120)), 120 * degree, 1e-12);
  in.fieldlabel = "60\xB0";
  EXPECT_EQ(textof(in, Tstatusfield::field), "Campo 60\xB0");
}

TEST(StatusInputs, ThePointerInTheFramesAndItsConstellation) {
  // Frames as at J2000 with the horizon of an observer at the north pole: every frame the identity.
  const T3x3matrix identity = identitymatrix;
  j2000matrix = identity;
  equatormatrix = identity;
  horizonmatrix = identity;
  Tstatusinputs in;
  pointerstatusinputs(in, T3dvector{0, 1, 0}, T3dvector{0, 0, 1});  // the celestial pole; the view on the equator
  EXPECT_EQ(textof(in, Tstatusfield::object), "Orsa minore");
  EXPECT_EQ(textof(in, Tstatusfield::equatorial), "AR: " + formatlongitude(T3dvector{0, 1, 0}, 2, 0) +
                                                      "   Dec: +90\xB0 00' 00''");
  EXPECT_NEAR(pointerdistance(in.pointerj2000, in.viewdirection), M_PI / 2, 1e-12);
  // A tilted equator of date moves the declination.
  const double e = 10 * degree;
  equatormatrix = T3x3matrix(1, 0, 0, 0, std::cos(e), -std::sin(e), 0, std::sin(e), std::cos(e));
  pointerstatusinputs(in, T3dvector{0, 1, 0}, T3dvector{0, 0, 1});
  EXPECT_NEAR(std::asin(in.pointerequatorial.y), 80 * degree, 1e-12);
  equatormatrix = identity;
}

TEST(StatusInputs, TheClockAndTheObserverFromTheComputation) {
  // J2000.0 = JD 2451545.0 TT = 2000-01-01 11:58:55.816 UTC (TT - UTC = 64.184 s), a Saturday.
  const Ttimezoneinfo savedzone = timezoneinfo;
  const double savedjd = currentjd;
  timezoneinfo = Ttimezoneinfo{};  // UTC, no daylight time
  currentjd = 2451545.0;
  horizonmatrix = T3x3matrix(1, 0.1, 0, 0, 0.2, 0, 0, 0.3, 1);
  observer_body = 4;
  observer_latitude = 0.25;
  Tstatusinputs in;
  corestatusinputs(in);
  EXPECT_EQ(in.local.year, 2000);
  EXPECT_EQ(in.local.month, 1);
  EXPECT_EQ(in.local.day, 1);
  EXPECT_EQ(in.local.weekday, 6);
  EXPECT_EQ(in.local.hour, 11);
  EXPECT_EQ(in.local.minute, 58);
  EXPECT_EQ(in.local.second, 55);
  EXPECT_NEAR(in.local.millisecond, 816, 1);
  EXPECT_FALSE(in.daylight);
  EXPECT_EQ(in.up.x, 0.1);
  EXPECT_EQ(in.up.y, 0.2);
  EXPECT_EQ(in.up.z, 0.3);
  EXPECT_EQ(in.observerbody, 4);
  EXPECT_EQ(in.bodyname, bodytable[4].name);
  EXPECT_EQ(in.latitude, 0.25);
  observer_body = 3;
  observer_latitude = 0;
  horizonmatrix = identitymatrix;
  currentjd = savedjd;
  timezoneinfo = savedzone;
}

TEST(StatusFields, WidthsCommandsAndBars) {
  EXPECT_EQ(statusfieldinfo(Tstatusfield::time).command, 2011);
  EXPECT_EQ(statusfieldinfo(Tstatusfield::date).width, 125);
  EXPECT_EQ(statusfieldinfo(Tstatusfield::sunmoon).command, 1202);
  EXPECT_EQ(statusfieldinfo(Tstatusfield::horizontal).bar, 2);
  EXPECT_EQ(statusfieldinfo(Tstatusfield::distance).command, 0);
  EXPECT_EQ(statusfieldinfo(Tstatusfield::field).command, 2044);
}

class StatusBars : public ::testing::Test {
 protected:
  void SetUp() override {
    widgettest::app();
  }
  // Gives every field with a command an action that records the command.
  void giveactions(TStatusBars& bars) {
    for (int f = 0; f < statusfieldcount; ++f) {
      TTextGadget2* field = bars.field(static_cast<Tstatusfield>(f));
      if (field->command() == 0) continue;
      auto* action = new QAction(field);
      const int id = field->command();
      QObject::connect(action, &QAction::triggered, [this, id] { posted.push_back(id); });
      field->setaction(action);
    }
  }
  std::vector<int> posted;
};

TEST_F(StatusBars, ClicksTriggerTheFieldsCommands) {
  TStatusBars bars;
  giveactions(bars);
  std::unique_ptr<QWidget> column(statuscolumn(bars));
  column->resize(1000, 80);
  column->show();
  QTest::mouseClick(bars.field(Tstatusfield::distance), Qt::LeftButton);
  QTest::mouseClick(bars.field(Tstatusfield::field), Qt::LeftButton);
  QTest::mouseClick(bars.field(Tstatusfield::latitude), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(posted, (std::vector<int>{2044, 2013}));
  posted.clear();
  // Pressed on the time and released outside it: nothing.
  TTextGadget2* time = bars.field(Tstatusfield::time);
  QTest::mousePress(time, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QTest::mouseRelease(time, Qt::LeftButton, Qt::NoModifier, QPoint(time->width() + 30, 5));
  QCoreApplication::processEvents();
  EXPECT_TRUE(posted.empty());
  QTest::mousePress(time, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QTest::mouseRelease(time, Qt::LeftButton, Qt::NoModifier, QPoint(6, 5));
  QCoreApplication::processEvents();
  EXPECT_EQ(posted, std::vector<int>{2011});
}

TEST_F(StatusBars, UpdateWritesEveryFieldAndHintsGoToTheObjectField) {
  QMainWindow window;
  auto* bars = new TStatusBars(&window);
  window.setCentralWidget(statuscolumn(*bars));
  bars->takehintsfrom(&window);
  Tstatusinputs in;
  in.sitename = "Roma";
  in.starlimit = 650;
  in.hovername = "Vega";
  updatestatusbars(in);
  EXPECT_EQ(bars->field(Tstatusfield::site)->text(), "Roma");
  EXPECT_EQ(bars->field(Tstatusfield::starlimit)->text(), "Mv:  6.5");
  EXPECT_EQ(bars->field(Tstatusfield::object)->text(), "Vega");
  QStatusTipEvent tip("Apre il dialogo");
  QCoreApplication::sendEvent(&window, &tip);
  EXPECT_EQ(bars->field(Tstatusfield::object)->text(), "Apre il dialogo");
  // Bar 1 lies above bar 2, bar 3 lowest.
  window.resize(1000, 400);
  window.show();
  EXPECT_LT(bars->bar(1)->mapTo(&window, QPoint(0, 0)).y(), bars->bar(2)->mapTo(&window, QPoint(0, 0)).y());
  EXPECT_LT(bars->bar(2)->mapTo(&window, QPoint(0, 0)).y(), bars->bar(3)->mapTo(&window, QPoint(0, 0)).y());
}

}  // namespace
