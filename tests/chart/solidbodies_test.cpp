// The chart's solid bodies, Milky Way, zodiacal light and panorama, and the textured polygons: loading from the
// generated data folder, the per-frame decisions of the body pass, the colour ramps, the fill, and two image
// checks on the headless chart (the Moon's lit fraction, Io's shadow on Jupiter).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chart/frame/painter.h"
#include "chart/layers/skysurfaces.h"
#include "chart/layers/solidbodies.h"
#include "chart/layers/texturedpoly.h"
#include "chart/startup/loader.h"
#include "chart/view/camera.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/screencoords.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/scene.h"
#include "platform/platform.h"
#include "raster/bodyrender.h"
#include "raster/bodyshapes.h"
#include "raster/bodytextures.h"
#include "raster/framebuffer.h"
#include "tests/chart/headless/headless.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180;
constexpr double arcsecond = degree / 3600;

bool bodydata() { return std::filesystem::exists(std::string(QUILMAR_BIN_DIR) + "/dati/shapes.dat"); }

// The headless chart on the build's data folder, started once for the suite.
class SolidBodies : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!bodydata()) return;
    user = (std::filesystem::temp_directory_path() / ("quilmar-solidbodies-" + std::to_string(::getpid()))).string();
    result = headless::start(headless::buildprogramfolder(), user);
  }
  // The per-user folders hold the body shape cache (some 30 MB): gone with the suite.
  static void TearDownTestSuite() {
    if (!user.empty()) std::filesystem::remove_all(user);
    user.clear();
  }
  void SetUp() override {
    if (!bodydata()) GTEST_SKIP() << "no body data in " << QUILMAR_BIN_DIR << "/dati";
    ASSERT_EQ(result.exitcode, 0) << result.message;
    show_centre_cross = 0;
    show_milky_way = 0;
    show_zodiacal_light = 0;
    horizon_options = 2;
    enlarged_bodies = 0;
    // The 3-D pass alone: no limb, terminator, point image or name of the bodies layer, no lines.
    show_planet_terminator = 0;
    show_planet_limb = 0;
    show_planet_grid = 0;
    planet_option_27 = 0;
    show_planet_names = 0;
    show_surface_names = 0;
    show_reference_lines = 0;
    show_constellations = 0;
  }
  // A frame of `scene` centred on scene body `node` at zoom `zoom` (a fractional table step).
  static void centreon(headless::Tscene scene, int node, double zoom) {
    headless::set(scene);
    headless::frame();
    headless::centreonnode(node, zoom);
    headless::frame();
  }
  static std::uint32_t rgb(int x, int y) { return *raster::pixelat(x, y) & 0xFFFFFFu; }
  // The frame's pixels, row by row.
  static std::vector<std::uint32_t> framepixels() {
    std::vector<std::uint32_t> v;
    for (int y = 0; y < backbuffer.height; ++y)
      for (int x = 0; x < backbuffer.width; ++x) v.push_back(rgb(x, y));
    return v;
  }
  static bool lit(std::uint32_t c) { return (c & 0xFF) > 6 || ((c >> 8) & 0xFF) > 6 || ((c >> 16) & 0xFF) > 6; }
  // Pixel of a scene direction (camera-relative vector) in the frame just drawn.
  static void pixelof(const T3dvector& d, double& x, double& y) {
    const T3dvector v = d * skycamera.view;
    const Tpixeld p = projectd(v.x, v.y, v.z);
    x = p.x;
    y = p.y;
  }
  // The disc of scene body `node` (body table row `row`) in the frame just drawn: its centre's pixel and its
  // radius in pixels; `d` gets the camera-relative vector to the body.
  static double discof(int node, int row, double& x, double& y, T3dvector& d) {
    d = sceneplacements[static_cast<std::size_t>(node)].origin - skycamera.position;
    pixelof(d, x, y);
    return std::tan(std::asin(bodytable[row].radius[0] / length(d))) * chartview.sx;
  }
  static Tloadresult result;
  static inline std::string user;
};
Tloadresult SolidBodies::result;

