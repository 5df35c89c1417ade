// Frames of the chart started the way the program and chartrender start it, for the layers that draw the
// minor bodies, the enlarged bodies, the Sun's flare and the horizon panorama: what they draw here is what the
// user sees, with nothing filled in by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include <vector>

#include "chart/frame/painter.h"
#include "chart/layers/objectsnear.h"
#include "chart/layers/skylight.h"
#include "chart/layers/solarsystem.h"
#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/layers/stars.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "chart/view/screencoords.h"
#include "core/base/vecmath.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/minorbodies.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"
#include "raster/labels.h"
#include "tests/chart/chartdatatest.h"
#include "tests/chart/headless/headless.h"
#include "tests/isselements.h"

namespace {

class LayerFrame : public charttest::ChartDataTest {
 protected:
  void SetUp() override {
    ChartDataTest::SetUp();
    saved = displaywords;
    shows = {show_asteroids, show_comets, animating};
    headless::showstars(false);
  }
  void TearDown() override {
    displaywords = saved;
    show_asteroids = shows[0], show_comets = shows[1], animating = shows[2];
    recompute_requested = 1;
  }
  Tdisplaywords saved;
  std::array<int, 3> shows{};
};

// The record of the comet named `name`, shown, or null.
Tminorbody* showcomet(const char* name) {
  loadminorbodytables();
  for (Tminorbody& b : cometlist.records)
    if (std::strcmp(b.name, name) == 0) {
      b.shown = 1;
      return &b;
    }
  return nullptr;
}

// Turns the view to a scene position as the last frame placed it.
void lookat(const T3dvector& position) {
  T3dvector d = position - skycamera.position;
  setviewdirectiond(d * (1.0 / length(d)));
  keepviewupright();
  storeviewinframe();
  view_dirty = 1;
}

// Hale-Bopp from Milan on 1997 April 1 at 19:30 UTC, centred, drawn as a picture: the textured coma lies on
// the head and the tail leaves it (away from the Sun) for dozens of pixels; without the picture only the head's
// point is drawn.
TEST_F(LayerFrame, ACometShowsItsComaAndTail) {
  Tminorbody* comet = showcomet("C/1995 O1 (Hale-Bopp)");
  ASSERT_NE(comet, nullptr);
  show_comets = 1;
  minor_body_flags = 1;
  headless::Tscene s;
  s.width = 640, s.height = 400;
  s.year = 1997, s.month = 4, s.day = 1, s.hour = 19, s.minute = 30;
  s.zoomstep = 40;
  headless::set(s);
  headless::frame();
  lookat(comet->position);
  headless::frame();
  const auto picture = headless::pixels();
  minor_body_flags = 0;
  headless::frame();
  const auto point = headless::pixels();
  // The picture's own pixels: lit where the frame without it is not.
  int nearhead = 0, far = 0;
  double farthest = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * 640 + x) * 4;
      const int lit = std::max({picture[i], picture[i + 1], picture[i + 2]});
      const int was = std::max({point[i], point[i + 1], point[i + 2]});
      if (lit < 24 || lit <= was + 8) continue;
      const double d = std::hypot(x - 320.0, y - 200.0);
      nearhead += d <= 12;
      far += d > 30;
      farthest = std::max(farthest, d);
    }
  EXPECT_GT(nearhead, 20) << "the coma and the root of the tail on the head";
  EXPECT_GT(far, 100) << "the tail beyond the coma";
  EXPECT_GT(farthest, 60.0);
  EXPECT_LT(farthest, 250.0);
}

// Pixels that differ between two frames of the same size.
int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
    n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return n;
}

// The frame of the scene with the Sun's flare on, and the same frame with it off.
std::pair<std::vector<unsigned char>, std::vector<unsigned char>> flareframes(const headless::Tscene& s) {
  headless::set(s);
  show_sun_flare = 1;
  headless::frame();
  headless::frame();
  const auto with = headless::pixels();
  show_sun_flare = 0;
  headless::frame();
  return {with, headless::pixels()};
}

// The Sun over Milan on 2026 December 15, looked at low in the south-west with the landscape picture: at 14:40
// UTC it stands some 8 degrees up over the hills and its flare is drawn; at 15:50 it is behind the landscape
// and the picture hides the flare.
TEST_F(LayerFrame, TheLandscapeHidesTheSunsFlare) {
  horizon_options |= horizon_panorama;
  headless::Tscene s;
  s.width = 480, s.height = 320;
  s.year = 2026, s.month = 12, s.day = 15, s.hour = 14, s.minute = 40;
  s.latitude = 45.5, s.longitude = 9.2;
  s.azimuth = 228, s.altitude = 4, s.zoomstep = 40;
  const auto [above, abovebare] = flareframes(s);
  EXPECT_GT(sunmoonview.sunaltitude, 0.1f);
  EXPECT_GT(differing(above, abovebare), 2000) << "the flare of the Sun above the landscape";
  s.hour = 15, s.minute = 50, s.azimuth = 238, s.altitude = 2;
  const auto [behind, behindbare] = flareframes(s);
  EXPECT_LT(sunmoonview.sunaltitude, -0.02f);
  EXPECT_LT(differing(behind, behindbare), 20) << "no flare through the landscape";
}

