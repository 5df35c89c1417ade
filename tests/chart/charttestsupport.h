// Shared set-up of the chart tests: the chart's state and the globals it reads put back to a known state
// before and after each test, and a small frame buffer to draw into.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "chart/frame/painter.h"
#include "chart/layers/stars.h"
#include "chart/startup/chartstate.h"
#include "chart/startup/loader.h"
#include "chart/view/camera.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "raster/framebuffer.h"
#include "raster/labels.h"
#include "sky/visibility.h"

namespace charttest {

constexpr double kPi = 3.14159265358979323846;
constexpr double degree = kPi / 180.0;
constexpr double arcsec = degree / 3600.0;

// The chart's own records (resetchartstate) and the globals of the lower layers that the chart reads, at their
// start-up values.
inline void resetchart() {
  resetchartstate();
  printmode = 0;
  printdc = nullptr;
  clearlabels();
  projectionkind = gnomonic;
  pointing_mode = 0;
  orientation_mode = 0;
  mirror_view = 0;
  star_limit_mag = 650;
  show_deepsky = 1;
  show_deepsky_symbols = 1;
  show_asteroids = show_comets = show_satellites = 0;
  observer_in_space = 0;
  observer_at_centre = 0;
  site_changed = 0;
  skycamera.position = {0, 0, 0};
  skycamera.view = identitymatrix;
}

// The pixel of a direction (azimuth and altitude, degrees) in a gnomonic chart centred on (az0, alt0) with
// the zenith up, from spherical trigonometry alone: the tangent-plane coordinates of the direction.
inline void gnomonicpixel(double az, double alt, double az0, double alt0, double& x, double& y) {
  const double da = (az - az0) * degree, h = alt * degree, h0 = alt0 * degree;
  const double d = std::sin(h) * std::sin(h0) + std::cos(h) * std::cos(h0) * std::cos(da);
  const double X = std::cos(h) * std::sin(da) / d;
  const double Y = (std::sin(h) * std::cos(h0) - std::cos(h) * std::sin(h0) * std::cos(da)) / d;
  x = chartview.cx + X * chartview.sx;
  y = chartview.cy - Y * chartview.sy;
}

// The stars a frame drew, in drawing order (the stars layer appends to it while
// starlayerstate.drawnstars points at it).
inline std::vector<Tdrawnstar> drawnstars;

// A fixture with a frame buffer of the given size (setbackbuffersize) and the chart reset around each test.
class ChartTest : public ::testing::Test {
 protected:
  explicit ChartTest(int width = 64, int height = 48) : width_(width), height_(height) {}
  void SetUp() override {
    initrasterlib();
    ASSERT_EQ(setbackbuffersize(width_, height_), 0);
    resetchart();
  }
  void TearDown() override {
    resetchart();
    freebackbuffer();
  }
  // The pixel at (x, y) as 0xRRGGBB.
  static std::uint32_t pixel(int x, int y) { return *raster::pixelat(x, y) & 0xFFFFFFu; }
  // The pixels drawn (not black), row by row.
  std::vector<std::pair<int, int>> lit() const {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (pixel(x, y) != 0) out.emplace_back(x, y);
    return out;
  }

 private:
  int width_, height_;
};

}  // namespace charttest
