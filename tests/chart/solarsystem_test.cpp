// The pieces of the solar-system layers that need no frame: comet sizes, the osculating ellipse of the orbits
// layer, the surface-feature file, the overlay outlines and the choice and blending of the sky palettes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

#include "chart/layers/atmosphere.h"
#include "chart/layers/comets.h"
#include "chart/layers/orbits.h"
#include "chart/layers/planets.h"
#include "chart/layers/skylight.h"
#include "chart/layers/solarsystem.h"
#include "chart/layers/surface.h"
#include "chart/view/display.h"
#include "core/solarsystem/bodies.h"

namespace {

constexpr double pi = std::numbers::pi;
constexpr double degree = pi / 180.0;
constexpr double au = 149597870660.0;  // metres

// ---- Comet sizes ------------------------------------------------------------------------------------------------

// Tail length and coma radius (metres) evaluated apart from the program, from the brightness model's terms:
//   /usr/bin/python3 -c "import math
//   for h,k,rh in [(5,4,1),(5,4,0.3),(10,2.5,3),(3,4,10)]:
//     mc=h+2.5*k*math.log10(rh); f=lambda a,b,c: 10**((a*mc+b)*mc+c)
//     A=f(-0.0075,-0.19,2.1)*1e9*(1-10**(-4*rh))*(1-10**(-2*rh))
//     B=f(-0.0033,-0.07,3.25)*5e5*(1-10**(-2*rh))*(1-10**(-rh)); print(A, max(B, 0.01*A))"
TEST(CometSize, TailAndComaTable) {
  struct Tcase {
    double h, k, rh, tail, coma;
  } const cases[] = {
      {5, 4, 1, 9080123657.182783, 292649447.39017665},
      {5, 4, 0.3, 97531449123.92519, 975314491.2392519},  // the coma at its floor, 1 % of the tail
      {10, 2.5, 3, 23411223.908971447, 30453496.85919535},
      {3, 4, 10, 23040929.760558467, 30287958.690720946},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.rh);
    const Tcometsize s = cometsize(c.h, c.k, c.rh);
    EXPECT_NEAR(s.tail / c.tail, 1.0, 1e-12);
    EXPECT_NEAR(s.coma / c.coma, 1.0, 1e-12);
  }
}

TEST(CometSize, NearTheSunTheSizesShrinkAndAtItThereAreNone) {
  double last = 0;
  for (double rh : {0.001, 0.01, 0.05, 0.1}) {
    const Tcometsize s = cometsize(5, 4, rh);
    EXPECT_GT(s.tail, last) << rh;  // the factors (1 - 10^(-k rh)) grow from 0
    EXPECT_GE(s.coma, 0.01 * s.tail) << rh;
    last = s.tail;
  }
  for (double rh : {0.0, -1.0, 1e-9, std::nan("")}) {
    const Tcometsize s = cometsize(5, 4, rh);
    EXPECT_EQ(s.tail, 0.0) << rh;
    EXPECT_EQ(s.coma, 0.0) << rh;
  }
  const Tcometsize inf = cometsize(INFINITY, 4, 1);
  EXPECT_EQ(inf.tail, 0.0);
}

// ---- Osculating ellipses ------------------------------------------------------------------------------------------

// A Kepler state from elements: semi-major axis a, eccentricity e, inclination i, node, argument of periapsis w
// and eccentric anomaly E, in a frame whose reference plane is x-z with the pole along y.
void keplerstate(double mu, double a, double e, double i, double node, double w, double E, T3dvector& r,
                 T3dvector& v) {
  const double b = a * std::sqrt(1 - e * e), n = std::sqrt(mu / (a * a * a));
  const double x = a * (std::cos(E) - e), y = b * std::sin(E);
  const double edot = n / (1 - e * std::cos(E));
  const double vx = -a * std::sin(E) * edot, vy = b * std::cos(E) * edot;
  // Periapsis and its perpendicular in the orbit plane, with the pole along y and the node on the x axis turned by
  // `node` about the pole.
  const T3dvector nodeaxis(std::cos(node), 0, -std::sin(node));
  const T3dvector inplane(std::sin(node), 0, std::cos(node));  // the ecliptic direction 90 degrees on
  const T3dvector up(0, 1, 0);
  const T3dvector m = std::cos(i) * inplane + std::sin(i) * up;
  const T3dvector p = std::cos(w) * nodeaxis + std::sin(w) * m;
  const T3dvector q = std::cos(w) * m - std::sin(w) * nodeaxis;
  r = x * p + y * q;
  v = vx * p + vy * q;
}