// The street lights of the light-pollution window: with the atmosphere's effects on, the night sky over Milan takes
// their glow and its faint stars go; with the effects off the chart stays as it was.
TEST_F(LayerFrame, StreetLightsShowWithTheAtmospheresEffectsOnly) {
  headless::showstars(true);
  headless::Tscene s;
  s.width = 400, s.height = 300;
  const auto frame = [&s](int effects, int sodium) {
    s.twilight = effects;
    headless::set(s);
    lightpollution_sodium = sodium;
    headless::frame();
    const std::vector<unsigned char> pixels = headless::pixels();
    // The sky's own brightness: the median pixel's, away from the stars, the lines and the names.
    std::vector<int> brightness;
    for (std::size_t i = 0; i + 3 <= pixels.size(); i += 4) brightness.push_back(pixels[i] + pixels[i + 1] + pixels[i + 2]);
    std::nth_element(brightness.begin(), brightness.begin() + brightness.size() / 2, brightness.end());
    return std::tuple{pixels, brightness.empty() ? 0 : brightness[brightness.size() / 2], starsdrawn};
  };
  const auto [plain, plainsky, plainstars] = frame(0, 0);
  const auto [plainlit, plainlitsky, plainlitstars] = frame(0, 70);
  EXPECT_TRUE(plain == plainlit) << plainsky << " " << plainlitsky;
  EXPECT_EQ(plainstars, plainlitstars);
  const auto [dark, darksky, darkstars] = frame(1, 0);
  const auto [lit, litsky, litstars] = frame(1, 70);
  EXPECT_GT(litsky, darksky + 60) << "the glow";
  EXPECT_FALSE(dark == lit);
  EXPECT_LT(litstars, darkstars * 7 / 10) << darkstars << " stars without the lights";
}

// Looking down from Milan with the landscape picture: below the picture's foot (some 35 degrees under the
// horizon) the ground goes on in the colours of the foot instead of a black cap.
TEST_F(LayerFrame, TheLandscapeCoversTheGroundDownToTheNadir) {
  horizon_options |= horizon_panorama;
  headless::Tscene s;
  s.width = 480, s.height = 320;
  s.year = 2026, s.month = 12, s.day = 15, s.hour = 12, s.minute = 0;
  s.azimuth = 180, s.altitude = -60, s.zoomstep = 12;
  headless::set(s);
  headless::frame();
  headless::frame();
  const auto p = headless::pixels();
  const auto bright = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 480 + x) * 4;
    return std::max({p[i], p[i + 1], p[i + 2]});
  };
  int black = 0;  // within 130 pixels of the centre: from about 25 degrees below the horizon to the nadir
  for (int y = 0; y < 320; y += 4)
    for (int x = 0; x < 480; x += 4) black += std::hypot(x - 240, y - 160) < 130 && bright(x, y) < 8;
  EXPECT_EQ(black, 0) << "black pixels on the ground below the landscape picture";
}

// Low, wide views with the landscape picture in daylight, in each projection: the ground reaches every corner of
// the frame below the horizon. Where a clipped polygon lost its corner point, a wedge of the sky showed there.
TEST_F(LayerFrame, TheLandscapeReachesTheCornersOfTheFrame) {
  struct Tcase {
    int projection, azimuth, zoomstep, altitude;
  };
  const Tcase cases[] = {{0, 0, 0, 5},  {0, 300, 12, 5}, {0, 300, 6, 10}, {0, 90, 20, 10}, {1, 300, 6, 0},
                         {1, 0, 6, 5},  {1, 90, 0, 5},   {3, 200, 6, 0},  {3, 0, 12, 5},  {3, 300, 0, 0}};
  constexpr int w = 640, h = 400, box = 48;
  for (const Tcase& c : cases) {
    SCOPED_TRACE("projection " + std::to_string(c.projection) + ", azimuth " + std::to_string(c.azimuth) + ", zoom " +
                 std::to_string(c.zoomstep) + ", altitude " + std::to_string(c.altitude));
    headless::Tscene s;
    s.width = w, s.height = h;
    s.year = 2025, s.month = 1, s.day = 15, s.hour = 11, s.minute = 0;
    s.projection = c.projection, s.azimuth = c.azimuth, s.zoomstep = c.zoomstep, s.altitude = c.altitude;
    s.twilight = 1;
    const auto frameof = [&](bool landscape) {
      if (landscape) horizon_options |= horizon_panorama;
      else horizon_options &= ~horizon_panorama;
      headless::set(s);
      headless::frame();
      headless::frame();
      return headless::pixels();
    };
    const auto sky = frameof(false), ground = frameof(true);
    horizon_options &= ~horizon_panorama;
    // Pixels of the two lower corner boxes that the landscape left as the sky behind it.
    int uncovered = 0;
    for (int y = h - box; y < h; ++y)
      for (int x : {0, w - box})
        for (int k = x; k < x + box; ++k) {
          const std::size_t i = (static_cast<std::size_t>(y) * w + k) * 4;
          uncovered += sky[i] == ground[i] && sky[i + 1] == ground[i + 1] && sky[i + 2] == ground[i + 2];
        }
    EXPECT_LT(uncovered, 8) << "sky pixels in the lower corners below the horizon";
  }
}