TEST_F(SolidBodies, LoaderBuildsTheScene) {
  EXPECT_TRUE(solidbodies.loaded);
  ASSERT_EQ(bodyscene.bodies.size(), static_cast<std::size_t>(zodiacalnode + 1));
  for (int k = 0; k < ringcount; ++k) EXPECT_EQ(solidbodies.ringmeshes[static_cast<std::size_t>(k)].size(), static_cast<std::size_t>(ringmeshcounts[k]));
  // The Milky Way sphere in the galactic frame (x and z turned round).
  const Tbody3d& mw = bodyscene.bodies[milkywaynode];
  EXPECT_DOUBLE_EQ(mw.axes[1].y, galacticmatrix.m[4]);
  EXPECT_DOUBLE_EQ(mw.axes[0].x, -galacticmatrix.m[0]);
  // The light is shape 0; the Sun's first levels are spheres on the synthetic map.
  EXPECT_EQ(bodyscene.bodies[lightnode].shape[0], 0);
  EXPECT_EQ(residentshape(bodyscene.bodies[0].shape[0]).polys.size(), 2u * 32 * 32);
  // Mars has the coloured limb and terminator, Jupiter the soft terminator too.
  const Tshapepoly& mars = residentshape(bodyscene.bodies[bodymodelindex(bodymars)].shape[0]).polys[0];
  EXPECT_EQ(mars.flags & (polycolorededge | polycoloredterminator), polycolorededge | polycoloredterminator);
  EXPECT_EQ(mars.edgecolour, 0x3F7Fu);
  const Tshapepoly& io = residentshape(bodyscene.bodies[bodymodelindex(bodyio)].shape[0]).polys[0];
  EXPECT_TRUE(io.flags & polyjupsatshadow);
  EXPECT_TRUE(io.flags & polyjupitershadow);
}

TEST_F(SolidBodies, EnlargementFactorAndRingSteps) {
  // The Moon enlarged at a radius of 3 pixels: m = ln(1737400) - 4 = 10.37, factor m / 3.
  const double scale = 1e4, r = 1737400.0;
  const double distance = r * scale / 3;
  EXPECT_NEAR(enlargementfactor(bodymoon, r, distance, scale), (std::log(r) - 4) / 3, 1e-9);
  EXPECT_NEAR(enlargementfactor(bodymoon, r, distance, scale), 3.46, 0.01);
  // Smaller than 1/5000 pixel: hidden; a satellite is capped at 10.
  EXPECT_EQ(enlargementfactor(bodymoon, r, r * scale * 5001 * 1.01, scale), 0.0);
  EXPECT_DOUBLE_EQ(enlargementfactor(bodyio, 1830000, 1830000 * scale / 0.5, scale), 10.0);
  EXPECT_DOUBLE_EQ(enlargementfactor(bodyjupiter, 71492000, 71492000 * scale / 50, scale), 1.0);
  // Saturn's ring with the Sun 10.3 degrees above it: step 21; beyond the table: the last.
  EXPECT_EQ(ringmeshstep(0, 10.3), 21);
  EXPECT_EQ(ringmeshstep(0, 40), 59);
  EXPECT_EQ(ringmeshstep(1, 10.3), 10);
}

