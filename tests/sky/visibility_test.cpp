#include "sky/visibility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "core/base/projection.h"
#include "datagen/sky/skywriter.h"
#include "skytestsupport.h"
#include "tests/core/projectiontestsupport.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
const auto& kKinds = coretest::projectionnames;
using coretest::planeradius;

// The camera's view matrix looking along `forward` (rows right, up, forward).
T3x3matrix lookat(T3dvector forward, T3dvector up) {
  forward.Normalize();
  up = up - forward * (up * forward);
  up.Normalize();
  const T3dvector right = up % forward;
  return {right.x, right.y, right.z, up.x, up.y, up.z, forward.x, forward.y, forward.z};
}

class Visibility : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(allocsectorstore(), sector_ok);
    const std::vector<Tsectorheader> mesh = buildsectormesh();
    sectorstore.headers.assign(mesh.begin(), mesh.end());
    saved = {star_limit_mag, show_deepsky, show_deepsky_symbols};
    deepestsectordepth = 0;
  }
  void TearDown() override {
    freesectorstore();
    star_limit_mag = saved[0], show_deepsky = saved[1], show_deepsky_symbols = saved[2];
    projectionkind = gnomonic;
    chartview = Tchartview();
    initprojection();
  }

  // A width x height screen whose half width spans halfwidth radians in the given projection.
  static void setscreen(int kind, int width, int height, double halfwidth) {
    projectionkind = kind;
    coretest::setscreen(width, height, (width / 2) / planeradius(kind, halfwidth));
    if (kind != gnomonic) chartview.hx = chartview.hy = 1e9;
    chartview.field = 2 * halfwidth;
    initprojection();
  }

  static int visible(int s) { return sectorstore.headers[static_cast<std::size_t>(s)].visible; }

  // Every drawable direction on the screen lies in a marked sector at every depth in use; sectors far
  // beyond the field are not marked. aberration: the observer's velocity over c.
  void checkview(const T3x3matrix& view, const T3dvector& aberration, std::mt19937& rng) {
    marksectorsinview(view, aberration);
    std::uniform_int_distribution<int> px(0, 2 * chartview.cx), py(0, 2 * chartview.cy);
    for (int n = 0; n < 400; ++n) {
      const int x = px(rng), y = py(rng);
      const T3dvector v = unproject(x, y);
      int code = 0;
      clipcode(v, code);
      if (code != clipinside) continue;
      T3dvector apparent = view * v;  // view space to scene: the transpose
      apparent.Normalize();
      T3dvector truedir = apparent - aberration;  // the direction before the aberration shift
      for (int d = 0; d <= deepestsectordepth; ++d) {
        const int s = findsector(sectorstore.headers, truedir, d);
        ASSERT_EQ(visible(s), 1) << "pixel " << x << "," << y << " depth " << d << " sector " << s;
      }
    }
    // Soundness at the deepest depth: nothing whose centre lies beyond the field's corner plus the sector
    // radius (and a margin) is marked.
    const double cornerangle = std::acos(std::max(-1.0, std::min(cornercos, frontlimit)));
    const int d = deepestsectordepth;
    for (int s = sectordepthstart[d]; s < sectordepthstart[d + 1]; ++s) {
      T3dvector c(sectorstore.headers[static_cast<std::size_t>(s)].centre);
      const double angle = std::acos(std::clamp((c * view).z, -1.0, 1.0));
      if (angle > cornerangle + std::acos(sectorradiuscos[d]) + 1 * kDeg) {
        ASSERT_EQ(visible(s), 0) << "sector " << s << " at " << angle / kDeg << " deg";
      }
    }
  }

  std::array<int, 3> saved{};
};

TEST_F(Visibility, EveryPointOfTheScreenIsInAMarkedSector) {
  std::mt19937 rng(8);
  struct Case {
    int kind;
    double halfwidth;
    int limit;
  };
  const Case cases[] = {{gnomonic, 30 * kDeg, 1200},      {gnomonic, 1 * kDeg, 1200},
                        {gnomonic, 60 * kDeg, 850},       {stereographic, 60 * kDeg, 1000},
                        {stereographic, 2 * kDeg, 1200},  {stereographic, 120 * kDeg, 850},
                        {azimuthalequidistant, 45 * kDeg, 1000}, {azimuthalequidistant, 3 * kDeg, 1200},
                        {orthographic, 40 * kDeg, 1000},  {orthographic, 89 * kDeg, 700}};
  for (const Case& c : cases) {
    for (int view = 0; view < 4; ++view) {
      SCOPED_TRACE(testing::Message() << kKinds[c.kind] << " half width " << c.halfwidth / kDeg << " view " << view);
      setscreen(c.kind, 800, 500, c.halfwidth);
      star_limit_mag = c.limit;
      const T3dvector forward(skytest::randomdirection(rng));
      const T3dvector aberration = view % 2 ? T3dvector(6e-5, -8e-5, 3e-5) : T3dvector(0, 0, 0);
      checkview(lookat(forward, T3dvector(skytest::randomdirection(rng))), aberration, rng);
    }
  }
}