// Lit pixels (any channel at least `level`).
int litpixels(const std::vector<unsigned char>& p, int level) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < p.size(); i += 4) n += std::max({p[i], p[i + 1], p[i + 2]}) >= level;
  return n;
}

// Every asteroid of the database in a wide field along the ecliptic, during an animation: with twinkling on
// their points flicker (the frame differs from the one without) by at most some 0.4 magnitudes, so the field
// looks much as it does without twinkling instead of filling with bright points.
TEST_F(LayerFrame, AsteroidsTwinkleDuringAnAnimation) {
  loadminorbodytables();
  for (Tminorbody& b : asteroidlist.records) b.shown = 1;
  show_asteroids = 1;
  headless::Tscene s;
  s.width = 640, s.height = 400;
  s.azimuth = 180, s.altitude = 55, s.zoomstep = 12;
  const auto framewith = [&](int twinkle) {
    headless::set(s);
    star_twinkling = twinkle;
    animating = 1;
    headless::frame();
    return headless::pixels();
  };
  const auto steady = framewith(0);
  const auto twinkling = framewith(1);
  for (Tminorbody& b : asteroidlist.records) b.shown = 0;
  const int lit = litpixels(steady, 40);
  ASSERT_GT(lit, 200) << "the asteroids of the field";
  EXPECT_GT(differing(steady, twinkling), 20) << "the points twinkle";
  EXPECT_LT(litpixels(twinkling, 40), lit * 3 / 2) << "twinkling moves a magnitude by tenths, not by magnitudes";
  EXPECT_GT(litpixels(twinkling, 40), lit * 2 / 3);
}