TEST_F(SolidBodies, ColourRamps) {
  chartcolours = screencolours.data();
  screencolours[colour_background] = Tcolourentry{};
  screencolours[25].red = screencolours[25].green = screencolours[25].blue = 255;
  screencolours[colour_background].option = 0;
  setzoomstep(12);
  calcmilkywaycolours();
  const auto& mw = bodytextures.palettes[milkywaypalette];
  EXPECT_EQ(mw[0], 255);
  EXPECT_EQ(mw[2], 255);
  EXPECT_EQ(mw[4 * 255], 0);
  // Whatever the colours, the fade by zoom step and the twilight: a two-colour ramp to the background that the
  // rasterizer recognises as one (and may mix as a ramp).
  const std::uint8_t shades[][6] = {{0, 0, 0, 255, 255, 255}, {255, 255, 255, 0, 0, 0}, {3, 5, 12, 106, 90, 79},
                                    {200, 10, 90, 10, 250, 0}};
  for (const auto& c : shades)
    for (const int step : {12, 90})
      for (const int alpha : {127, 40}) {
        screencolours[colour_background].red = c[0];
        screencolours[colour_background].green = c[1];
        screencolours[colour_background].blue = c[2];
        screencolours[25].red = c[3];
        screencolours[25].green = c[4];
        screencolours[25].blue = c[5];
        screencolours[colour_background].option = alpha != 127;
        skysurfaces.backgroundalpha = alpha;
        setzoomstep(step);
        calcmilkywaycolours();
        const Tpaletteramp r = paletteramp(bodytextures.palettes[milkywaypalette].data());
        EXPECT_TRUE(r.affine) << int{c[0]} << " " << int{c[3]} << " step " << step << " alpha " << alpha;
        EXPECT_EQ(r.last, std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2]);
      }
  screencolours[colour_background] = Tcolourentry{};
  screencolours[25].red = screencolours[25].green = screencolours[25].blue = 255;
  skysurfaces.backgroundalpha = 127;
  // At zoom step 120 or more the ramp is left as it is.
  bodytextures.palettes[milkywaypalette][0] = 7;
  setzoomstep(130);
  calcmilkywaycolours();
  EXPECT_EQ(bodytextures.palettes[milkywaypalette][0], 7);
  // Twilight simulation in full daylight: the Milky Way is the background, the zodiacal light black.
  setzoomstep(12);
  screencolours[colour_background].option = 1;
  skysurfaces.backgroundalpha = 0;
  screencolours[colour_zodiacallight].red = 200;
  skycamera.position = {1.5e11, 0, 0};
  calcmilkywaycolours();
  EXPECT_EQ(bodytextures.palettes[milkywaypalette][0], 0);
  calczodiacalcolours();
  EXPECT_EQ(skysurfaces.zodiacal_visible, 0);
  // A dark sky at 1 AU in the ecliptic: visible; 3e11 m from the Sun or 1e10 m off the ecliptic: not.
  skysurfaces.backgroundalpha = 127;
  calczodiacalcolours();
  EXPECT_EQ(skysurfaces.zodiacal_visible, 1);
  skycamera.position = {3.0e11, 0, 0};
  calczodiacalcolours();
  EXPECT_EQ(skysurfaces.zodiacal_visible, 0);
  skycamera.position = T3dvector{1.5e11, 0, 0} + T3dvector{eclipticj2000matrix.m[1], eclipticj2000matrix.m[4], eclipticj2000matrix.m[7]} * 1.0e10;
  calczodiacalcolours();
  EXPECT_EQ(skysurfaces.zodiacal_visible, 0);
  screencolours[colour_background].option = 0;
  skysurfaces.reset();
}

