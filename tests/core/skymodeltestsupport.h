// Shared set-up of the sky-model tests: the series tables loaded once, and the whole state of core put back to
// a known state before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/refraction.h"
#include "core/base/timescales.h"
#include "core/model/corestate.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/ephemerides.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/scene.h"
#include "tests/statusassert.h"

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
    ASSERT_TRUE(succeeded(loadephemerides()));
    ASSERT_TRUE(succeeded(loadrotationterms()));
  }
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  // Every record of core back to its start-up values, then the settings these tests share: the site at Milan,
  // a fixed chart geometry, no automatic recomputation for the zoom and a free orientation.
  static void reset() {
    resetcorestate();
    placeatmilan();
    orientation_mode = 0;
    zoom_changed = 0;
    chartview.cx = 400;
    chartview.cy = 300;
    chartview.sx = chartview.sy = 400;
    chartview.ux = chartview.uy = 1.0 / 400;
    chartview.field = 1.0;
    calcframes();
  }

  // One frame of the painter at jdtt.
  static void frame(double jdtt) {
    currentjd = jdtt;
    skyframe();
  }
};

}  // namespace skytest