// Jupiter enlarged on a wide field (2025 January 15 from Milan), its name in magenta: the disc is drawn large
// and the name is placed below the enlarged disc, not over it.
TEST_F(LayerFrame, AnEnlargedPlanetHasItsNameBelowItsDisc) {
  headless::Tscene s;
  s.width = 640, s.height = 400;
  s.target = bodyjupiter;
  s.zoomstep = 12;
  show_planet_names = 1;
  const Tcolourentry names = screencolours[5];  // "Nomi pianeti"
  screencolours[5].red = 0xFF, screencolours[5].green = 0, screencolours[5].blue = 0xFF;
  // The top of the name's ink below the centre, and how far the disc reaches down from the centre.
  const auto frame = [&](int enlarged, int& nametop, int& discbottom) {
    enlarged_bodies = enlarged;
    headless::set(s);
    headless::frame();
    headless::frame();
    const auto p = headless::pixels();
    const auto at = [&](int x, int y) { return &p[(static_cast<std::size_t>(y) * 640 + x) * 4]; };
    const auto magenta = [&](int x, int y) {
      const unsigned char* q = at(x, y);
      return q[2] > 120 && q[0] > 120 && q[1] < 90;
    };
    nametop = 400;
    for (int y = 200; y < 300 && nametop == 400; ++y)
      for (int x = 240; x < 400; ++x)
        if (magenta(x, y)) {
          nametop = y;
          break;
        }
    discbottom = 200;
    while (discbottom < 399 && !magenta(320, discbottom + 1) &&
           std::max({at(320, discbottom + 1)[0], at(320, discbottom + 1)[1], at(320, discbottom + 1)[2]}) >= 30)
      ++discbottom;
  };
  int plainname = 0, plaindisc = 0, name = 0, disc = 0;
  frame(0, plainname, plaindisc);
  frame(1, name, disc);
  screencolours[5] = names;
  EXPECT_GT(disc, plaindisc) << "the enlarged disc reaches beyond the point's glow";
  EXPECT_LT(name, 400) << "the name is drawn";
  EXPECT_GE(name, disc) << "the name below the disc, not over it";
}
// Surface-feature names at a 1 degree field on the Moon (names and their crosses drawn in magenta): the magenta
// pixels of the frame, split by the side of the line through the disc's centre across the Sun's direction on the
// screen: those more than `deep` of the disc's radius on the night side, and those on the day side.
struct Tnamesides {
  int night = 0, day = 0;
};
Tnamesides surfacenames(const headless::Tscene& scene, double deep) {
  show_surface_names = 1;
  show_horizon = 0;
  const Tcolourentry names = screencolours[5];  // "Nomi pianeti"
  screencolours[5].red = 0xFF, screencolours[5].green = 0, screencolours[5].blue = 0xFF;
  headless::set(scene);
  headless::frame();
  headless::frame();
  screencolours[5] = names;
  const T3dvector moon = *bodytable[bodymoon].position;
  const T3dvector relative = moon - skycamera.position;
  double cx = 0, cy = 0, sx = 0, sy = 0, ex = 0, ey = 0;
  vectortoscreend(relative, cx, cy, identitymatrix);
  vectortoscreend(relative + (-moon) * (1e6 / length(moon)), sx, sy, identitymatrix);  // 1000 km towards the Sun
  // The disc's radius on the screen: a point of the limb across the line of sight.
  const T3dvector across = relative % T3dvector(0, 1, 0);
  vectortoscreend(relative + across * (bodytable[bodymoon].radius[0] / length(across)), ex, ey, identitymatrix);
  const double radius = std::hypot(ex - cx, ey - cy);
  const double ux = (sx - cx) / std::hypot(sx - cx, sy - cy), uy = (sy - cy) / std::hypot(sx - cx, sy - cy);
  const auto p = headless::pixels();
  Tnamesides sides;
  for (int y = 0; y < scene.height; ++y)
    for (int x = 0; x < scene.width; ++x) {
      const unsigned char* q = &p[(static_cast<std::size_t>(y) * scene.width + x) * 4];
      if (!(q[2] > 120 && q[0] > 120 && q[1] < 90)) continue;
      const double along = ((x - cx) * ux + (y - cy) * uy) / radius;
      if (along < -deep) ++sides.night;
      if (along > 0) ++sides.day;
    }
  return sides;
}

// A Moon a day past first quarter (2025 January 7, 21:00 UTC, from Milan): names on its lit half only, none deep
// in its night.
TEST_F(LayerFrame, SurfaceFeaturesAreNamedOnlyInDaylight) {
  headless::Tscene s;
  s.width = 640, s.height = 400;
  s.year = 2025, s.month = 1, s.day = 7, s.hour = 21;
  s.target = bodymoon;
  s.zoomstep = 132;
  const Tnamesides sides = surfacenames(s, 0.5);
  EXPECT_GT(sides.day, 200) << "the lit half is named";
  EXPECT_EQ(sides.night, 0) << "names in the Moon's night";
}

// The new Moon across the Sun (the total eclipse of 2026 August 12 from Aragon, 18:29 UTC): no lit part to see,
// no names on the black disc.
TEST_F(LayerFrame, AnEclipsingMoonHasNoSurfaceNames) {
  headless::Tscene s;
  s.width = 640, s.height = 400;
  s.year = 2026, s.month = 8, s.day = 12, s.hour = 18, s.minute = 29;
  s.latitude = 41.65, s.longitude = -0.88, s.elevation = 300;
  s.target = bodymoon;
  s.zoomstep = 132;
  const Tnamesides sides = surfacenames(s, 0.0);
  EXPECT_EQ(sides.night + sides.day, 0) << "names on the eclipsing Moon";
}

