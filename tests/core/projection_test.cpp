#include "core/base/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/core/projectiontestsupport.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double deg = kPi / 180.0;
const auto& kindnames = coretest::projectionnames;
using coretest::planeradius;

// A view-space vector of length n at angle theta from the view axis and position angle phi (from +x to +y).
T3dvector direction(double theta, double phi, double n = 1.0) {
  return {n * std::sin(theta) * std::cos(phi), n * std::sin(theta) * std::sin(phi), n * std::cos(theta)};
}

// Screen of width x height pixels with the given scale; restores the globals afterwards.
class Projection : public ::testing::Test {
 protected:
  void SetUp() override { setscreen(640, 400, 300.0); }
  void TearDown() override {
    projectionkind = gnomonic;
    chartview = Tchartview();
  }
  static void setscreen(int width, int height, double pixelsperunit) {
    coretest::setscreen(width, height, pixelsperunit);
  }
};

TEST_F(Projection, ForwardFollowsTheDefinitionOfEveryProjection) {
  // The azimuthal equidistant row near the centre and at 45 deg catches the old rational approximation,
  // which scaled by 3.1190179936374323/pi (0.7 % off) at the centre.
  const double thetas[] = {1e-6, 0.01 * deg, 1 * deg, 10 * deg, 30 * deg, 44.99 * deg, 45 * deg,
                           45.01 * deg, 60 * deg, 89 * deg, 120 * deg, 179 * deg};
  const double phis[] = {0.0, 37 * deg, 200 * deg};
  for (int kind = 0; kind < 4; ++kind) {
    projectionkind = kind;
    for (double theta : thetas) {
      if ((kind == gnomonic || kind == orthographic) && theta >= kPi / 2) continue;
      for (double phi : phis) {
        SCOPED_TRACE(testing::Message() << kindnames[kind] << " theta " << theta / deg << " phi " << phi / deg);
        const double r = planeradius(kind, theta);
        const double wantx = chartview.cx + r * std::cos(phi) * chartview.sx;
        const double wanty = chartview.cy - r * std::sin(phi) * chartview.sy;
        const T3dvector v = direction(theta, phi, 2.5);  // not unit length
        const Tpixeld p = projectd(v);
        EXPECT_NEAR(p.x, wantx, 1e-9 * (1 + std::fabs(wantx)));
        EXPECT_NEAR(p.y, wanty, 1e-9 * (1 + std::fabs(wanty)));
        const Tpixelf pf = projectdf(v);
        EXPECT_EQ(pf.x, static_cast<float>(p.x));
        const Tpixel pi = project(v);
        EXPECT_EQ(pi.x, static_cast<int>(p.x));
        EXPECT_EQ(pi.y, static_cast<int>(p.y));
        const Tpixelf pff = {static_cast<float>(wantx), static_cast<float>(wanty)};
        const Tpixel pfi = projectf(T3fvector(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)));
        // Float members: a pixel plus the float rounding, which grows where the sums cancel (stereographic
        // near the antipode).
        EXPECT_NEAR(pfi.x, pff.x, 1.0 + 2e-3 * std::fabs(pff.x - chartview.cx));
        EXPECT_NEAR(pfi.y, pff.y, 1.0 + 2e-3 * std::fabs(pff.y - chartview.cy));
      }
    }
  }
}

TEST_F(Projection, ViewDirectionIsTheCentrePixelAndBack) {
  for (int kind = 0; kind < 4; ++kind) {
    projectionkind = kind;
    SCOPED_TRACE(kindnames[kind]);
    const Tpixeld p = projectd(0, 0, 1);
    EXPECT_EQ(p.x, chartview.cx);
    EXPECT_EQ(p.y, chartview.cy);
    T3dvector v = unproject(chartview.cx, chartview.cy);
    v.Normalize();
    EXPECT_EQ(v, T3dvector(0, 0, 1));
    const T3fvector f = unprojectf(chartview.cx, chartview.cy);
    EXPECT_EQ(f.x, 0.0f);
    EXPECT_EQ(f.y, 0.0f);
    EXPECT_GT(f.z, 0.0f);
  }
}