TEST(OsculatingEllipse, ElementsRecoveredFromASyntheticKeplerState) {
  const double mu = 1.32712440018e20;  // the Sun, m^3 s^-2
  struct Tcase {
    double a, e, i, node, w;
  } const cases[] = {
      {1.524 * au, 0.0934, 1.85, 49.6, 286.5},
      {0.387 * au, 0.2056, 7.0, 48.3, 29.1},
      {5.2 * au, 0.0489, 1.3, 100.5, 273.9},
      {1.0 * au, 0.6, 150.0, 10.0, 200.0},  // retrograde
      {1.0 * au, 0.0, 20.0, 30.0, 0.0},     // a circle
  };
  for (const Tcase& c : cases) {
    for (double E : {0.0, 1.0, 2.5, 4.0, 5.9}) {
      SCOPED_TRACE(testing::Message() << c.a / au << " au, e " << c.e << ", E " << E);
      T3dvector r, v;
      keplerstate(mu, c.a, c.e, c.i * degree, c.node * degree, c.w * degree, E, r, v);
      Torbitellipse o;
      bool twocolour = true;
      ASSERT_TRUE(osculatingellipse(r, v, mu, T3dvector(0, 1, 0), T3dvector(1, 0, 0), o, twocolour));
      EXPECT_TRUE(twocolour);
      EXPECT_NEAR(o.a / c.a, 1.0, 1e-9);
      EXPECT_NEAR(o.e, c.e, 1e-7);  // a circle's comes out near the square root of the rounding
      // The body lies on the ellipse, in the plane of its motion.
      const double b = o.a * std::sqrt(1 - o.e * o.e);
      const double cosE = (r * o.p) / o.a + o.e, sinE = (r * o.q) / b;
      EXPECT_NEAR(cosE * cosE + sinE * sinE, 1.0, 1e-8);
      const T3dvector onellipse = o.centre + o.a * (cosE - o.e) * o.p + b * sinE * o.q;
      EXPECT_NEAR(norm(onellipse - r) / c.a, 0.0, 1e-8);
      T3dvector normal = o.p % o.q, momentum = r % v;
      normalize(normal);
      normalize(momentum);
      EXPECT_NEAR(std::fabs(normal * momentum), 1.0, 1e-9);
      EXPECT_NEAR(o.p * o.q, 0.0, 1e-12);
      // The periapsis where the elements put it (a circle takes the body's place instead).
      if (c.e > 0) {
        T3dvector rp, vp;
        keplerstate(mu, c.a, c.e, c.i * degree, c.node * degree, c.w * degree, 0.0, rp, vp);
        normalize(rp);
        EXPECT_NEAR(o.p * rp, 1.0, 1e-9);
      }
    }
  }
}

TEST(OsculatingEllipse, StatesWithoutAnEllipseAreRefused) {
  const double mu = 1.32712440018e20;
  const T3dvector r(au, 0, 0);
  const double vc = std::sqrt(mu / au);
  Torbitellipse o;
  bool twocolour = true;
  const T3dvector pole(0, 1, 0), fallback(1, 0, 0);
  EXPECT_FALSE(osculatingellipse(r, T3dvector(0, 0, 1.5 * vc), mu, pole, fallback, o, twocolour));  // hyperbolic
  EXPECT_FALSE(osculatingellipse(r, T3dvector(0, 0, std::sqrt(2.0) * vc), mu, pole, fallback, o, twocolour));
  EXPECT_FALSE(osculatingellipse(r, T3dvector(vc, 0, 0), mu, pole, fallback, o, twocolour));        // radial
  EXPECT_FALSE(osculatingellipse(T3dvector(0, 0, 0), T3dvector(0, 0, vc), mu, pole, fallback, o, twocolour));
  EXPECT_FALSE(osculatingellipse(r, T3dvector(0, 0, vc), 0.0, pole, fallback, o, twocolour));
  EXPECT_FALSE(osculatingellipse(r, T3dvector(0, 0, NAN), mu, pole, fallback, o, twocolour));
  // A polar orbit is drawn in two colours; one in the reference plane (its angular momentum along the pole) has
  // no line of nodes and takes the fallback axis, drawn in one colour.
  EXPECT_TRUE(osculatingellipse(r, T3dvector(0, vc, 0), mu, pole, fallback, o, twocolour));
  EXPECT_TRUE(twocolour);
  twocolour = true;
  EXPECT_TRUE(osculatingellipse(T3dvector(0, 0, au), T3dvector(vc, 0, 0), mu, pole, fallback, o, twocolour));
  EXPECT_FALSE(twocolour);
  EXPECT_NEAR(o.a / au, 1.0, 1e-9);
  EXPECT_TRUE(std::isfinite(o.p.x) && std::isfinite(o.q.z));
}