// The total lunar eclipse of 2025 September 7 from Rome (umbra 16:27 - 19:57 UTC, totality 17:31 - 18:53): the Moon
// in the Earth's shadow is as faint as the light it gets. Its magnitude in the status bar, the brightest pixel of
// its point image on a chart of the whole sky, and the names on its disc, at mid-totality and after the eclipse.
struct Teclipsedmoon {
  double magnitude = 99;  // the status bar's "Mv" at the Moon's centre
  long light = 0;         // the brightest channel of each pixel, summed within 20 pixels of the Moon on the whole sky
  int names = 0;          // magenta pixels of surface names at a 1 degree field
};
Teclipsedmoon eclipsedmoon(int hour, int minute) {
  headless::Tscene s;
  s.width = 640, s.height = 400;
  s.latitude = 41.9, s.longitude = 12.5, s.elevation = 20;
  s.year = 2025, s.month = 9, s.day = 7, s.hour = hour, s.minute = minute;
  s.target = bodymoon;
  s.zoomstep = 0;
  show_horizon = 0;
  show_planet_names = 0;
  show_centre_cross = 0;
  equatorial_lines = 0, show_ecliptic = 0;
  Teclipsedmoon e;
  headless::set(s);
  headless::frame();
  headless::frame();
  double cx = 0, cy = 0;
  vectortoscreend(*bodytable[bodymoon].position - skycamera.position, cx, cy, identitymatrix);
  const auto p = headless::pixels();
  for (int y = static_cast<int>(cy) - 20; y <= static_cast<int>(cy) + 20; ++y)
    for (int x = static_cast<int>(cx) - 20; x <= static_cast<int>(cx) + 20; ++x)
      if (x >= 0 && y >= 0 && x < 640 && y < 400) {
        const unsigned char* q = &p[(static_cast<std::size_t>(y) * 640 + x) * 4];
        e.light += std::max({q[0], q[1], q[2]});
      }
  mouseposition = {static_cast<int>(std::lround(cx)), static_cast<int>(std::lround(cy))};
  std::vector<Tobjecthit> hits;
  objectsnear(hits, 16, 1);
  for (const Tobjecthit& h : hits)
    if (h.text.rfind("Luna", 0) == 0 && h.text.find(" Mv ") != std::string::npos)
      e.magnitude = std::strtod(h.text.c_str() + h.text.find(" Mv ") + 4, nullptr);
  s.zoomstep = 132;
  const Tnamesides sides = surfacenames(s, 0.0);
  e.names = sides.day + sides.night;
  show_surface_names = 0;
  return e;
}

TEST_F(LayerFrame, TheMoonInTheEarthsShadowIsAsFaintAsTheLightItGets) {
  const Teclipsedmoon total = eclipsedmoon(18, 30), after = eclipsedmoon(21, 30);
  // Totally eclipsed Moons are measured from about -3.5 to +2 (Danjon's scale from L = 4 to L = 0).
  EXPECT_GE(total.magnitude, -3.5);
  EXPECT_LE(total.magnitude, 2.0);
  EXPECT_LT(after.magnitude, -12.0) << "a full Moon out of the shadow";
  EXPECT_LT(total.light * 5, after.light) << "the eclipsed Moon's point image is not a bright one";
  EXPECT_EQ(total.names, 0) << "names on the dark Moon";
  EXPECT_GT(after.names, 200) << "the full Moon is named";
}

// The ISS from its elements of 2018 January 20 (NORAD two-line elements), the view centred on where they put it:
// a day after the epoch the cross is drawn there; seven years later the elements give no valid place and nothing
// is drawn.
TEST_F(LayerFrame, ASatelliteWithOutdatedElementsIsNotDrawn) {
  ASSERT_NO_FATAL_FAILURE(loadisselements());
  ASSERT_EQ(satellitecount, 1);
  const std::int32_t shown = show_satellites;
  show_satellites = 1;
  show_horizon = 0;  // the satellite may stand below the horizon: the ground would cover it
  const Tcolourentry crosses = screencolours[colour_satellites], names = screencolours[colour_satellitenames];
  for (Tcolourentry* c : {&screencolours[colour_satellites], &screencolours[colour_satellitenames]})
    c->red = 0xFF, c->green = 0, c->blue = 0xFF;
  const auto centremagenta = [](int year, int month, int day) {
    headless::Tscene s;
    s.width = 640, s.height = 400;
    s.year = year, s.month = month, s.day = day;
    s.zoomstep = 60;
    headless::set(s);
    headless::frame();
    lookat(satellitelist[0].position);
    headless::frame();
    const auto p = headless::pixels();
    int n = 0;
    for (int y = 190; y < 210; ++y)
      for (int x = 310; x < 330; ++x) {
        const unsigned char* q = &p[(static_cast<std::size_t>(y) * 640 + x) * 4];
        n += q[2] > 120 && q[0] > 120 && q[1] < 90;
      }
    return n;
  };
  const int fresh = centremagenta(2018, 1, 21), old = centremagenta(2025, 1, 15);
  screencolours[colour_satellites] = crosses, screencolours[colour_satellitenames] = names;
  loadsatellites("dati\\satellit.txt");
  show_satellites = shown;
  EXPECT_GE(fresh, 9) << "the cross of valid elements";
  EXPECT_EQ(old, 0) << "a cross from elements seven years old";
}

