// The quick location pad's moves and the flights of the observer: the dead zones, the latitude limit and the
// longitude wrap, the height slider, the position text, and a flight that ends beside a moving planet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "chart/view/clock.h"
#include "chart/view/display.h"
#include "core/base/frames.h"
#include "core/base/refraction.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/orbits.h"
#include "core/solarsystem/observer.h"
#include "platform/platform.h"
#include "settings/quicklocation.h"
#include "settings/sites.h"
#include "sky/objectrecords.h"

namespace {

constexpr double pi = std::numbers::pi;
constexpr double deg = pi / 180;

class QuickPad : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    quicklocationstate.undosnapshot = [this] { ++snapshots; };
  }
  void TearDown() override { reset(); }
  static void reset() {
    observerstate.reset();
    atmosphere.reset();
    vieworientation.reset();
    skymodelstate.reset();
    bodystate.reset();
    simulationclock.reset();
    resetsites();
    quicklocationstate.reset();
    initj2000ecliptic();
  }
  int snapshots = 0;
};

TEST_F(QuickPad, TheDeadZoneDoesNothing) {
  observer_latitude = 0.5;
  observer_longitude = 0.25;
  current_site_index = 7;
  struct {
    float u, v;
  } const inside[] = {{0.5f, 0.5f}, {0.59f, 0.5f}, {0.5f, 0.41f}, {0.57f, 0.57f}};
  for (const auto& c : inside) {
    SCOPED_TRACE(std::to_string(c.u) + "," + std::to_string(c.v));
    EXPECT_FALSE(quickpad(c.u, c.v));
  }
  EXPECT_EQ(snapshots, 0) << "no undo snapshot";
  EXPECT_EQ(observer_latitude, 0.5);
  EXPECT_EQ(observer_longitude, 0.25);
  EXPECT_EQ(current_site_index, 7);
  EXPECT_FALSE(quickheight(0.45f));
  EXPECT_FALSE(quickheight(0.55f));
  EXPECT_EQ(snapshots, 0);
}

TEST_F(QuickPad, CubicResponseOutsideTheDeadZone) {
  // r = 0.6 to the right: (0.6 - 0.2) x 1.25 = 0.5, cubed 0.125; the step is 0.1 x 0.125 radians of longitude to
  // the east (the longitude counts west positive).
  EXPECT_TRUE(quickpad(0.8f, 0.5f));
  EXPECT_NEAR(observer_longitude, -0.0125, 1e-6);
  EXPECT_NEAR(observer_latitude, 0, 1e-6);
  EXPECT_EQ(snapshots, 1);
  EXPECT_EQ(current_site_index, 0);
  EXPECT_EQ(current_site_name, uistring(ui::userdefinedsite));
}

TEST_F(QuickPad, TheArrowsGoTheirWayTheLatitudeStopsAtThePoleAndTheLongitudeWraps) {
  // Each arrow at full deflection: a tenth of a radian to the north, south, east or west (the longitude counts
  // west positive).
  struct {
    float u, v;
    double latitude, longitude;
  } const arrows[] = {{0.5f, 0.0f, 0.1, 0}, {0.5f, 1.0f, -0.1, 0}, {1.0f, 0.5f, 0, -0.1}, {0.0f, 0.5f, 0, 0.1}};
  for (const auto& a : arrows) {
    SCOPED_TRACE(std::to_string(a.u) + "," + std::to_string(a.v));
    observer_latitude = observer_longitude = 0;
    EXPECT_TRUE(quickpad(a.u, a.v));
    EXPECT_NEAR(observer_latitude, a.latitude, 1e-12);
    EXPECT_NEAR(observer_longitude, a.longitude, 1e-12);
  }
  observer_latitude = 89 * deg;
  EXPECT_TRUE(quickpad(0.5f, 0.0f));  // north past the pole
  EXPECT_DOUBLE_EQ(observer_latitude, pi / 2);
  observer_latitude = -89.5 * deg;
  EXPECT_TRUE(quickpad(0.5f, 1.0f));  // south past the pole
  EXPECT_DOUBLE_EQ(observer_latitude, -pi / 2);
  observer_longitude = -179 * deg;  // 179 degrees east
  EXPECT_TRUE(quickpad(1.0f, 0.5f));  // east past 180 degrees: on from 180 west
  EXPECT_NEAR(observer_longitude, -179 * deg - 0.1 + 2 * pi, 1e-12);
  EXPECT_LE(observer_longitude, pi);
  observer_longitude = 179.9 * deg;  // 179.9 degrees west
  EXPECT_TRUE(quickpad(0.0f, 0.5f));  // west past 180 degrees
  EXPECT_NEAR(observer_longitude, 179.9 * deg + 0.1 - 2 * pi, 1e-12);
}