TEST_F(Projection, EveryPixelRoundTrips) {
  // Pixel -> direction -> pixel, over the screen and well beyond it; orthographic inside its unit disc and
  // azimuthal equidistant inside its disc of radius pi.
  for (int kind = 0; kind < 4; ++kind) {
    projectionkind = kind;
    double worst = 0, worstf = 0;
    for (int py = -500; py <= 900; py += 37) {
      for (int px = -700; px <= 1300; px += 41) {
        const double X = (px - chartview.cx) * chartview.ux, Y = (chartview.cy - py) * chartview.uy;
        const double rho = std::hypot(X, Y);
        if (kind == orthographic && rho >= 0.999) continue;
        if (kind == azimuthalequidistant && rho >= 0.999 * kPi) continue;
        const Tpixeld p = projectd(unproject(px, py));
        worst = std::fmax(worst, std::fmax(std::fabs(p.x - px), std::fabs(p.y - py)));
        const Tpixeld q = projectd(T3dvector(unprojectf(px, py)));
        worstf = std::fmax(worstf, std::fmax(std::fabs(q.x - px), std::fabs(q.y - py)));
      }
    }
    EXPECT_LT(worst, 1e-7) << kindnames[kind];
    EXPECT_LT(worstf, 0.05) << kindnames[kind];  // float members: well inside a pixel
  }
}