// Two partial eclipses of the Sun, each printed centred on the Sun (into a canvas that records the page, at the
// size of an A4 page's chart in tenths of a millimetre) at the given zoom step, with the bodies' names.
struct Tprintedeclipse {
  const char* where;
  double latitude, longitude;
  int year, month, day, hour, minute;
};
constexpr Tprintedeclipse printedeclipses[] = {
    {"Dallas", 32.78, -96.80, 2024, 4, 8, 18, 20},
    {"Rome", 41.9, 12.5, 2026, 8, 12, 18, 10},
};

void printeclipse(const Tprintedeclipse& c, int zoomstep, RecordingCanvas& page) {
  headless::Tscene s;
  s.width = 2670, s.height = 2100;
  s.latitude = c.latitude, s.longitude = c.longitude;
  s.year = c.year, s.month = c.month, s.day = c.day, s.hour = c.hour, s.minute = c.minute;
  s.target = bodysun;
  s.zoomstep = zoomstep;
  show_horizon = 0;
  show_planet_names = 1;
  headless::set(s);
  headless::frame();
  headless::frame();
  ASSERT_GT(eclipsefraction, 0.2f) << "the Moon is on the Sun";
  printmode = 1;
  paintsky(&page);
  printmode = 0;
}

// A partial eclipse of the Sun printed (into a canvas that records the page, at the size of an A4 page's chart in
// tenths of a millimetre), centred on the Sun at a 2 degree field: the Sun's disc is as white as the paper, so
// its outline is drawn round it, and its name is printed. Both were missing: only the Moon's grey disc showed.
TEST_F(LayerFrame, APartlyEclipsedSunPrintsWithItsOutlineAndName) {
  for (const Tprintedeclipse& c : printedeclipses) {
    SCOPED_TRACE(c.where);
    RecordingCanvas page;
    ASSERT_NO_FATAL_FAILURE(printeclipse(c, 132, page));
    // The Sun's centre and radius on the page.
    const T3dvector sun = -skycamera.position;
    double cx = 0, cy = 0, ex = 0, ey = 0;
    vectortoscreend(sun, cx, cy, identitymatrix);
    const T3dvector across = sun % T3dvector(0, 1, 0);
    vectortoscreend(sun + across * (bodytable[bodysun].radius[0] / length(across)), ex, ey, identitymatrix);
    const double radius = std::hypot(ex - cx, ey - cy);
    ASSERT_GT(radius, 50.0);
    // Lines whose both ends lie on the Sun's limb, and in how many of 36 directions from its centre they lie.
    std::array<bool, 36> around{};
    for (const RecordingCanvas::Tcall& l : page.named("line")) {
      const double a = std::hypot(l.values[0] - cx, l.values[1] - cy), b = std::hypot(l.values[2] - cx, l.values[3] - cy);
      if (std::fabs(a - radius) > 0.03 * radius || std::fabs(b - radius) > 0.03 * radius) continue;
      const double angle = std::atan2(l.values[1] - cy, l.values[0] - cx);
      around[static_cast<std::size_t>(std::floor((angle + 3.141592653589793) / (2 * 3.141592653589793) * 36)) % 36] = true;
    }
    EXPECT_EQ(std::count(around.begin(), around.end(), true), 36) << "the Sun's outline all round";
    const auto texts = page.named("text");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const RecordingCanvas::Tcall& t) { return t.text == "Sole"; }))
        << "the Sun's name";
  }
}

// The same eclipses printed at the default field (about 116 degrees across an A4 page's chart): the Sun and the
// Moon, a few tenths of a millimetre across, print as two rims (lines round each centre, no disc of ink on
// either) with both names. The Sun printed as a black blot of ink, and at Rome the Moon's name was missing.
TEST_F(LayerFrame, APartialEclipsePrintsBothRimsAndNamesAtTheDefaultField) {
  for (const Tprintedeclipse& c : printedeclipses) {
    SCOPED_TRACE(c.where);
    RecordingCanvas page;
    ASSERT_NO_FATAL_FAILURE(printeclipse(c, firstviewzoomstep, page));
    for (const int body : {bodysun, bodymoon}) {
      SCOPED_TRACE(bodytable[body].name);
      const T3dvector at = *bodytable[body].position - skycamera.position;
      double cx = 0, cy = 0, ex = 0, ey = 0;
      vectortoscreend(at, cx, cy, identitymatrix);
      const T3dvector across = at % T3dvector(0, 1, 0);
      vectortoscreend(at + across * (bodytable[body].radius[0] / length(across)), ex, ey, identitymatrix);
      const double radius = std::hypot(ex - cx, ey - cy);
      ASSERT_GT(radius, 3.0);
      ASSERT_LT(radius, 8.0) << "a disc below the size of the 3-D bodies on paper";
      int rim = 0;
      for (const RecordingCanvas::Tcall& l : page.named("line")) {
        const double a = std::hypot(l.values[0] - cx, l.values[1] - cy), b = std::hypot(l.values[2] - cx, l.values[3] - cy);
        rim += std::fabs(a - radius) < 0.25 * radius && std::fabs(b - radius) < 0.25 * radius;
      }
      EXPECT_GE(rim, 20) << "the rim's lines";
      for (const RecordingCanvas::Tcall& e : page.named("filledellipse"))
        EXPECT_GT(std::hypot(e.values[0] - cx, e.values[1] - cy), radius + e.values[2]) << "a disc of ink on it";
      const auto texts = page.named("text");
      EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                              [&](const RecordingCanvas::Tcall& t) { return t.text == bodytable[body].name; }))
          << "the name";
    }
  }
}