TEST_F(SolidBodies, TexturedQuadSetUp) {
  // A 256 x 128 grey picture in a data folder of this test's own user (never in the installed data folder, which
  // other tests and runs read at the same time), loaded as a quad.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("quilmar-quad-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "quilmar" / "dati");
  setenv("XDG_DATA_HOME", root.c_str(), 1);
  const std::string path = (root / "quilmar" / "dati" / "test_quad_256x128.tga").string();
  {
    std::vector<char> b(18, 0);
    b[2] = 3;
    b[12] = 0;
    b[13] = 1;
    b[14] = static_cast<char>(128);
    b[16] = 8;
    b[17] = 0x20;
    b.resize(18 + 256 * 128, 100);
    std::ofstream(path, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
  }
  Ttextured_polygon q;
  EXPECT_FALSE(q.loaded());
  ASSERT_EQ(q.Load("dati\\test_quad_256x128.tga", imagetga), 0);
  std::filesystem::remove_all(root);
  EXPECT_EQ(q.polygon.uv[2][0], 65279);
  EXPECT_EQ(q.polygon.uv[2][1], 32511);
  EXPECT_EQ(q.palette[0], 0);
  EXPECT_EQ(q.palette[4 * 255], 180);
  EXPECT_EQ(q.palette[4 * 128], 56);
  EXPECT_EQ(q.polygon.colourmode, 2);
}

TEST_F(SolidBodies, FillClipsAgainstTheNearPlaneAndTheBand) {
  headless::Tscene s;
  s.width = 320;
  s.height = 200;
  headless::set(s);
  headless::frame();
  Ttextured_polygon& galaxy = galaxypolygon();
  ASSERT_TRUE(galaxy.loaded());
  // A quad one degree across straight ahead, in view axes turned into scene axes.
  const T3dvector f{skycamera.view.m[6], skycamera.view.m[7], skycamera.view.m[8]};
  const T3dvector r{skycamera.view.m[0], skycamera.view.m[1], skycamera.view.m[2]};
  const T3dvector u{skycamera.view.m[3], skycamera.view.m[4], skycamera.view.m[5]};
  const auto corners = [&](const T3dvector& centre, double half) {
    T3fvector c[4];
    const T3dvector offs[4] = {-r * half, -u * half, r * half, u * half};
    for (int k = 0; k < 4; ++k) c[k] = tofloat(centre + offs[k]);
    return std::vector<T3fvector>(c, c + 4);
  };
  const T3x3matrix identity(1, 0, 0, 0, 1, 0, 0, 0, 1);
  galaxy.polygon.alpha = 100;
  std::vector<T3fvector> c = corners(f, 0.05);
  galaxy.SetCorners(c.data());
  clearframebuffer(0);
  EXPECT_EQ(galaxy.Draw(identity, nullptr), 4) << "inside the band: no clipping";
  EXPECT_EQ(galaxy.polygon.onscreen, 1);
  // The picture's bright core at the quad's centre, whichever way round its corners were given.
  double cx, cy;
  pixelof(f, cx, cy);
  EXPECT_TRUE(lit(rgb(static_cast<int>(cx), static_cast<int>(cy))));
  const std::vector<T3fvector> forward = c;
  c = {forward[3], forward[2], forward[1], forward[0]};
  galaxy.SetCorners(c.data());
  clearframebuffer(0);
  EXPECT_EQ(galaxy.Draw(identity, nullptr), 4);
  EXPECT_TRUE(lit(rgb(static_cast<int>(cx), static_cast<int>(cy))));
  // Behind the viewer: dropped at the near plane.
  c = corners(-f, 0.05);
  galaxy.SetCorners(c.data());
  EXPECT_EQ(galaxy.Draw(identity, nullptr), 0);
  // Far above the band: rejected, the on-screen byte 0.
  c = corners(f + u * 5.0, 0.05);
  galaxy.SetCorners(c.data());
  EXPECT_EQ(galaxy.Draw(identity, nullptr), 0);
  EXPECT_EQ(galaxy.polygon.onscreen, 0);
  // Across the band's edge: clipped, drawn.
  c = corners(f + u * 0.62, 0.2);
  galaxy.SetCorners(c.data());
  EXPECT_GT(galaxy.Draw(identity, nullptr), 0);
}

// The Moon's phase as drawn: the lit part of its disc against the illuminated fraction (1 + cos i) / 2 of the
// Sun-Moon geometry (sunmoonpositions, topocentric), within 2 %.
TEST_F(SolidBodies, MoonLitFractionMatchesItsPhase) {
  struct Case {
    int day, hour;
  } cases[] = {{6, 18}, {10, 21}, {4, 17}};  // January 2025 at Milan: first quarter, gibbous, crescent
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    headless::Tscene s;
    s.month = 1;
    s.day = c.day;
    s.hour = c.hour;
    centreon(s, 10, 126.0);
    // The illuminated fraction from the Sun and the Moon seen from the site.
    savebodystate();
    T3dvector moon, sun;
    sunmoonpositions(currentjd, moon, sun, 0);
    restorebodystate();
    const T3dvector tosun = sun - moon, toobserver = -moon;
    const double cosi = (tosun * toobserver) / (length(tosun) * length(toobserver));
    const double fraction = (1 + cosi) / 2;
    // The disc: centre and radius on the screen. Lit pixels are those with any light at all: the smooth
    // terminator fades to black over a few pixels and the night side is drawn black.
    T3dvector d;
    double cx, cy;
    const double radius = discof(10, bodymoon, cx, cy, d);
    ASSERT_GT(radius, 150);
    long count = 0;
    for (int y = 0; y < backbuffer.height; ++y)
      for (int x = 0; x < backbuffer.width; ++x)
        if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < radius * 1.02 && rgb(x, y) != 0) ++count;
    const double drawn = count / (pi * radius * radius);
    EXPECT_NEAR(drawn, fraction, 0.02) << "illuminated fraction " << fraction;
  }
}

