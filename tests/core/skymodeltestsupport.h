// Shared set-up of the sky-model tests: the series tables loaded once, and every global the sky update
// reads or writes put back to a known state before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/refraction.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/ephemerides.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/scene.h"

namespace skytest {

constexpr double kPi = std::numbers::pi;
constexpr double arcsec = kPi / 648000.0;  // radians
constexpr double degree = kPi / 180.0;     // radians
constexpr double au = 149597870660.0;      // metres
constexpr double second = 1.0 / 86400.0;   // days
constexpr double minute = 60 * second;     // days

// Milan: 9.19 deg east (negative in the program's convention), 45.47 deg north, 120 m.
inline void placeatmilan() {
  observer_body = bodyearth;
  observer_at_centre = 0;
  observer_absolute = 0;
  observer_latitude = 45.47 * degree;
  observer_longitude = -9.19 * degree;
  observer_height = 120.0;
  site_changed = 1;
}

inline void placeatearthcentre() {
  observer_body = bodyearth;
  observer_at_centre = 1;
  observer_absolute = 0;
  observer_height = 0;
  site_changed = 1;
}

// The apparent offset of body i from the camera, as the chart draws it.
inline T3dvector apparent(int i) {
  T3dvector d = *bodytable[i].position - skycamera.position;
  d += aberrationvector * length(d);
  return d;
}

// Longitude and latitude of a scene vector in a frame (radians), longitude in [0, 2 pi).
inline void angles(const T3dvector& v, const T3x3matrix& frame, double& longitude, double& latitude) {
  const T3dvector f = frame * v;
  longitude = std::atan2(f.z, f.x);
  if (longitude < 0) longitude += 2 * kPi;
  latitude = std::atan2(f.y, std::hypot(f.x, f.z));
}

// Angle between two directions given as longitude and latitude (radians).
inline double separation(double lon1, double lat1, double lon2, double lat2) {
  const double s = std::sin((lat2 - lat1) / 2), t = std::sin((lon2 - lon1) / 2);
  return 2 * std::asin(std::sqrt(s * s + std::cos(lat1) * std::cos(lat2) * t * t));
}

class SkyModelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(loadephemerides(), 0) << ephemeriserror();
    ASSERT_EQ(loadrotationterms(), 0) << rotationtermserror();
  }
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  static void reset() {
    freebodytable();
    placeatmilan();
    observer_near_flag = 1;
    sea_level_pressure = 1013;
    air_pressure = 1013;
    air_temperature = 10;
    refraction_on = 1;
    const T3x3matrix identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
    skycamera = {{0, 0, 0}, identity};
    skycamera_prev = {{0, 0, 0}, identity};
    pointing_mode = 0;
    orientation_mode = 0;
    mirror_view = 0;
    viewframematrix = identity;
    horizonmatrix = identity;
    mouseposition = {0, 0};
    locked_object = {255, nullptr};
    show_asteroids = show_comets = show_satellites = 0;
    skyhooks = Tskyhooks{};
    slide_interpolating = 0;
    slideinterpolation = Tslideinterpolation{};
    flight_active = 0;
    animating = 0;
    interp_fraction = 0;
    recompute_requested = 1;
    zoom_changed = 0;
    days_since_j2000 = 0;
    prev_days_since_j2000 = std::numeric_limits<double>::quiet_NaN();
    aberrationvector = {0, 0, 0};
    observer_in_space = 0;
    observer_far = 0;
    manualdeltat = 0;
    manualdeltatvalue = 0;
    redspot_longitude = 89.0;
    chartview = Tchartview{};
    chartview.cx = 400;
    chartview.cy = 300;
    chartview.sx = chartview.sy = 400;
    chartview.ux = chartview.uy = 1.0 / 400;
    chartview.field = 1.0;
    projectionkind = gnomonic;
    currentjd = 2451545.0;
    calcframes();
  }

  // One frame of the painter at jdtt.
  static void frame(double jdtt) {
    currentjd = jdtt;
    skyframe();
  }
};

}  // namespace skytest