TEST_F(Projection, DirectionRoundTripsThroughItsPixel) {
  // Direction -> nearest pixel -> direction on a fine screen (2^20 px/unit): the direction comes back within
  // the angular size of half a pixel diagonal times the local stretch of the projection.
  setscreen(0, 0, 1048576.0);
  for (int kind = 0; kind < 4; ++kind) {
    projectionkind = kind;
    for (double theta : {1e-5, 0.3 * deg, 12 * deg, 44.9 * deg, 45 * deg, 70 * deg, 150 * deg, 179 * deg}) {
      if ((kind == gnomonic || kind == orthographic) && theta >= kPi / 2) continue;
      if (kind == orthographic && theta > 60 * deg) continue;  // the rim is too steep for a pixel test
      SCOPED_TRACE(testing::Message() << kindnames[kind] << " theta " << theta / deg);
      const T3dvector v = direction(theta, 123 * deg, 0.75);
      const Tpixeld p = projectd(v);
      T3dvector back = unproject(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
      back.Normalize();
      const double angle = std::acos(std::fmin(1.0, back * (v * (1 / 0.75))));
      EXPECT_LT(angle, 4.0 / 1048576.0);
    }
  }
}

TEST_F(Projection, SpecialPoints) {
  // Stereographic antipode: centre pixel, clip code 0.
  projectionkind = stereographic;
  frontlimit = 0.5;
  Tpixeld p = projectd(0, 0, -3);
  EXPECT_EQ(p.x, chartview.cx);
  EXPECT_EQ(p.y, chartview.cy);
  int code = 0;
  clipcode(0, 0, -3, code);
  EXPECT_EQ(code, 0);
  // Orthographic: 90 deg from the view direction lands on the unit circle, clip code 0.
  projectionkind = orthographic;
  frontlimit = 0.5;
  p = projectd(0, 4, 0);
  EXPECT_NEAR(p.y, chartview.cy - chartview.sy, 1e-9);
  code = 0;
  clipcode(0, 4, 0, code);
  EXPECT_EQ(code, 0);
  // Gnomonic: a point behind the observer still yields a pixel; a point at z = 0 a clamped one.
  projectionkind = gnomonic;
  const Tpixel behind = project(0.1, 0.0, -1.0);
  EXPECT_EQ(behind.x, static_cast<int>(chartview.cx - 0.1 * chartview.sx));
  const Tpixel edge = project(1.0, -1.0, 0.0);
  EXPECT_EQ(edge.x, pixelclamp);
  EXPECT_EQ(edge.y, pixelclamp);
  const Tpixel nothing = project(0.0, 0.0, 0.0);  // NaN plane point
  EXPECT_EQ(nothing.x, -pixelclamp);
}

struct Tclipcase {
  int kind;
  double zmin;
  T3dvector v;
  int want;
};

TEST_F(Projection, ClipCodes) {
  // Screen 640 x 400 at 300 px/unit: gnomonic half extents hx = 320/300, hy = 200/300.
  const double hx = 320.0 / 300.0, hy = 200.0 / 300.0;
  const double c30 = std::cos(30 * deg) - 0.025;
  const Tclipcase cases[] = {
      {gnomonic, 0, {0, 0, 1}, 31},
      {gnomonic, 0, {0.99 * hx, 0.99 * hy, 1}, 31},
      {gnomonic, 0, {2 * 1.01 * hx, 0, 2}, 31 & ~4},   // beyond the right edge
      {gnomonic, 0, {-1.01 * hx, 0, 1}, 31 & ~8},      // beyond the left edge
      {gnomonic, 0, {0, 1.01 * hy, 1}, 31 & ~1},       // above the top edge
      {gnomonic, 0, {0, -1.01 * hy, 1}, 31 & ~2},      // below the bottom edge
      {gnomonic, 0, {5 * hx, 5 * hy, 1}, 16 | 2 | 8},  // up and to the right, in front
      {gnomonic, 0, {0, 0, -1}, 0},                    // behind the observer
      {gnomonic, 0, {0.1, 0, -1}, 0},
      {gnomonic, 0, {1, 0, 0}, 8},                     // at z = 0: not in front
      {gnomonic, 0, {0, 0, 0.5e-7}, 15},               // too close to z = 0 for the front bit
      {stereographic, c30, direction(20 * deg, 1, 3), 31},
      {stereographic, c30, direction(40 * deg, 1, 3), 0},
      {stereographic, c30, {0, 0, -3}, 0},
      {azimuthalequidistant, c30, direction(20 * deg, 2, 3), 31},
      {azimuthalequidistant, c30, direction(100 * deg, 2, 3), 16},
      {azimuthalequidistant, c30, direction(119 * deg, 2, 3), 16},
      {azimuthalequidistant, c30, direction(150 * deg, 2, 3), 0},
      {azimuthalequidistant, 0.8, {3, 0, 4}, 31},  // on the limit: >= counts
      {stereographic, 0.8, {3, 0, 4}, 0},          // on the limit: > does not
      {orthographic, 0.8, {3, 0, 4}, 16},
      {orthographic, c30, direction(20 * deg, 3, 3), 31},
      {orthographic, c30, direction(40 * deg, 3, 3), 16},
      {orthographic, c30, {0, 3, 0}, 0},
      {orthographic, c30, direction(100 * deg, 3, 3), 0},
  };
  for (const Tclipcase& c : cases) {
    SCOPED_TRACE(testing::Message() << kindnames[c.kind] << " (" << c.v.x << ", " << c.v.y << ", " << c.v.z << ")");
    projectionkind = c.kind;
    frontlimit = c.zmin;
    int code = 0;
    clipcode(c.v, code);
    EXPECT_EQ(code, c.want);
    EXPECT_EQ(infront(code), c.want & 16);
    std::uint8_t byte = 0;
    clipcodeb(c.v, byte);
    EXPECT_EQ(byte, c.want);
    int fcode = 0;
    clipcodef(T3fvector(static_cast<float>(c.v.x), static_cast<float>(c.v.y), static_cast<float>(c.v.z)), fcode);
    EXPECT_EQ(fcode, c.want);
  }
}

TEST_F(Projection, ClipCodesAreOredIntoTheWord) {
  projectionkind = gnomonic;
  int code = 0;
  clipcode(5, 0, 1, code);   // beyond the right edge: 31 & ~4
  clipcode(-5, 0, 1, code);  // beyond the left edge: 31 & ~8
  EXPECT_EQ(code, 31);
  code = 64;  // bits already set stay set
  clipcode(0, 0, -1, code);
  EXPECT_EQ(code, 64);
  std::uint8_t byte = 0x80;
  clipcodeb(0, 0, 1, byte);
  EXPECT_EQ(byte, 0x80 | 31);
}

TEST_F(Projection, ScaleFactor) {
  struct {
    int kind;
    T3dvector v;
    double want;
  } cases[] = {
      {gnomonic, {0, 0, 5}, 0.2},      {gnomonic, {3, 0, 4}, 0.25},
      {stereographic, {0, 0, 5}, 0.2}, {stereographic, {3, 0, 4}, 2.0 / 9}, {stereographic, {0, 0, -2}, 1.0},
      {azimuthalequidistant, {3, 0, 4}, 0.2}, {orthographic, {0, 4, -3}, 0.2},
  };
  for (const auto& c : cases) {
    projectionkind = c.kind;
    EXPECT_DOUBLE_EQ(projectionscale(c.v), c.want) << kindnames[c.kind];
  }
  // The stereographic projection is conformal: its scale is the derivative of the plane radius.
  projectionkind = stereographic;
  const double theta = 70 * deg, h = 1e-6;
  const double slope = (planeradius(stereographic, theta + h) - planeradius(stereographic, theta - h)) / (2 * h);
  EXPECT_NEAR(projectionscale(direction(theta, 0)), slope, 1e-8);
}

TEST_F(Projection, GnomonicInverseOfAFractionalPixel) {
  projectionkind = orthographic;  // called directly whatever the projection
  const T3dvector v = gnomonicunprojectd(chartview.cx + 0.5, chartview.cy - 1.25);
  EXPECT_DOUBLE_EQ(v.x, 0.5 / 300);
  EXPECT_DOUBLE_EQ(v.y, 1.25 / 300);
  EXPECT_EQ(v.z, 1.0);
}

TEST_F(Projection, InitProjectionForASquareScreen) {
  // A 200 x 200 screen whose corners lie `corner` from the view direction in each projection.
  struct {
    int kind;
    double cornerdeg, wantzmin;
  } cases[] = {
      {gnomonic, 30, std::cos(30 * deg)},
      {stereographic, 30, std::cos(30 * deg) - 0.025},
      {azimuthalequidistant, 30, std::cos(30 * deg) - 0.025},
      {orthographic, 30, std::cos(30 * deg) - 0.025},
      {stereographic, 170, -0.9},                              // never below -0.9
      {azimuthalequidistant, 170, std::cos(170 * deg) - 0.025},
      {orthographic, 88.6, 1e-7},                              // never below 1e-7
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << kindnames[c.kind] << " corner " << c.cornerdeg);
    projectionkind = c.kind;
    const double theta = c.cornerdeg * deg;
    setscreen(200, 200, 100 * std::sqrt(2.0) / planeradius(c.kind, theta));
    initprojection();
    EXPECT_NEAR(cornercos, std::cos(theta), 1e-12);
    // Pixel (0, 0) is up and to the left.
    EXPECT_NEAR(cornerdirection.x, -std::sin(theta) / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(cornerdirection.y, std::sin(theta) / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(frontlimit, c.wantzmin, 1e-12);
  }
  // Orthographic corner outside the unit disc: the corner direction lies in the z = 0 plane.
  projectionkind = orthographic;
  setscreen(200, 200, 50);
  initprojection();
  EXPECT_EQ(cornercos, 0.0);
  EXPECT_EQ(frontlimit, 1e-7);
}

TEST_F(Projection, ConeThresholdsNeverCullASectorReachingIntoTheField) {
  // A sector whose centre is within (field radius + sector radius) of the view centre may show in the field,
  // so its centre z must not fall below the threshold of its depth.
  for (int kind = 0; kind < 4; ++kind) {
    projectionkind = kind;
    for (double corner : {0.5, 5.0, 30.0, 60.0, 85.0, 120.0, 170.0}) {
      if ((kind == gnomonic || kind == orthographic) && corner >= 90) continue;
      setscreen(200, 200, 100 * std::sqrt(2.0) / planeradius(kind, corner * deg));
      initprojection();
      for (int d = 0; d < sectordepthcount; ++d) {
        SCOPED_TRACE(testing::Message() << kindnames[kind] << " corner " << corner << " depth " << d);
        const double reach = std::acos(frontlimit) + std::acos(sectorradiuscos[d]);
        EXPECT_LE(viewconethresholds[d], std::cos(std::fmin(reach, kPi)) + 1e-12);
      }
    }
  }
}

// A direction told off a rectangle lands off it, and one landing well past an edge (a fifth of the edge's distance
// from the centre pixel) up to 110 degrees from the view direction is told off. The other projections always answer
// that it may land within.
TEST_F(Projection, DirectionsToldOffARectangleLandOffIt) {
  const double rectangles[][4] = {{0, 0, 639, 399}, {100, 50, 500, 380}, {-40, 10, 200, 120}, {400, -300, 900, 100}};
  for (int kind = 0; kind < 4; ++kind) {
    projectionkind = kind;
    for (const auto& r : rectangles) {
      SCOPED_TRACE(testing::Message() << kindnames[kind] << " " << r[0] << " " << r[1] << " " << r[2] << " " << r[3]);
      int told = 0;
      for (int i = 1; i < 180; ++i)
        for (int k = 0; k < 72; ++k) {
          const T3dvector v = direction(i * deg, k * 5 * deg, 0.5 + (i % 7));
          const Tpixeld p = projectd(v);
          const bool within = maylandwithin(v, r[0], r[1], r[2], r[3]);
          if (kind != azimuthalequidistant) {
            ASSERT_TRUE(within);
            continue;
          }
          if (!within) {
            ++told;
            ASSERT_TRUE(p.x < r[0] || p.x > r[2] || p.y < r[1] || p.y > r[3]) << i << " " << k;
          }
          const double cx = chartview.cx, cy = chartview.cy;
          if (i > 110 || cx < r[0] || cx > r[2] || cy < r[1] || cy > r[3]) continue;
          const double fx = (p.x - cx) / (p.x > cx ? r[2] - cx : r[0] - cx);
          const double fy = (p.y - cy) / (p.y > cy ? r[3] - cy : r[1] - cy);
          if (fx > 1.2 || fy > 1.2) {
            EXPECT_FALSE(within) << i << " " << k;
          }
        }
      if (kind == azimuthalequidistant) {
        EXPECT_GT(told, 0);
      }
    }
  }
  projectionkind = azimuthalequidistant;
  EXPECT_TRUE(maylandwithin(T3dvector(0, 0, 0), 0, 0, 639, 399));
  EXPECT_TRUE(maylandwithin(T3dvector(std::nan(""), 1, 1), 0, 0, 639, 399));
}

TEST_F(Projection, UnknownKindDoesNothing) {
  projectionkind = 7;
  frontlimit = 0.123;
  initprojection();
  EXPECT_EQ(frontlimit, 0.123);
  int code = 0;
  clipcode(0, 0, 1, code);
  EXPECT_EQ(code, 0);
  const Tpixel p = project(0, 0, 1);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(projectionscale(T3dvector(0, 0, 1)), 0.0);
  EXPECT_EQ(unproject(3, 4), T3dvector(0, 0, 0));
}

}  // namespace