// The Sun close up shows the spot groups of the chart's date: 2025-06-01 (near the cycle's maximum) has groups on
// the disc, 2009-01-01 (the minimum) none; the map follows the chart's date from frame to frame.
TEST_F(SolidBodies, SunShowsTheSpotsOfTheDate) {
  const auto darkpixels = [](int day, int month, int year) {
    headless::Tscene s;
    s.year = year;
    s.month = month;
    s.day = day;
    s.hour = 12;
    centreon(s, 0, 110.0);
    T3dvector d;
    double cx, cy;
    const double radius = discof(0, bodysun, cx, cy, d);
    EXPECT_GT(radius, 150);
    long disc = 0, dark = 0;
    for (int y = 0; y < backbuffer.height; ++y)
      for (int x = 0; x < backbuffer.width; ++x)
        if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < radius * 0.95) {
          const std::uint32_t c = rgb(x, y);
          ++disc;
          // The photosphere is a light cream (red 255); umbrae and penumbrae are darker browns.
          dark += ((c >> 16) & 0xFF) < 200;
        }
    EXPECT_GT(disc, 2.5 * radius * radius);
    return dark;
  };
  EXPECT_GT(darkpixels(1, 6, 2025), 50);
  EXPECT_EQ(darkpixels(1, 1, 2009), 0);
  EXPECT_GT(darkpixels(1, 6, 2025), 50);
}

// The Sun's first map made ahead of the first frame (by the start's loading thread, while the window is built) is
// the one the frame would have made: the frame drawn after it is the same, pixel for pixel, as the frame that
// makes the map itself.
TEST_F(SolidBodies, TheSunsFirstMapMadeAheadDrawsTheFrameTheFrameWouldHaveMade) {
  headless::Tscene s;
  s.year = 2025;
  s.month = 6;
  s.day = 1;
  s.hour = 12;
  const auto sunframe = [&s](bool ahead) {
    unloadtexture(sunslot);
    bodytextures.firstsunmapdate = 2460828.25;  // the start's date, 2025-06-01 18:00 UT
    if (ahead) {
      prepareforfirstframe();
      EXPECT_NE(bodytextures.slots[sunslot].pixels, nullptr);
      EXPECT_TRUE(std::isnan(bodytextures.firstsunmapdate));
    }
    centreon(s, 0, 110.0);
    return framepixels();
  };
  const std::vector<std::uint32_t> inframe = sunframe(false);
  const std::vector<std::uint32_t> ahead = sunframe(true);
  EXPECT_GT(std::count_if(inframe.begin(), inframe.end(), [](std::uint32_t c) { return ((c >> 16) & 0xFF) < 200 && lit(c); }), 50)
      << "spots of the first map on the disc";
  EXPECT_TRUE(inframe == ahead);
}