TEST_F(Visibility, DeepestDepthFollowsTheLimitAndTheDeepskySwitches) {
  setscreen(gnomonic, 800, 500, 20 * kDeg);
  const T3x3matrix view = lookat({1, 0.2, 0.3}, {0, 1, 0});
  struct Case {
    int limit, deepsky, symbols, deepest;
  };
  const Case cases[] = {{599, 0, 0, 0},  {599, 1, 0, 0},  {599, 1, 1, 2},  {600, 0, 0, 1}, {800, 0, 0, 2},
                        {1099, 0, 0, 3}, {1100, 0, 0, 4}, {1500, 1, 1, 4}, {850, 1, 1, 2}};
  for (const Case& c : cases) {
    star_limit_mag = c.limit;
    show_deepsky = c.deepsky;
    show_deepsky_symbols = c.symbols;
    for (Tsectorheader& h : sectorstore.headers) h.visible = 7;
    marksectorsinview(view, {0, 0, 0});
    EXPECT_EQ(deepestsectordepth, c.deepest) << c.limit;
    // Only the depths in use are touched.
    for (int s = 0; s < sectorcount; ++s) {
      const bool used = sectordepthof(s) <= c.deepest;
      ASSERT_EQ(visible(s) != 7, used) << "limit " << c.limit << " sector " << s;
    }
  }
  // A limit beyond every depth keeps the depth of the last marking.
  star_limit_mag = 70000;
  marksectorsinview(view, {0, 0, 0});
  EXPECT_EQ(deepestsectordepth, 2);
}

TEST_F(Visibility, ViewInsideOneRootRecursesIntoIt) {
  const int root = 5;
  const T3dvector centre(sectorstore.headers[root].centre);
  setscreen(gnomonic, 400, 400, 0.5 * kDeg);
  star_limit_mag = 650;  // depths 0 and 1
  show_deepsky = 0;
  marksectorsinview(lookat(centre, {0, 1, 0}), {0, 0, 0});
  ASSERT_EQ(deepestsectordepth, 1);
  for (int s = 0; s < 20; ++s) EXPECT_EQ(visible(s), s == root ? 1 : 0) << s;
  // The middle child holds the root's centre; its siblings and every other child are not marked.
  const int first = sectordepthstart[1] + 4 * root;
  for (int s = sectordepthstart[1]; s < sectordepthstart[2]; ++s) EXPECT_EQ(visible(s), s == first + 3 ? 1 : 0) << s;
}

// The field's cone can cut a sector between two corners that both lie outside it, the sector's other
// corner outside too, with a view larger than the sector: the sector must still be marked.
TEST_F(Visibility, ConeCuttingAnEdgeBetweenOuterCornersKeepsTheSector) {
  const int s = sectordepthstart[1] + 37;
  const Tsectorheader& h = sectorstore.headers[s];
  const T3dvector a(h.corner[0]), b(h.corner[1]), centre(h.centre);
  T3dvector mid = a + b;
  mid.Normalize();
  T3dvector away = mid - centre;  // from the sector across the edge
  away = away - mid * (away * mid);
  away.Normalize();
  star_limit_mag = 650;  // depths 0 and 1
  show_deepsky = 0;
  for (int kind : {gnomonic, stereographic, azimuthalequidistant, orthographic}) {
    SCOPED_TRACE(kKinds[kind]);
    setscreen(kind, 600, 600, 17 * kDeg);
    const double cone = std::acos(frontlimit);  // the field's cone, margin included
    ASSERT_GT(cone, std::acos(sectorradiuscos[1]));  // the view is larger than the sector
    // The axis beyond the edge, so that the cone reaches 2 degrees into the sector at the edge's middle.
    const double beyond = cone - 2 * kDeg;
    const T3dvector axis = mid * std::cos(beyond) + away * std::sin(beyond);
    for (const T3fvector& c : h.corner) ASSERT_LT(T3dvector(c) * axis, frontlimit);
    marksectorsinview(lookat(axis, {0, 1, 0}), {0, 0, 0});
    EXPECT_EQ(visible(s), 1);
  }
}