TEST_F(QuickPad, TheSliderClimbsFasterHigherUp) {
  observer_height = 0;
  EXPECT_TRUE(quickheight(0.0f));  // the top: full deflection up
  EXPECT_NEAR(observer_height, 100, 1e-9);
  observer_height = 10000;
  EXPECT_TRUE(quickheight(0.0f));
  EXPECT_NEAR(observer_height, 10000 + 100 * (10 + 1), 1e-9);
  EXPECT_TRUE(quickheight(1.0f));  // the bottom: down as fast
  EXPECT_NEAR(observer_height, 11100 - 100 * (11.1 + 1), 1e-9);
  EXPECT_EQ(snapshots, 3);
}

TEST_F(QuickPad, BackToTheSite) {
  current_site = Tsite{"Brera", 45.4697 * deg, -9.1997 * deg, 128, 3, 4, 0, 0};
  observer_latitude = 0;
  observer_height = 5000;
  quickbacktosite();
  EXPECT_EQ(observer_latitude, current_site.latitude);
  EXPECT_EQ(observer_longitude, current_site.longitude);
  EXPECT_EQ(observer_height, 128);
  EXPECT_EQ(current_site_name, "Brera");
  EXPECT_EQ(snapshots, 1);
}

TEST_F(QuickPad, ThePositionText) {
  observer_latitude = 45.5 * deg;
  observer_longitude = -9.25 * deg;
  observer_height = 128;
  const std::string text = quicklocationtext();
  EXPECT_EQ(text.rfind("Lat: ", 0), 0u) << text;
  EXPECT_NE(text.find("\r\nLon: 09\xB0 15' 00'' E\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nAlt: 128"), std::string::npos) << text;
  observer_absolute = 1;
  EXPECT_EQ(quicklocationtext().rfind("Lat ec: ", 0), 0u);
  EXPECT_NE(quicklocationtext().find("\r\nDist: "), std::string::npos);
}

// The distance of the locked object in the pad's units, Italian as the other windows' ("UA", "a.l."), and the
// object's name as the chart labels it.
TEST_F(QuickPad, TheLockedObjectsDistanceInItalianUnits) {
  constexpr double lightyear = 9460730475736560.0, au = 149597870660.0;
  pointing_mode = 3;
  locked_object = Object::body(bodymars);
  skycamera.position = {0, 0, 0};
  bodystate.positions[bodymars] = {10 * lightyear, 0, 0};
  EXPECT_EQ(quicklocationtext(), std::string("Dist. 10 a.l.\r\nda: ") + bodytable[bodymars].name);
  bodystate.positions[bodymars] = {0, 1.5 * au, 0};
  EXPECT_EQ(quicklocationtext(), std::string("Dist. 1.5 UA\r\nda: ") + bodytable[bodymars].name);
}

// "da: ..." names every kind that has a name, constellations and surface features too: the constellation in the
// chart's name setting, the feature by its own name.
TEST_F(QuickPad, TheLockedObjectIsNamedWhateverItsKind) {
  pointing_mode = 3;
  skycamera.position = {0, 0, 0};
  bodystate.positions[bodymoon] = {3.8e8, 0, 0};
  Object orion{Objectkind::constellation, 0, 0, -1, 0, {}};  // known by its copy alone, as a situation gives it
  encodeconstellationcopy({0.2f, 0.1f, 0.97f}, 0, 60, orion.record);
  Object tycho{Objectkind::surfacefeature, bodymoon, 0, -1, 0, {}};
  encodesurfacefeaturecopy(2, {0, -1.5e6f, 0.8e6f}, {0, 0, 0}, bodymoon, "Tycho", tycho.record);
  const std::string orionname[4] = {uistring(ui::constellationlatinnames + 60), uistring(ui::constellationlatinnames + 60),
                                    uistring(ui::constellationabbreviations + 60),
                                    uistring(ui::constellationitaliannames + 60)};
  // A label stands at infinity, so the pad gives no distance for it; its name is the constellation's.
  for (int setting = 0; setting < 4; ++setting) {
    constellation_names = setting;
    EXPECT_EQ(objectfirstname(orion), orionname[setting]) << setting;
  }
  constellation_names = 0;
  locked_object = tycho;
  const std::string text = quicklocationtext();
  EXPECT_EQ(text.rfind("Dist. ", 0), 0u) << text;
  EXPECT_NE(text.find("\r\nda: Tycho"), std::string::npos) << text;
}

// A minor body or satellite known by its copy alone, as a situation gives it, is named as the information window
// names it: a numbered asteroid by its number and name, a satellite by its name.
TEST_F(QuickPad, AMinorBodyOrSatelliteIsNamedAsEverywhereElse) {
  Tminorbody ceres{};
  ceres.number = 1;
  std::snprintf(ceres.designation, sizeof ceres.designation, "A801 AA");
  std::snprintf(ceres.name, sizeof ceres.name, "Ceres");
  ceres.kind = minorbodyasteroid;
  Tminorbody halley = ceres;
  halley.number = 0;
  std::snprintf(halley.designation, sizeof halley.designation, "1P");
  std::snprintf(halley.name, sizeof halley.name, "Halley");
  halley.kind = minorbodycomet;
  Tsatellite station{};
  std::snprintf(station.name, sizeof station.name, "ISS (ZARYA)");
  struct Case {
    Objectkind kind;
    std::string name;
  } const cases[] = {{Objectkind::asteroid, "1 Ceres"}, {Objectkind::comet, "1P Halley"},
                     {Objectkind::satellite, "ISS (ZARYA)"}};
  for (const Case& c : cases) {
    Object object{c.kind, 0, 0, -1, 0, {}};
    if (c.kind == Objectkind::satellite)
      encodesatellitecopy(station, object.record);
    else
      encodeminorbodycopy(c.kind == Objectkind::comet ? halley : ceres, object.record);
    EXPECT_EQ(objectfirstname(object), c.name) << static_cast<int>(c.kind);
  }
}