// Io's shadow on Jupiter where the geometry puts it: 2025-01-02 23:14 UTC, a shadow transit seen from Milan.
// Reference offsets from Jupiter's centre (apparent place, arcseconds east and north) computed independently
// with PyEphem 4.1.4 by tests/chart/ioshadow_reference.py:
//   shadow east north 9.966 -5.314; Jupiter's radius 23.433.
TEST_F(SolidBodies, IoShadowFallsWhereTheGeometryPutsIt) {
  headless::Tscene s;
  s.month = 1;
  s.day = 2;
  s.hour = 23;
  s.minute = 14;
  centreon(s, 5, 205.0);
  // Jupiter's disc: the centroid of the lit pixels near the centre of the frame.
  T3dvector jd;
  double jx, jy;
  const double radius = discof(5, bodyjupiter, jx, jy, jd);
  ASSERT_GT(radius, 150);
  // The shadow: black pixels well inside the disc.
  double sx = 0, sy = 0;
  long n = 0;
  for (int y = 0; y < backbuffer.height; ++y)
    for (int x = 0; x < backbuffer.width; ++x)
      if (std::hypot(x + 0.5 - jx, y + 0.5 - jy) < 0.9 * radius && rgb(x, y) == 0) {
        sx += x + 0.5;
        sy += y + 0.5;
        ++n;
      }
  ASSERT_GT(n, 20) << "no shadow on the disc";
  sx /= n;
  sy /= n;
  // East and north on the screen at Jupiter: the pixels of Jupiter's direction moved 10 arcseconds along the
  // true equator of date.
  const T3dvector u = jd * (1.0 / length(jd));
  const T3dvector e = equatormatrix * u;  // true equator of date
  const double ra = std::atan2(e.z, e.x), dec = std::asin(e.y);
  const auto screen = [&](double r, double de, double& x, double& y) {
    const T3dvector v = polar_d(1.0, r, de) * equatormatrix;
    pixelof(v, x, y);
  };
  double x0, y0, xe, ye, xn, yn;
  screen(ra, dec, x0, y0);
  screen(ra + 10 * arcsecond / std::cos(dec), dec, xe, ye);
  screen(ra, dec + 10 * arcsecond, xn, yn);
  const double ex = jx + ((xe - x0) * 9.966 + (xn - x0) * -5.314) / 10;
  const double ey = jy + ((ye - y0) * 9.966 + (yn - y0) * -5.314) / 10;
  const double tolerance = 0.03 * radius;  // 0.7 arcsecond
  EXPECT_NEAR(sx, ex, tolerance);
  EXPECT_NEAR(sy, ey, tolerance);
}

// Saturn's rings show on both sides of the planet: their frame is right-handed, so their faces towards the
// observer keep their winding on the screen (a mirrored frame turned every face away and drew no ring). Near
// opposition (2020-07-20), the ansae of the A ring at 125000 km lie well outside the disc.
TEST_F(SolidBodies, SaturnRingsShowAtBothAnsae) {
  headless::Tscene s;
  s.year = 2020;
  s.month = 7;
  s.day = 20;
  s.hour = 23;
  centreon(s, 6, 215.0);
  const Tbody3d& ring = bodyscene.bodies[ringnodebase];
  ASSERT_EQ(ring.visible, 1);
  const T3dvector& x = ring.axes[0];
  const T3dvector& y = ring.axes[1];
  const T3dvector& z = ring.axes[2];
  EXPECT_NEAR((x % y) * z, 1.0, 1e-9) << "the ring frame is right-handed";
  for (const double side : {-1.0, 1.0}) {
    SCOPED_TRACE(side);
    double px, py;
    pixelof(ring.origin + x * (side * 125.0e6) - skycamera.position, px, py);
    ASSERT_TRUE(px >= 2 && py >= 2 && px < backbuffer.width - 2 && py < backbuffer.height - 2);
    int litpixels = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) litpixels += lit(rgb(static_cast<int>(px) + dx, static_cast<int>(py) + dy));
    EXPECT_GE(litpixels, 7);
  }
}