TEST_F(Visibility, TreeMarkingCoversTheDescendantsOnly) {
  star_limit_mag = 1200;
  setscreen(gnomonic, 100, 100, 1 * kDeg);
  marksectorsinview(lookat({0, 0, 1}, {0, 1, 0}), {0, 0, 0});
  ASSERT_EQ(deepestsectordepth, 4);
  for (Tsectorheader& h : sectorstore.headers) h.visible = 0;
  marksectortree(21, 1, 1);  // second sector of depth 1
  int marked = 0;
  for (int s = 0; s < sectorcount; ++s) marked += visible(s);
  EXPECT_EQ(marked, 4 + 16 + 64);
  EXPECT_EQ(visible(21), 0);
  for (int s = 104; s < 108; ++s) EXPECT_EQ(visible(s), 1);
  for (int s = 420 + 16; s < 420 + 32; ++s) EXPECT_EQ(visible(s), 1);
  for (int s = 1700 + 64; s < 1700 + 128; ++s) EXPECT_EQ(visible(s), 1);
}

TEST_F(Visibility, NearFlagsOfADirection) {
  std::mt19937 rng(3);
  for (int n = 0; n < 50; ++n) {
    const T3fvector d = skytest::randomdirection(rng);
    marksectorsnear(skytest::scaled(d, 7.0), false);
    EXPECT_EQ(sectornearflags[sectorcount], 1);
    for (int depth = 0; depth < sectordepthcount; ++depth) {
      EXPECT_EQ(sectornearflags[static_cast<std::size_t>(findsector(sectorstore.headers, T3dvector(d), depth))], 1);
      int count = 0;
      for (int s = sectordepthstart[depth]; s < sectordepthstart[depth + 1]; ++s) count += sectornearflags[s];
      EXPECT_GE(count, 1);
    }
  }
  // A direction on the edge between two sectors of depth 3 flags both.
  const int s = sectordepthstart[3] + 200;
  const Tsectorheader& h = sectorstore.headers[s];
  T3dvector mid = T3dvector(h.corner[1]) + T3dvector(h.corner[2]);
  mid.Normalize();
  marksectorsnear({static_cast<float>(mid.x), static_cast<float>(mid.y), static_cast<float>(mid.z)}, true);
  int flagged = 0;
  for (int k = sectordepthstart[3]; k < sectordepthstart[4]; ++k) flagged += sectornearflags[k];
  EXPECT_EQ(sectornearflags[s], 1);
  EXPECT_EQ(flagged, 2);
}

TEST_F(Visibility, AroundMarksTheConeAndLittleElse) {
  std::mt19937 rng(21);
  for (double radius : {0.3 * kDeg, 2 * kDeg, 15 * kDeg}) {
    SCOPED_TRACE(radius / kDeg);
    const T3dvector axis(skytest::randomdirection(rng));
    const T3x3matrix view = lookat(axis, T3dvector(skytest::randomdirection(rng)));
    marksectorsaround(std::cos(radius), 1000, view, {0, 0, 0});
    ASSERT_EQ(deepestsectordepth, 3);
    // Points of the cone.
    std::uniform_real_distribution<double> u(0, 1);
    for (int n = 0; n < 300; ++n) {
      const double t = radius * std::sqrt(u(rng)), phi = 2 * std::numbers::pi * u(rng);
      const T3dvector local(std::sin(t) * std::cos(phi), std::sin(t) * std::sin(phi), std::cos(t));
      const T3dvector p = view * local;
      for (int d = 0; d <= 3; ++d) ASSERT_EQ(visible(findsector(sectorstore.headers, p, d)), 1);
    }
    // Nothing beyond the cone plus the sector radius.
    for (int d = 0; d <= 3; ++d) {
      for (int s = sectordepthstart[d]; s < sectordepthstart[d + 1]; ++s) {
        const double angle = std::acos(std::clamp(T3dvector(sectorstore.headers[s].centre) * axis, -1.0, 1.0));
        if (angle > radius + std::acos(sectorradiuscos[d]) + 0.1 * kDeg) {
          ASSERT_EQ(visible(s), 0) << s;
        }
      }
    }
  }
}

}  // namespace