// The equatorial, alt-azimuth and ecliptic grids printed together (the default view from Milan, the grids'
// print colours all black): each grid's lines come in a pattern of their own, as each has its own colour on the
// screen, and each scale text stands on the paper's colour, so a star's disc printed before it does not swallow
// it. The three grids printed in the same solid line and their texts on the stars' ink.
TEST_F(LayerFrame, PrintedGridsHaveALinePatternEachAndTheirTextsStandOnThePaper) {
  headless::showstars(true);
  headless::Tscene s;
  s.width = 3900, s.height = 2970;  // an A3 page's chart in tenths of a millimetre
  headless::set(s);
  equatorial_lines = 1;
  show_altaz_grid = 1;
  show_ecliptic_grid = 1;
  headless::frame();
  RecordingCanvas page;
  printmode = 1;
  paintsky(&page);
  printmode = 0;
  std::array<int, 4> lines{};  // lines of each pattern in the grids' layer
  int texts = 0, onpaper = 0;
  bool ingrids = false;
  for (std::size_t k = 0; k < page.calls.size(); ++k) {
    const RecordingCanvas::Tcall& c = page.calls[k];
    if (c.what == "beginlayer") ingrids = c.text == "grids";
    if (!ingrids) continue;
    if (c.what == "line") ++lines[static_cast<std::size_t>(std::clamp(c.pattern, 0, 3))];
    if (c.what != "text") continue;
    ++texts;
    // The box filled just before the text, in the paper's colour, holding the text's anchor.
    const RecordingCanvas::Tcall& b = page.calls[k - 1];
    onpaper += b.what == "fillrect" && b.colour == printcolours[colour_background].rgb() && b.values[0] <= c.values[0] + 1 &&
               c.values[0] <= b.values[2] + 1 && b.values[1] <= c.values[1] + 1 && c.values[1] <= b.values[3] + 1;
  }
  EXPECT_GT(lines[canvaslinesolid], 50) << "the equatorial grid";
  EXPECT_GT(lines[canvaslinedashed], 50) << "the ecliptic grid";
  EXPECT_GT(lines[canvaslinedashdotted], 50) << "the alt-azimuth grid";
  EXPECT_GT(texts, 10);
  EXPECT_EQ(onpaper, texts) << "scale texts on the paper's colour";
}

// The texts of the labels queued up to the end of the planets stage in the last frame.
std::vector<std::string> planetlabels;
void recordplanetlabels(int stage) {
  if (stage != stage_planets) return;
  planetlabels.clear();
  for (int k = 0; k < labelqueue.count; ++k) planetlabels.push_back(labelqueue.entries[static_cast<std::size_t>(k)].text);
}

// Saturn's occultation of 2025 January 4 from Milan, 17:30 UTC, at a field of a degree: Iapetus stands behind the
// dark Moon (9.9' from its centre by PyEphem, inside its 16.2' radius), so it has no name; Saturn, just past the
// limb, and Titan keep theirs. The name of Iapetus was written on the Moon.
TEST_F(LayerFrame, ABodyBehindTheMoonHasNoName) {
  headless::Tscene s;
  s.width = 640, s.height = 400;
  s.year = 2025, s.month = 1, s.day = 4, s.hour = 17, s.minute = 30;
  s.target = bodysaturn;
  s.zoomstep = 130;
  show_planet_names = 1;
  show_surface_names = 0;
  headless::set(s);
  stageprobe = recordplanetlabels;
  headless::frame();
  stageprobe = nullptr;
  const auto named = [](const char* name) {
    return std::find(planetlabels.begin(), planetlabels.end(), name) != planetlabels.end();
  };
  EXPECT_FALSE(named("Giapeto")) << "Iapetus behind the Moon";
  EXPECT_TRUE(named("Saturno"));
  EXPECT_TRUE(named("Titano"));
}