// Saturn's ring shadow on the globe near opposition (2028-09-26 22:00 UTC, the rings open some 20 degrees, the
// Sun a few degrees from behind the observer as seen from Saturn). The frame's shadow quads, drawn alone on white
// in their drawing order, darken every pixel along the middle of each quad, the quads thinner than a pixel (at
// the ends of the band, towards the limb) included: no gap of untouched pixels along the band. Sampled at pixel
// centres such quads broke into dashes, and so did the sliver of shadow left visible beside the rings. In the
// frame itself the shadow darkens the globe.
TEST_F(SolidBodies, SaturnRingShadowIsABandWithoutGapsNearOpposition) {
  headless::Tscene s;
  s.year = 2028;
  s.month = 9;
  s.day = 26;
  s.hour = 22;
  centreon(s, 6, 200.0);
  const std::vector<int> drawlist = renderframe.drawlist;
  const auto isshadow = [](int k) { return (renderframe.polys[static_cast<std::size_t>(k)].flags & polyshadow) != 0; };
  // The frame's polygons again, with and without the shadow quads.
  clearframebuffer(0);
  drawpolys();
  const std::vector<std::uint32_t> with = framepixels();
  std::erase_if(renderframe.drawlist, isshadow);
  clearframebuffer(0);
  drawpolys();
  const std::vector<std::uint32_t> without = framepixels();
  renderframe.drawlist = drawlist;
  long darker = 0;
  for (std::size_t k = 0; k < with.size(); ++k)
    darker += (with[k] & 0xFF) + ((with[k] >> 8) & 0xFF) < (without[k] & 0xFF) + ((without[k] >> 8) & 0xFF);
  EXPECT_GT(darker, 200) << "pixels the shadow darkens in the frame";
  // The shadow quads alone.
  clearframebuffer(0xFFFFFF);
  newshadowlayer();
  std::vector<const Tframepoly*> quads;
  for (const int k : drawlist) {
    if (!isshadow(k)) continue;
    const Tframepoly& q = renderframe.polys[static_cast<std::size_t>(k)];
    Trasterpoly r;
    r.count = q.n;
    for (int j = 0; j < q.n; ++j) {
      r.vertex[j].x = renderframe.vertices[static_cast<std::size_t>(q.vertex[j])].sx;
      r.vertex[j].y = renderframe.vertices[static_cast<std::size_t>(q.vertex[j])].sy;
    }
    r.flags = q.flags;
    rasterpolygon(r);
    if (q.n == 4) quads.push_back(&q);
  }
  // Along the middle of each quad that faces the screen, from the middle of its side v0 v3 (across the band) to
  // the middle of its side v1 v2, every quarter pixel, leaving out a tenth at either end (where a tapering quad
  // may cross a pixel's corner only).
  long points = 0, gaps = 0, thin = 0;
  for (const Tframepoly* q : quads) {
    double x[4], y[4];
    for (int j = 0; j < 4; ++j) {
      x[j] = renderframe.vertices[static_cast<std::size_t>(q->vertex[j])].sx / 65536.0;
      y[j] = renderframe.vertices[static_cast<std::size_t>(q->vertex[j])].sy / 65536.0;
    }
    double area = 0;
    for (int j = 0; j < 4; ++j) area += x[j] * y[(j + 1) % 4] - x[(j + 1) % 4] * y[j];
    if (!(area < 0)) continue;  // turned away: drawn as nothing
    const double ax = (x[0] + x[3]) / 2, ay = (y[0] + y[3]) / 2, bx = (x[1] + x[2]) / 2, by = (y[1] + y[2]) / 2;
    const double length = std::hypot(bx - ax, by - ay);
    thin += length > 2 && -area / 2 / length < 0.5;
    for (double t = 0.1; t <= 0.9; t += 0.25 / std::max(length, 0.25)) {
      const int px = static_cast<int>(std::floor(ax + (bx - ax) * t));
      const int py = static_cast<int>(std::floor(ay + (by - ay) * t));
      if (px < 0 || py < 0 || px >= backbuffer.width || py >= backbuffer.height) continue;
      ++points;
      gaps += rgb(px, py) == 0xFFFFFF;
    }
  }
  EXPECT_GE(thin, 3) << "quads less than half a pixel across";
  EXPECT_GT(points, 1000);
  EXPECT_EQ(gaps, 0) << "points along the band left untouched, of " << points;
}

// The Milky Way layer paints the galactic plane brighter than the galactic pole.
TEST_F(SolidBodies, MilkyWayFollowsTheGalacticPlane) {
  show_milky_way = 1;
  headless::Tscene s;
  s.width = 640;
  s.height = 360;
  s.month = 8;
  s.day = 1;
  s.hour = 21;
  s.azimuth = 180;
  s.altitude = 20;  // Sagittarius low in the south on a summer evening
  headless::set(s);
  headless::frame();
  // The galactic centre and the north galactic pole, projected.
  const auto brightness = [&](const T3dvector& galactic) {
    const T3dvector dir = galactic * galacticmatrix;
    const T3dvector v = dir * skycamera.view;
    int code = 0;
    clipcode(v.x, v.y, v.z, code);
    if (code != clipinside) return -1;
    const Tpixel p = project(v.x, v.y, v.z);
    const std::uint32_t c = rgb(std::clamp(p.x, 0, 639), std::clamp(p.y, 0, 359));
    return static_cast<int>((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF));
  };
  const int centre = brightness({1, 0, 0});
  ASSERT_GE(centre, 0) << "the galactic centre is in the frame";
  EXPECT_GT(centre, 60);
  const int off = brightness({std::cos(40 * degree), std::sin(40 * degree), 0});  // 40 degrees off the plane
  if (off >= 0) {
    EXPECT_LT(off, centre);
  }
  show_milky_way = 0;
}

