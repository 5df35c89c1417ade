// Whether the chart would draw an object, by kind: stars by the star limit, deep-sky objects by the frame's
// deep-sky rule and the view cone, bodies, minor bodies and artificial satellites by their switches,
// constellations and surface features always; nothing for the empty reference.
#include <gtest/gtest.h>

#include <cstring>

#include "chart/view/display.h"
#include "core/base/bytes.h"
#include "core/base/projection.h"
#include "core/solarsystem/orbits.h"
#include "sky/objectrecords.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "tests/core/skymodeltestsupport.h"
#include "tools/objectdata.h"

namespace {

using namespace skytest;

constexpr double parsec = 3.085677580666308e16;

Object withpair(Object o) {
  std::uint8_t pair[8];
  storei32le(pair, -1);
  storei32le(pair + 4, 0);
  o.record.insert(o.record.end(), pair, pair + 8);
  return o;
}

Object starat(int magnitude) {
  Tstarrecord r;
  r.position = tofloat(polar_d(30 * parsec, 1.0, 0.3));
  r.magnitude = static_cast<std::int16_t>(magnitude);
  Object o = Object::star(-1, 0);
  encodestarrecord(r, o.record);
  return withpair(o);
}

// A deep-sky object of a type and magnitude in direction (ra, dec) (radians), half-size `half` (radians).
Object deepskyat(int type, int magnitude, double ra, double dec, double half) {
  Tdeepskyrecord r;
  const double distance = 1e6 * parsec;
  r.position = tofloat(polar_d(distance, ra, dec));
  r.type = static_cast<std::uint8_t>(type);
  r.magnitude = static_cast<std::int16_t>(magnitude);
  if (half > 0) {
    r.mask |= 1u << deepsky_size;
    r.halfaxis[0] = tofloat(polar_d(distance * half, ra + 1.57, 0));
    r.halfaxis[1] = r.halfaxis[0];
  }
  Object o = Object::deepsky(-1, 0);
  encodedeepskyrecord(r, o.record);
  return withpair(o);
}

class Visibility : public SkyModelTest {
 protected:
  void SetUp() override {
    SkyModelTest::SetUp();
    displaywords.reset();
    minorbodylists.reset();
    star_limit_mag = 650;
    show_deepsky = show_deepsky_symbols = 1;
    deepsky_limit_mag = 900;
    deepsky_by_size = 0;
    only_selected_catalogs = 0;  // the made-up objects belong to no catalogue
    chartview.field = 1.0;
    cornercos = std::cos(0.6);
    // The view straight along +x (right ascension 0, declination 0).
    skycamera.view = T3x3matrix(0, 0, -1, 0, 1, 0, 1, 0, 0);
    frame(2460385.33333333);
    skycamera.view = T3x3matrix(0, 0, -1, 0, 1, 0, 1, 0, 0);
  }
  void TearDown() override {
    minorbodylists.reset();
    displaywords.reset();
    SkyModelTest::TearDown();
  }
};

TEST_F(Visibility, Stars) {
  EXPECT_EQ(objectshownonchart(starat(600)), 1);
  EXPECT_EQ(objectshownonchart(starat(650)), 1);
  EXPECT_EQ(objectshownonchart(starat(651)), 0);
  show_stars = 0;
  EXPECT_EQ(objectshownonchart(starat(100)), 0);
  EXPECT_EQ(objectshownonchart(Object{}), 0);
}

TEST_F(Visibility, DeepSkyObjects) {
  // A galaxy of 8.0 in the middle of the view; one behind the observer; one beyond the limit.
  EXPECT_EQ(objectshownonchart(deepskyat(5, 800, 0.0, 0.0, 0)), 1);
  EXPECT_EQ(objectshownonchart(deepskyat(5, 800, 3.14, 0.0, 0)), 0);
  EXPECT_EQ(objectshownonchart(deepskyat(5, 950, 0.0, 0.0, 0)), 0);
  // Just outside the view cone (0.6 rad): a large object reaches into it, a point does not.
  EXPECT_EQ(objectshownonchart(deepskyat(5, 800, 0.65, 0.0, 0)), 0);
  EXPECT_EQ(objectshownonchart(deepskyat(5, 800, 0.65, 0.0, 0.1)), 1);
  // Unknown magnitudes only with their switch; dark nebulae with theirs.
  EXPECT_EQ(objectshownonchart(deepskyat(5, 9999, 0.0, 0.0, 0)), 0);
  show_unknown_mag_objects = 1;
  EXPECT_EQ(objectshownonchart(deepskyat(5, 9999, 0.0, 0.0, 0)), 1);
  EXPECT_EQ(objectshownonchart(deepskyat(3, 1200, 0.0, 0.0, 0)), 0);
  show_all_dark_nebulae = 1;
  EXPECT_EQ(objectshownonchart(deepskyat(3, 1200, 0.0, 0.0, 0)), 1);
  // A type that is not selected, while only the selected types are shown.
  only_selected_types = 1;
  EXPECT_EQ(objectshownonchart(deepskyat(5, 800, 0.0, 0.0, 0)), 0);
  deepsky_type_selected[5] = 1;
  EXPECT_EQ(objectshownonchart(deepskyat(5, 800, 0.0, 0.0, 0)), 1);
  // The master switches.
  show_deepsky_symbols = 0;
  EXPECT_EQ(objectshownonchart(deepskyat(5, 800, 0.0, 0.0, 0)), 0);
}

TEST_F(Visibility, BodiesMinorBodiesSatellitesAndTheRest) {
  EXPECT_EQ(objectshownonchart(Object::body(bodymars)), 1);
  show_planets = 0;
  EXPECT_EQ(objectshownonchart(Object::body(bodymars)), 0);

  Tminorbody b{};
  b.shown = 1;
  b.magnitude = 1000;
  asteroidlist.records = {b};
  cometlist.records = {b};
  EXPECT_EQ(objectshownonchart(Object::asteroid(0)), 0);  // asteroids switched off
  show_asteroids = 1;
  show_comets = 1;
  EXPECT_EQ(objectshownonchart(Object::asteroid(0)), 1);
  EXPECT_EQ(objectshownonchart(Object::comet(0)), 1);
  asteroids_to_deepsky_mag = 1;  // asteroids only down to the deep-sky limit (9.00)
  EXPECT_EQ(objectshownonchart(Object::asteroid(0)), 0);
  EXPECT_EQ(objectshownonchart(Object::comet(0)), 1);
  cometlist.records[0].shown = 0;
  EXPECT_EQ(objectshownonchart(Object::comet(0)), 0);
  EXPECT_EQ(objectshownonchart(Object::comet(5)), 0);  // no such row

  EXPECT_EQ(objectshownonchart(Object::satellite(0)), 0);
  show_satellites = 1;
  EXPECT_EQ(objectshownonchart(Object::satellite(0)), 1);
  EXPECT_EQ(objectshownonchart(Object::constellation(3)), 1);
  EXPECT_EQ(objectshownonchart(Object::surfacefeature(10, 0)), 1);
}

}  // namespace