// The labels the satellites layer queued in the last frame, as the labels stage placed them (with their texts).
std::vector<Tlabel> satellitenames;
void recordsatellitenames(int stage) {
  static int before = 0;
  static std::vector<Tlabel> queued;
  if (stage == stage_planets) before = labelqueue.count;
  if (stage == stage_satellites)
    queued.assign(labelqueue.entries.begin() + before, labelqueue.entries.begin() + labelqueue.count);
  if (stage == stage_labels) {
    satellitenames.clear();
    for (std::size_t i = 0; i < queued.size(); ++i) {
      satellitenames.push_back(labelqueue.entries[static_cast<std::size_t>(before) + i]);
      satellitenames.back().text = queued[i].text;
    }
  }
}

// The ISS centred on the chart (its elements of 2018 January 20, a day later): its name, drawn in magenta, keeps
// off the four arms of the centre cross, drawn in its own colour over the names; it was drawn in place under the
// satellite's cross, on the lower arm.
TEST_F(LayerFrame, ASatellitesNameKeepsOffTheCentreCross) {
  ASSERT_NO_FATAL_FAILURE(loadisselements());
  const std::int32_t shown = show_satellites, cross = show_centre_cross;
  show_satellites = 1;
  show_centre_cross = 1;
  show_horizon = 0;
  const Tcolourentry names = screencolours[colour_satellitenames];
  screencolours[colour_satellitenames].red = 0xFF, screencolours[colour_satellitenames].green = 0,
  screencolours[colour_satellitenames].blue = 0xFF;
  headless::Tscene s;
  s.width = 640, s.height = 400;
  s.year = 2018, s.month = 1, s.day = 21;
  s.zoomstep = 60;
  headless::set(s);
  headless::frame();
  lookat(satellitelist[0].position);
  stageprobe = recordsatellitenames;
  headless::frame();
  stageprobe = nullptr;
  screencolours[colour_satellitenames] = names;
  loadsatellites("dati\\satellit.txt");
  show_satellites = shown;
  show_centre_cross = cross;
  ASSERT_EQ(satellitenames.size(), 1u) << "the name goes to the label placement";
  const Tlabel& l = satellitenames[0];
  EXPECT_EQ(l.text, "ISS (ZARYA)");
  EXPECT_TRUE(l.shown);
  // The arms, one pixel wide, from 5 to 20 pixels from the centre (the cross is drawn over the names).
  const float cx = static_cast<float>(chartview.cx), cy = static_cast<float>(chartview.cy);
  const float arms[4][4] = {{cx - 20, cy, cx - 4, cy + 1}, {cx + 5, cy, cx + 21, cy + 1},
                            {cx, cy - 20, cx + 1, cy - 4}, {cx, cy + 5, cx + 1, cy + 21}};
  for (const auto& b : arms)
    EXPECT_FALSE(l.x < b[2] && b[0] < l.x + l.width && l.y < b[3] && b[1] < l.y + l.height)
        << "the name at (" << l.x << ", " << l.y << ") on the arm at (" << b[0] << ", " << b[1] << ")";
}

// The same comet printed (into a canvas that records the page): its picture reaches the page as the print
// image limited to the outlines of the coma and the tail, so it never covers what lies between them; the limit
// is lifted right after.
TEST_F(LayerFrame, APrintedPictureIsLimitedToItsOutlines) {
  Tminorbody* comet = showcomet("C/1995 O1 (Hale-Bopp)");
  ASSERT_NE(comet, nullptr);
  show_comets = 1;
  minor_body_flags = 1;
  headless::Tscene s;
  s.width = 640, s.height = 400;
  s.year = 1997, s.month = 4, s.day = 1, s.hour = 19, s.minute = 30;
  s.zoomstep = 40;
  headless::set(s);
  headless::frame();
  lookat(comet->position);
  headless::frame();
  RecordingCanvas page;
  printmode = 1;
  paintsky(&page);
  printmode = 0;
  headless::frame();  // the screen's frame again
  const auto& calls = page.calls;
  int images = 0;
  for (std::size_t k = 0; k < calls.size(); ++k) {
    if (calls[k].what != "image") continue;
    ++images;
    ASSERT_GT(k, 0u);
    ASSERT_LT(k + 1, calls.size());
    EXPECT_EQ(calls[k - 1].what, "clip");
    EXPECT_GE(calls[k - 1].values.size(), 2u) << "the coma's and the tail's outlines";
    for (float points : calls[k - 1].values) EXPECT_GE(points, 3.0f);
    EXPECT_EQ(calls[k + 1].what, "clip");
    EXPECT_TRUE(calls[k + 1].values.empty()) << "the limit lifted";
  }
  EXPECT_GE(images, 1);
}

}  // namespace