// The panorama is lit by the frame's landscape light: the ground below the horizon is bright by day and dark at
// night; reading the picture again (as the panorama command does) rebuilds the same sphere.
TEST_F(SolidBodies, PanoramaTakesTheLandscapeLightOfTheHour) {
  horizon_options = horizon_panorama;
  headless::Tscene s;
  s.width = 320;
  s.height = 180;
  s.month = 8;
  s.day = 1;
  s.azimuth = 180;
  s.altitude = 0;
  const auto ground = [&](int hour) {
    s.hour = hour;
    headless::set(s);
    headless::frame();
    long sum = 0;
    for (int x = 0; x < 320; x += 8) {
      const std::uint32_t c = rgb(x, 170);  // well below the horizon in the middle of the frame
      sum += static_cast<long>((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF));
    }
    return sum / 40;
  };
  const long day = ground(11);    // 13:00 in Milan: the Sun some 60 degrees high
  const long night = ground(23);  // the Sun 25 degrees below the horizon
  EXPECT_GT(day, 60);
  EXPECT_LT(night, day / 2);
  const int shape = bodyscene.bodies[panoramanode].shape[0];
  const std::size_t polys = residentshape(shape).polys.size();
  reloadhorizonpanorama();
  EXPECT_EQ(residentshape(shape).polys.size(), polys);
  EXPECT_GT(texturebytes(horizonslot), 0u);
  EXPECT_EQ(ground(11), day);
  horizon_options = 2;
}

}  // namespace

namespace {

// A damaged shape list ended the start (and its message showed the file's raw bytes as a shape name): the chart
// now starts without the 3-D bodies, says so once in words, and draws its frames.
constexpr char kbinarylist[] = "\x01\x02\xFF\xFE\x7F garbage\x00\x1B[31m, 5, more\x80\x81,-1\n";

TEST(SolidBodiesDamagedList, TheChartStartsWithoutTheBodiesAndSaysSoOnce) {
  if (!bodydata()) GTEST_SKIP() << "no body data in " << QUILMAR_BIN_DIR << "/dati";
  const std::string user =
      (std::filesystem::temp_directory_path() / ("quilmar-damagedshapes-" + std::to_string(::getpid()))).string();
  struct Tcase {
    const char* name;
    std::string list;
  } cases[] = {
      {"binary bytes", std::string(kbinarylist, sizeof kbinarylist - 1)},
      {"too few bodies", "dati\\sun0.shp,-1\ndati\\mer0.shp,-1\n"},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(user);
    const std::filesystem::path list = std::filesystem::path(user) / "data" / "quilmar" / "dati" / "shapes.dat";
    std::filesystem::create_directories(list.parent_path());
    std::ofstream(list, std::ios::binary) << c.list;
    std::vector<std::string> notices;
    platform::resetfilenotices();
    platform::setmessagehandler([&](const std::string& text, const std::string&) { notices.push_back(text); });
    const Tloadresult result = headless::start(headless::buildprogramfolder(), user);
    EXPECT_EQ(result.exitcode, 0) << result.message;
    EXPECT_FALSE(solidbodies.loaded);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind("Il file dati/shapes.dat \xE8 danneggiato (", 0), 0u) << notices[0];
    // Only characters a notice can show.
    for (const char ch : notices[0]) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << notices[0];
    headless::Tscene scene;
    scene.width = 320;
    scene.height = 200;
    headless::set(scene);
    headless::frame();
    platform::setmessagehandler({});
  }
  platform::resetfilenotices();
  std::filesystem::remove_all(user);
}

}  // namespace