TEST(Approach, DistancesByKind) {
  EXPECT_EQ(approachdistance(Object::star(1, 2)), 2991957413200.0);
  EXPECT_EQ(approachdistance(Object::deepsky(1, 2)), 9.46073047573656e16);
  EXPECT_EQ(approachdistance(Object::body(bodymars)), 2 * bodytable[bodymars].radius[0]);
  EXPECT_EQ(approachdistance(Object::body(bodysun)), 2 * bodytable[bodysun].radius[0] + 1495978706600.0);
  EXPECT_EQ(approachdistance(Object::satellite(0)), 1e4);
  EXPECT_EQ(approachdistance(Object::constellation(3)), 0);
}

TEST_F(QuickPad, NoFlightWithoutALockOrWhenAlreadyThere) {
  EXPECT_FALSE(startflight());
  pointing_mode = 3;
  locked_object = Object::body(bodymars);
  bodystate.positions[bodymars] = {1e11, 0, 0};
  skycamera.position = {1e11 + bodytable[bodymars].radius[0] * 1.5, 0, 0};  // within twice the radius
  EXPECT_FALSE(startflight());
  EXPECT_FALSE(flight_active);
}

TEST_F(QuickPad, TheFlightEndsBesideAMovingPlanet) {
  const double radius = bodytable[bodymars].radius[0];
  pointing_mode = 3;
  locked_object = Object::body(bodymars);
  T3dvector& mars = bodystate.positions[bodymars];
  mars = {2e11, 1e10, 0};
  skycamera.position = {1.5e11, 0, 0};
  currentjd = 2460000.5;
  const std::int64_t before = platform::monotonicms();
  ASSERT_TRUE(startflight());
  const std::int64_t after = platform::monotonicms();
  EXPECT_TRUE(flight_active);
  // The flight runs on the simulation clock's ticks, the monotonic clock's milliseconds.
  EXPECT_GE(simulationclock.siteflight.starttick, before);
  EXPECT_LE(simulationclock.siteflight.starttick, after);
  EXPECT_EQ(animating, 1);
  EXPECT_EQ(observer_absolute, 1);
  EXPECT_EQ(simulationclock.siteflight.endtick - simulationclock.siteflight.starttick, 15000);
  EXPECT_NEAR(norm(flight_end - mars), 2 * radius, 1e-3 * radius);
  // The planet moves 1000 km/s (far faster than any, so that the following shows); the sky update moves the camera along the flight on every frame and calls
  // keepobserveroutside, which aims the flight's end at the planet again.
  const T3dvector start = flight_start;
  const T3dvector velocity{0, 0, 1e6};
  const double frame_s = 0.05;
  for (double t = 0; t <= 15.0 + 1e-9; t += frame_s) {
    mars += velocity * frame_s;
    const double f = std::min(1.0, t / 15.0);
    skycamera.position = start + (flight_end - start) * f;
    keepobserveroutside();
  }
  const double missed = norm(skycamera.position - mars) - 2 * radius;
  EXPECT_LT(std::fabs(missed), norm(velocity) * frame_s + 1) << "within one frame's motion of the planet";
  EXPECT_NEAR(norm(flight_end - mars), 2 * radius, 1e-3 * radius);
  EXPECT_GT(norm(skycamera.position - T3dvector{2e11, 1e10, 0}) - 2 * radius, 1e6) << "not where the planet was";
  stopflight();
  EXPECT_FALSE(flight_active);
  EXPECT_EQ(animating, 0);
}

TEST_F(QuickPad, AroundALockedObjectAtTheSameDistance) {
  pointing_mode = 3;
  locked_object = Object::body(bodymars);
  bodystate.positions[bodymars] = {1e11, 0, 0};
  skycamera.position = {1e11, 0, -1e9};  // looking along +z at the planet, screen x along +x
  skycamera.view = identitymatrix;
  EXPECT_TRUE(quickpad(1.0f, 0.5f));
  EXPECT_NEAR(norm(skycamera.position - bodystate.positions[bodymars]), 1e9, 1);
  EXPECT_GT(skycamera.position.x - 1e11, 0.09e9) << "moved along the screen's x axis";
  EXPECT_EQ(observer_absolute, 1);
  EXPECT_EQ(orientation_mode, 0);
}

}  // namespace