TEST(OrbitStep, FinerNearTheCameraAndCapped) {
  EXPECT_DOUBLE_EQ(orbitstep(1e20, au), 2.0);
  EXPECT_NEAR(orbitstep(0.0, au), 5.0 / au + 1e-6, 1e-18);
  EXPECT_LT(orbitstep(0.01 * au, au), orbitstep(0.1 * au, au));
}

// ---- Surface features -------------------------------------------------------------------------------------------

class SurfaceFile : public ::testing::Test {
 protected:
  void SetUp() override { freesurfacefeatures(); }
  void TearDown() override { freesurfacefeatures(); }
  static int read(const std::string& text) {
    std::istringstream in(text);
    return readsurfacefeatures(in);
  }
};

TEST_F(SurfaceFile, HeaderLimits) {
  struct Tcase {
    const char* text;
    int body;
    std::size_t count;
  } const cases[] = {
      {"63,1,\n1,0,0,A\n", 63, 1},
      {"64,1,\n1,0,0,A\n", 63, 0},
      {"10,0,\n", 10, 0},
      {"-1,1,\n1,0,0,A\n", 0, 0},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.text);
    freesurfacefeatures();
    read(c.text);
    EXPECT_EQ(surfacefeatures[c.body].size(), c.count);
  }
  std::string big = "10,4095,\n";
  for (int i = 0; i < 4095; ++i) big += "1,0,0,F" + std::to_string(i) + "\n";
  freesurfacefeatures();
  EXPECT_EQ(read(big), 0);
  EXPECT_EQ(surfacefeatures[10].size(), 4095u);
  std::string toobig = "10,4096,\n";
  for (int i = 0; i < 4096; ++i) toobig += "1,0,0,F\n";
  freesurfacefeatures();
  read(toobig);
  EXPECT_EQ(surfacefeatures[10].size(), 0u);
}

TEST_F(SurfaceFile, NamesPositionsAndTheEndOfTheFile) {
  EXPECT_EQ(read("10,3,\r\n1,90,0,Polo, nord\r\n2,0,90,Mare Orientale\r\n3,-30.5,-45,X\n"), 0);
  ASSERT_EQ(surfacefeatures[10].size(), 3u);
  const Tbody& moon = bodytable[bodymoon];
  const double a = moon.radius[0], b = moon.radius[1], c = moon.radius[2];
  const Tsurfacefeature& pole = surfacefeatures[10][0];
  EXPECT_EQ(pole.name, "Polo, nord");  // commas kept, CR LF dropped
  EXPECT_EQ(pole.level, 1);
  EXPECT_EQ(pole.body, 10);
  EXPECT_NEAR(pole.position.x, 0.0, 1e-3 * a);
  EXPECT_NEAR(pole.position.y, b, 1e-6 * b);
  EXPECT_NEAR(pole.position.z, 0.0, 1e-3 * a);
  const Tsurfacefeature& west = surfacefeatures[10][1];
  EXPECT_EQ(west.name, "Mare Orientale");
  EXPECT_NEAR(west.position.x, 0.0, 1e-3 * a);
  EXPECT_NEAR(west.position.z, -c, 1e-6 * c);
  // A block cut short keeps what was read; a later block for the same body replaces the earlier one.
  EXPECT_EQ(read("10,5,\n1,0,0,Uno\n2,0,0,Due\n"), 1);
  ASSERT_EQ(surfacefeatures[10].size(), 2u);
  EXPECT_EQ(surfacefeatures[10][1].name, "Due");
  // Lines without a name or with fields that are not numbers are skipped.
  freesurfacefeatures();
  read("4,3,\n1,10,20\n1,abc,20,Bad\n2,10,20,Good\n");
  ASSERT_EQ(surfacefeatures[4].size(), 1u);
  EXPECT_EQ(surfacefeatures[4][0].name, "Good");
}

TEST(SurfaceLevel, ByDiscRadius) {
  EXPECT_EQ(surfacelevel(39.9), 0);
  EXPECT_EQ(surfacelevel(40), 1);
  EXPECT_EQ(surfacelevel(149), 1);
  EXPECT_EQ(surfacelevel(150), 2);
  EXPECT_EQ(surfacelevel(1000), 7);
}

// ---- Overlay outlines ------------------------------------------------------------------------------------------

// The outline seen from a direction lies on the ellipsoid and across that direction (its points' normals are
// perpendicular to it); degenerate directions and radii give finite points.
TEST(Outline, LimbAndTerminatorCurves) {
  const double a = 71492e3, b = 66854e3, c = 71492e3;  // an oblate body
  for (const T3dvector toward : {T3dvector(1, 0.2, 0.3), T3dvector(0, 1, 0), T3dvector(0, 0, -1), T3dvector(-2, 0, 0),
                                 T3dvector(0.3, -0.5, 0)}) {
    T3dvector out[361];
    outlinecurve(toward, a, b, c, out);
    for (int k = 0; k <= 360; k += 15) {
      const T3dvector& p = out[k];
      EXPECT_NEAR(p.x * p.x / (a * a) + p.y * p.y / (b * b) + p.z * p.z / (c * c), 1.0, 1e-9);
      const T3dvector normal(p.x / (a * a), p.y / (b * b), p.z / (c * c));
      EXPECT_NEAR(normal * toward / (norm(normal) * norm(toward)), 0.0, 1e-9);
    }
    EXPECT_NEAR(norm(out[0] - out[360]) / a, 0.0, 1e-9);  // closed
  }
  T3dvector out[361];
  outlinecurve(T3dvector(0, 0, 0), a, b, c, out);  // no direction: the equator
  EXPECT_NEAR(out[90].y, 0.0, 1.0);
  outlinecurve(T3dvector(1, 1, 1), 0, 0, 0, out);  // no radii
  for (const T3dvector& p : out) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

// ---- Sky palettes ---------------------------------------------------------------------------------------------------

class SkyPalettes : public ::testing::Test {
 protected:
  void SetUp() override {
    atmospherestate.reset();
    // Working palette k is flat grey 20 (k + 1); the eclipse palette flat 250.
    for (int k = 0; k < skypalettesteps; ++k) {
      const int v = 20 * (k + 1);
      for (std::uint32_t& c : atmospherestate.working[k].colour) c = static_cast<std::uint32_t>(v * 0x010101);
      atmospherestate.working[k].threshold = skypalettethresholds[k];
    }
    for (std::uint32_t& c : atmospherestate.workingeclipse.colour) c = 250u * 0x010101u;
    eclipsefraction = 0;
    lightpollution_sodium = lightpollution_mercury = 0;
  }
  void TearDown() override {
    atmospherestate.reset();
    sunmoonview.sunaltitude = 0;
    eclipsefraction = 0;
    lightpollution_sodium = lightpollution_mercury = 0;
  }
  static int zenithgrey(float sunaltitude) {
    sunmoonview.sunaltitude = sunaltitude;
    buildskyramp();
    return static_cast<int>(atmospherestate.skyramp[511] & 0xFF);  // the zenith's entry, blue
  }
};

TEST_F(SkyPalettes, ChoiceAndBlendByTheSunsHeight) {
  struct Tcase {
    float sunaltitude;
    int grey;
  } const cases[] = {
      {-0.9f, 20},    // deep night: palette 0 alone
      {-0.3f, 20},    // at its threshold: palette 0
      {-0.25f, 30},   // halfway from -0.3 to -0.2
      {-0.2f, 40},    // exactly at a threshold: that palette (g = 1)
      {0.0f, 100},    // palette 4
      {0.03f, 110},   // halfway to 0.06
      {0.12f, 140},   // palette 6
      {0.9f, 140},    // full day: palette 6 alone
  };
  for (const Tcase& c : cases) EXPECT_NEAR(zenithgrey(c.sunaltitude), c.grey, 1) << c.sunaltitude;
}

TEST_F(SkyPalettes, EclipseBlendFromHalfCover) {
  eclipsefraction = 0.5f;
  EXPECT_EQ(zenithgrey(0.5f), 140);  // up to half cover the sky is unchanged
  eclipsefraction = 1.0f;
  EXPECT_EQ(zenithgrey(0.5f), 250);  // at totality the eclipse palette
  eclipsefraction = 0.75f;
  EXPECT_NEAR(zenithgrey(0.5f), 195, 1);
}

TEST_F(SkyPalettes, AirlessBodiesAndTheirSet) {
  EXPECT_EQ(skypaletteset(bodyearth), 0);
  EXPECT_EQ(skypaletteset(bodymars), 1);
  EXPECT_EQ(skypaletteset(bodytitan), 1);
  EXPECT_EQ(skypaletteset(bodymoon), 2);
  Tskypalette src, dst;
  for (std::uint32_t& c : src.colour) c = 0x00C08040;
  src.threshold = 0.06f;
  scaleskypalette(dst, src, 0.0);
  for (std::uint32_t c : dst.colour) EXPECT_EQ(c, 0u);
  EXPECT_EQ(dst.threshold, 0.06f);
  scaleskypalette(dst, src, 1.0);
  for (std::uint32_t c : dst.colour) EXPECT_EQ(c, 0x00C08040u);
  scaleskypalette(dst, src, 0.5);
  EXPECT_EQ(dst.colour[7], 0x00604020u);
  std::uint8_t bytes[768] = {};
  bytes[0] = 1, bytes[1] = 2, bytes[2] = 3;  // red, green, blue of entry 0
  decodeskypalette(bytes, dst);
  EXPECT_EQ(dst.colour[0], 0x00010203u);
}

}  // namespace
