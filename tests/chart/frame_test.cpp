// Whole frames on the data folder the build generated: Milan (Brera), fixed instants and views. A frame is
// the same bytes every time, and a star lands on the pixel that its independently computed altitude and
// azimuth give.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <span>
#include <set>
#include <string>
#include <vector>

#include "chart/frame/painter.h"
#include "chart/frame/stages.h"
#include "chart/layers/atmosphere.h"
#include "chart/layers/deepsky.h"
#include "chart/layers/horizon.h"
#include "chart/layers/overlays.h"
#include "chart/layers/skylight.h"
#include "chart/layers/stars.h"
#include "chart/startup/loader.h"
#include "chart/view/display.h"
#include "chart/view/screencoords.h"
#include "core/base/bytes.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/minorbodies.h"
#include "raster/fonts.h"
#include "raster/labels.h"
#include "sky/deepskyfilter.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "sky/variablestars.h"
#include "sky/visibility.h"
#include "tests/chart/chartdatatest.h"
#include "tests/chart/charttestsupport.h"
#include "tests/chart/headless/headless.h"
#include "tests/core/testsupport.h"

namespace {

namespace fs = std::filesystem;
using charttest::degree;
using charttest::gnomonicpixel;

class ChartFrame : public charttest::ChartDataTest {
 protected:
  void SetUp() override {
    ChartDataTest::SetUp();
    headless::useplotstars(true);
  }
};

TEST_F(ChartFrame, AFrameIsTheSameBytesEveryTime) {
  headless::Tscene scene;
  scene.width = 640;
  scene.height = 400;
  headless::set(scene);
  headless::frame();
  const auto first = headless::pixels();
  ASSERT_EQ(first.size(), 640u * 400u * 4u);
  // Something was drawn: stars besides the centre cross.
  int lit = 0;
  for (std::size_t i = 0; i < first.size(); i += 4) lit += first[i + 1] != 0;
  EXPECT_GT(lit, 2000);
  headless::frame();
  EXPECT_EQ(headless::pixels(), first) << "a second frame of the same scene";
  // Another scene in between leaves nothing behind.
  headless::Tscene other = scene;
  other.azimuth = 40;
  other.zoomstep = 90;
  other.background = 0xFFFFFF;
  headless::set(other);
  headless::frame();
  EXPECT_NE(headless::pixels(), first);
  headless::set(scene);
  headless::frame();
  EXPECT_EQ(headless::pixels(), first) << "the scene drawn again after another one";
}

// Apparent places from ERFA 2.0.0.1 (python3-erfa), observed azimuth (from north through east) and altitude
// without refraction (pressure 0), UT1 = UTC, no polar motion, for Milan (Brera) 45.4697 N, 9.1997 E, 128 m,
// from the Hipparcos new reduction (van Leeuwen 2007) with proper motion, parallax and radial velocity:
//   /usr/bin/python3 -c "import erfa, math; d=math.pi/180; m=d/3.6e6
//   for n,(ra,de,pa,pd,px,rv),t in [('Sirius',(101.28715533,-16.71611586,-546.01,-1223.07,379.21,-5.5),(2025,1,15)),
//     ('Betelgeuse',(88.79293899,7.40706399,27.54,11.30,6.55,21.91),(2025,1,15)),
//     ('Vega',(279.23473479,38.78368896,200.94,286.23,130.23,-20.6),(2025,7,15))]:
//    u1,u2=erfa.dtf2d('UTC',*t,21,0,0.0); r=erfa.atco13(ra*d,de*d,pa*m/math.cos(de*d),pd*m,px/1e3,rv,u1,u2,0.0,
//    9.1997*d,45.4697*d,128.0,0,0,0.0,10,0.5,0.55); print(n, r[0]/d, 90-r[1]/d)"
struct Treferencestar {
  const char* name;
  int month;          // 2025-month-15 21:00 UTC
  double azimuth;     // degrees
  double altitude;    // degrees
};
constexpr Treferencestar referencestars[] = {
    {"Sirius", 1, 156.9470229229146, 24.708731210601442},
    {"Betelgeuse", 1, 165.09580019226865, 51.086234805973206},
    {"Vega", 7, 105.42480854060547, 72.9283437348499},
};


// The light-weighted centre of the pixels within `radius` of the pixel nearest to (x, y).
void centroid(double x, double y, int radius, double& cxout, double& cyout) {
  double sum = 0, sx = 0, sy = 0;
  const int x0 = static_cast<int>(std::lround(x)), y0 = static_cast<int>(std::lround(y));
  for (int j = y0 - radius; j <= y0 + radius; ++j)
    for (int i = x0 - radius; i <= x0 + radius; ++i) {
      if (i < 0 || j < 0 || i >= backbuffer.width || j >= backbuffer.height) continue;
      const double v = (*raster::pixelat(i, j) >> 8) & 0xFF;  // green: the stars are white, the cross green
      sum += v;
      sx += v * i;
      sy += v * j;
    }
  cxout = sum > 0 ? sx / sum : -1;
  cyout = sum > 0 ? sy / sum : -1;
}

TEST_F(ChartFrame, AStarLightsThePixelOfItsAltitudeAndAzimuth) {
  for (const Treferencestar& star : referencestars) {
    SCOPED_TRACE(star.name);
    headless::Tscene scene;
    scene.width = 800;
    scene.height = 600;
    scene.month = star.month;
    scene.zoomstep = 100;  // a field of 0.032: 12 arcseconds a pixel
    scene.projection = 0;  // gnomonic
    // The star off the centre, clear of the centre cross.
    scene.azimuth = star.azimuth - 0.6 / std::cos(star.altitude * degree);
    scene.altitude = star.altitude + 0.3;
    headless::set(scene);
    headless::frame();
    ASSERT_EQ(projectionkind, gnomonic);
    double ex, ey;
    gnomonicpixel(star.azimuth, star.altitude, scene.azimuth, scene.altitude, ex, ey);
    ASSERT_GT(ex, 50);
    ASSERT_LT(ex, 750);
    // The projection helpers put the independent place on that pixel (to 0.15 pixel: 2 arcseconds).
    T3dvector d;
    anglestovector(d, star.azimuth * degree, star.altitude * degree, horizonmatrix);
    double hx = 0, hy = 0;
    ASSERT_EQ(vectortoscreend(d, hx, hy, identitymatrix), 31);
    EXPECT_NEAR(hx, ex, 0.15);
    EXPECT_NEAR(hy, ey, 0.15);
    double az = 0, alt = 0;
    screentoangles(az, alt, static_cast<int>(std::lround(ex)), static_cast<int>(std::lround(ey)), horizonmatrix);
    EXPECT_NEAR(az / degree, star.azimuth, 1.0 / 60);
    EXPECT_NEAR(alt / degree, star.altitude, 1.0 / 60);
    // The catalogue star drawn by the frame is centred there (within half a pixel: 6 arcseconds), and lights
    // that pixel.
    double sx, sy;
    centroid(ex, ey, 30, sx, sy);  // the whole sprite
    EXPECT_NEAR(sx, ex, 0.5);
    EXPECT_NEAR(sy, ey, 0.5);
    EXPECT_GT((*raster::pixelat(static_cast<int>(std::lround(ex)), static_cast<int>(std::lround(ey))) >> 8) & 0xFF,
              100u);
  }
}

TEST_F(ChartFrame, ABrightBackgroundDarkensTheStars) {
  headless::Tscene scene;
  scene.width = 800;
  scene.height = 600;
  scene.zoomstep = 100;
  scene.projection = 0;
  scene.azimuth = referencestars[0].azimuth;
  scene.altitude = referencestars[0].altitude + 0.3;
  scene.background = 0xFFFFFF;
  headless::set(scene);
  headless::frame();
  double ex, ey;
  gnomonicpixel(referencestars[0].azimuth, referencestars[0].altitude, scene.azimuth, scene.altitude, ex, ey);
  EXPECT_EQ(negativemode, 1);
  EXPECT_EQ(*raster::pixelat(10, 10) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_LT(*raster::pixelat(static_cast<int>(std::lround(ex)), static_cast<int>(std::lround(ey))) & 0xFF, 0x80u);
}

TEST_F(ChartFrame, DeveloperOverlaysDraw) {
  headless::Tscene scene;
  scene.width = 640;
  scene.height = 400;
  headless::showstars(false);
  headless::set(scene);
  headless::frame();
  const auto plain = headless::pixels();
  painterstate.show_sector_grid = 1;
  headless::frame();
  const auto grid = headless::pixels();
  int changed = 0;
  for (std::size_t i = 0; i < plain.size(); i += 4) changed += plain[i + 1] != grid[i + 1];
  EXPECT_GT(changed, 1000);
  painterstate.show_sector_grid = 0;
  startdebug = 1;
  painterstate.show_profiling = 1;
  headless::frame();
  // Text in the top-left corner.
  int text = 0;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 200; ++x) text += (*raster::pixelat(x, y) & 0xFFFFFF) != 0;
  EXPECT_GT(text, 500);
  startdebug = 0;
  painterstate.show_profiling = 0;
}

// ---- The stars layer on the data folder ----

using charttest::drawnstars;

// Apparent places of 20 bright stars over the whole sky above Milan (Brera) on 2025-01-15 21:00 UTC: observed
// azimuth (from north through east) and altitude without refraction, from the Hipparcos (ESA 1997) star table
// of python3-ephem 4.1.4 (J2000, proper motion) through ERFA 2.0.0.1 (python3-erfa), UT1 = UTC, no polar motion:
//   /usr/bin/python3 -c "import erfa, math, ephem.stars as S; d=math.pi/180; m=d/3.6e6
//   u1,u2=erfa.dtf2d('UTC',2025,1,15,21,0,0.0); db={l.split(',')[0]:l.split(',')[1:] for l in S.db.split()}
//   for n in 'Kochab Alioth Dubhe Merak Regulus Menkalinan Pollux Procyon Sirius Betelgeuse Rigel Aldebaran
//     Hamal Algol Mirach Mirfak Schedar Alderamin Polaris Capella'.split():
//    f=db[n]; ra=float(f[1].split('|')[0])*15; pa=float(f[1].split('|')[1]); de=float(f[2].split('|')[0])
//    pd=float(f[2].split('|')[1]); r=erfa.atco13(ra*d,de*d,pa*m/math.cos(de*d),pd*m,0,0,u1,u2,0,9.1997*d,
//    45.4697*d,128.0,0,0,0,10,0.5,0.55); print(n, round(float(f[3])*100), r[0]/d, 90-r[1]/d)"
// (the star table's lines hold no blanks, so S.db.split() gives one star each).
struct Tbrightstar {
  const char* name;
  int magnitude;    // V, 1/100 mag
  double azimuth;   // degrees
  double altitude;  // degrees
};
constexpr Tbrightstar brightstars[] = {
    {"Kochab", 207, 11.2885901100, 32.1184749045},     {"Alioth", 176, 34.6229323125, 25.4247437536},
    {"Dubhe", 181, 38.5004498757, 40.3259700010},      {"Merak", 234, 44.9156589907, 38.2659592786},
    {"Regulus", 136, 93.9127103612, 20.5335290836},    {"Menkalinan", 190, 90.2076044117, 82.5277238430},
    {"Pollux", 116, 108.1698489518, 56.0208759028},    {"Procyon", 40, 131.7924798970, 39.3052020084},
    {"Sirius", -144, 156.9469742280, 24.7087832162},   {"Betelgeuse", 45, 165.0958029407, 51.0862311975},
    {"Rigel", 18, 181.0081500130, 36.3516678684},      {"Aldebaran", 87, 200.1550655109, 59.8034540360},
    {"Hamal", 201, 256.7110087856, 45.9291449956},     {"Algol", 209, 270.8870105898, 66.2297207010},
    {"Mirach", 207, 280.9030362192, 43.1519794159},    {"Mirfak", 179, 293.5635972797, 70.6100119695},
    {"Schedar", 224, 311.0514778856, 47.0526612993},   {"Alderamin", 245, 333.1970406060, 28.2071079789},
    {"Polaris", 197, 359.5024065148, 45.9893930155},   {"Capella", 8, 351.5785694747, 89.4389054772},
};

// The pixel of a direction in an azimuthal equidistant chart centred on (az0, alt0) with the zenith up: the
// angle from the centre along its bearing.
void equidistantpixel(double az, double alt, double az0, double alt0, double& x, double& y) {
  const double da = (az - az0) * degree, h = alt * degree, h0 = alt0 * degree;
  const double c = std::acos(std::sin(h) * std::sin(h0) + std::cos(h) * std::cos(h0) * std::cos(da));
  const double k = c > 0 ? c / std::sin(c) : 1.0;
  const double X = k * std::cos(h) * std::sin(da);
  const double Y = k * (std::sin(h) * std::cos(h0) - std::cos(h) * std::sin(h0) * std::cos(da));
  x = chartview.cx + X * chartview.sx;
  y = chartview.cy - Y * chartview.sy;
}

TEST_F(ChartFrame, BrightStarsLandWhereTheirApparentPlacesAre) {
  starlayerstate.drawnstars = &drawnstars;
  for (const bool wide : {false, true}) {
    for (const Tbrightstar& star : brightstars) {
      SCOPED_TRACE(std::string(star.name) + (wide ? " at 90 degrees" : " at 10 degrees"));
      headless::Tscene scene;  // 1920 x 1080, 2025-01-15 21:00 UTC, Milan
      scene.projection = wide ? 2 : 0;
      scene.zoomstep = wide ? 22 : 75;  // fields of 89.4 and 10.3 degrees across
      // The star off the centre cross, the view below the zenith.
      const double off = wide ? 20 : 2;
      scene.altitude = star.altitude > 60 ? star.altitude - off : star.altitude + off;
      scene.azimuth = star.azimuth + (wide ? 10 : 1);
      drawnstars.clear();
      headless::set(scene);
      headless::frame();
      double ex, ey;
      if (wide)
        equidistantpixel(star.azimuth, star.altitude, scene.azimuth, scene.altitude, ex, ey);
      else
        gnomonicpixel(star.azimuth, star.altitude, scene.azimuth, scene.altitude, ex, ey);
      ASSERT_TRUE(ex > 0 && ex < 1920 && ey > 0 && ey < 1080) << ex << " " << ey;
      // The drawn star of about that brightness nearest to the place (Algol varies by 1.3 mag).
      const Tdrawnstar* best = nullptr;
      double distance = 1e9;
      for (const Tdrawnstar& d : drawnstars) {
        if (d.magnitude > star.magnitude + 150) continue;
        const double r = std::hypot(d.x - ex, d.y - ey);
        if (r < distance) distance = r, best = &d;
      }
      ASSERT_NE(best, nullptr);
      EXPECT_LE(distance, wide ? 1.0 : 0.5) << "drawn at " << best->x << ", " << best->y;
      EXPECT_NEAR(best->magnitude, star.magnitude, 150);
    }
  }
  starlayerstate.drawnstars = nullptr;
}

// Every star of the catalogue in the field and not fainter than the limit, found without the sector walk:
// every record of every sector read whole, placed at its apparent direction.
std::vector<std::pair<int, int>> catalogueinfield() {
  std::vector<std::pair<int, int>> out;
  for (int s = 0; s < sectorcount; ++s) {
    ensuresector(s, sectorlevelcount - 1, 0);
    const auto block = sectorstars(s);
    const std::uint8_t* end = block.data() + block.size();
    for (const std::uint8_t* p = block.data(); p < end;) {
      Tstarrecord r;
      const int n = decodestarrecord(p, end, r);
      if (n <= 0) break;
      const int offset = static_cast<int>(p - block.data());
      p += n;
      int m = r.magnitude;
      if (m > star_limit_mag) continue;
      if (r.has(star_variable)) m = varstarmagnitude(r.variable, r.magnitude, currentjd);
      if (m > star_limit_mag) continue;
      if (hide_gsc_nonstellar && (r.has(star_gscnonstellar) || r.has(star_gscdefect))) continue;
      T3dvector d = r.has(star_preciseposition) ? r.preciseposition : T3dvector(r.position);
      if (r.has(star_propermotion)) d += T3dvector(r.propermotion) * days_since_j2000;
      d -= skycamera.position;
      d += aberrationvector * length(d);
      int code = 0;
      clipcode(d * skycamera.view, code);
      if (code == clipinside) out.emplace_back(s, offset);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(ChartFrame, AFrameDrawsEveryStarOfTheFieldDownToTheLimitAndNoOther) {
  starlayerstate.drawnstars = &drawnstars;
  struct Tcase {
    int zoom, projection;
    double azimuth, altitude;
  };
  // The default wide view, a narrower field in the Milky Way (Cygnus; deeper fields hold too few stars of
  // the reduced data folder of the tests), the whole sky from the zenith.
  for (const Tcase& c : {Tcase{12, -1, 160, 40}, Tcase{55, 0, 315, 25}, Tcase{0, 2, 0, 90}}) {
    SCOPED_TRACE(c.zoom);
    headless::Tscene scene;
    scene.width = 960;
    scene.height = 540;
    scene.zoomstep = c.zoom;
    scene.projection = c.projection;
    scene.azimuth = c.azimuth;
    scene.altitude = c.altitude;
    headless::set(scene);
    drawnstars.clear();
    headless::frame();
    std::vector<std::pair<int, int>> drawn;
    for (const Tdrawnstar& d : drawnstars) drawn.emplace_back(d.row, d.offset);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(static_cast<int>(drawn.size()), starsdrawn);
    const auto expected = catalogueinfield();
    EXPECT_GT(expected.size(), 10u);
    EXPECT_EQ(drawn, expected) << "limit " << star_limit_mag;
  }
  starlayerstate.drawnstars = nullptr;
}

TEST_F(ChartFrame, StarsCarryTheirNamesAndLetters) {
  show_star_names = 1;
  show_bayer_letters = 1;
  headless::Tscene scene;
  scene.width = 800;
  scene.height = 600;
  scene.zoomstep = 60;
  scene.azimuth = 160;
  scene.altitude = 28;
  headless::set(scene);
  // The labels are queued during the stars layer and drawn at the end of the frame: look at the queue then.
  static std::vector<std::string> texts;
  texts.clear();
  stageprobe = [](int stage) {
    if (stage != stage_skyobjects) return;
    for (int i = 0; i < labelqueue.count; ++i) texts.push_back(labelqueue.entries[static_cast<std::size_t>(i)].text);
  };
  headless::frame();
  stageprobe = nullptr;
  headless::showstars(true);
  show_star_names = 0;
  show_bayer_letters = 0;
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Sirio"), texts.end());  // the Italian name, first
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "Sirius"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Mirzam"), texts.end());
  // Stars without a name show their Greek letter (the label font's characters 177..200).
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
    return !t.empty() && static_cast<unsigned char>(t[0]) >= 177 && static_cast<unsigned char>(t[0]) <= 200;
  }));
}

// The labels of the last frame as the placement leaves them: after every stage before the labels stage the
// queue is placed (placing is done afresh from the queued corners each time, so the labels stage places them
// the same way) and kept; the last copy is the frame's.
std::vector<Tlabel> placedlabels;
void recordlabels(int stage) {
  if (stage >= stage_labels) return;
  arrangelabels();
  placedlabels.assign(labelqueue.entries.begin(), labelqueue.entries.begin() + labelqueue.count);
}

// What is wrong with the drawn labels of a frame: two drawn labels that overlap, a drawn label over another
// labelled object, a text drawn twice. Empty when nothing is.
std::vector<std::string> labelfaults(const std::vector<Tlabel>& labels) {
  std::vector<std::string> faults;
  std::map<std::string, int> texts;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const Tlabel& a = labels[i];
    if (!a.shown || a.text.empty()) continue;
    if (++texts[a.text] == 2) faults.push_back("\"" + a.text + "\" drawn twice");
    for (std::size_t j = 0; j < labels.size(); ++j) {
      if (i == j) continue;
      Tlabel b = labels[j];
      if (!b.shown) b.x = b.y = std::numeric_limits<float>::quiet_NaN();  // not drawn: only its object is there
      if (labeloverlaps(a, b))
        faults.push_back("\"" + a.text + "\" at (" + std::to_string(a.x) + ", " + std::to_string(a.y) + ") over \"" +
                         b.text + "\"" + (b.shown ? "" : " (its object)"));
    }
  }
  return faults;
}

// The drawn labels of the last frame that come nearer than labelgap, left or right, to another labelled star's
// core: the star's glow reaches past its core, and two names with a star between them read as one word
// ("Alnitak" and "Alnilam" with Alnitak between). Star labels are the labels of kind 0 ranked by magnitude.
std::vector<std::string> starfaults(const std::vector<Tlabel>& labels) {
  std::vector<std::string> faults;
  const auto gap = static_cast<float>(labelgap);
  for (const Tlabel& a : labels) {
    if (!a.shown || a.text.empty()) continue;
    for (const Tlabel& b : labels) {
      if (&a == &b || b.kind != 0 || b.text.empty() || !(b.rank < labelrank_deepsky)) continue;
      const float x0 = b.anchorx - b.radiusx - gap, x1 = b.anchorx + b.radiusx + gap;
      const float y0 = b.anchory - b.radiusy, y1 = b.anchory + b.radiusy;
      if (a.x < x1 && x0 < a.x + static_cast<float>(a.width) && a.y < y1 && y0 < a.y + static_cast<float>(a.height))
        faults.push_back("\"" + a.text + "\" at (" + std::to_string(a.x) + ", " + std::to_string(a.y) +
                         ") beside the star of \"" + b.text + "\"");
    }
  }
  return faults;
}

// The drawn labels of the last frame that do not lie wholly inside it: a name cut at the frame's edge ("able
// Wedge Cluster", "extans") reads as another word.
std::vector<std::string> edgefaults(const std::vector<Tlabel>& labels) {
  std::vector<std::string> faults;
  const auto w = static_cast<float>(rasterclip.width), h = static_cast<float>(rasterclip.height);
  for (const Tlabel& l : labels)
    if (l.shown && !l.text.empty() && !(l.x >= 0 && l.y >= 0 && l.x + l.width <= w && l.y + l.height <= h))
      faults.push_back("\"" + l.text + "\" at (" + std::to_string(l.x) + ", " + std::to_string(l.y) + ") cut at the edge");
  return faults;
}

// The views a new user looks at first, at the default settings unless a view says otherwise: no drawn label
// overlaps another or another labelled object, no name is drawn twice, and labels are drawn.
TEST_F(ChartFrame, LabelsNeitherOverlapNorRepeat) {
  struct Tview {
    const char* name;
    headless::Tscene scene;
    void (*words)();
  };
  const auto at = [](int zoom, double azimuth, double altitude, int month, int day, int hour, int minute) {
    headless::Tscene s;
    s.width = 1280;
    s.height = 800;
    s.zoomstep = zoom;
    s.azimuth = azimuth;
    s.altitude = altitude;
    s.month = month, s.day = day, s.hour = hour, s.minute = minute;
    return s;
  };
  const auto names = [] {
    show_star_names = 1;
    show_constellation_figures = 1;
    constellation_names = 1;
    deepsky_labels = 3;
  };
  headless::Tscene mars = at(230, 0, 0, 1, 15, 21, 0);
  headless::Tscene belt = at(12, 180, 43, 1, 15, 21, 0);  // the belt near the centre of a full-HD frame
  belt.width = 1920;
  belt.height = 1080;
  mars.target = bodymars;
  // Azimuths and altitudes of the centres from Milan (Brera) at the instants (UTC) given.
  const Tview views[] = {
      {"first view", at(12, firstviewazimuth, firstviewaltitude, 1, 15, 21, 0), [] {}},
      {"first view, names, figures, constellation names", at(12, firstviewazimuth, firstviewaltitude, 1, 15, 21, 0), names},
      {"Orion at zoom 40", at(40, 174.6, 43.4, 1, 15, 21, 0), names},
      {"Orion's belt, star names", belt, [] { show_star_names = 1; }},
      {"Virgo at zoom 40", at(40, 174.1, 57.4, 4, 15, 22, 0), names},
      {"Sagittarius with the Milky Way", at(12, 167.5, 17.5, 7, 15, 21, 30), [] {
         show_star_names = 1;
         show_milky_way = 1;
         deepsky_labels = 3;
       }},
      {"north pole at zoom 60", at(60, 0, 45.4697, 1, 15, 21, 0), names},
      {"Mars at zoom 230 with surface names", mars, [] { show_surface_names = 1; }},
  };
  const Tdisplaywords saved = displaywords;
  stageprobe = recordlabels;
  for (const Tview& v : views) {
    SCOPED_TRACE(v.name);
    displaywords = Tdisplaywords{};  // the settings of a first start
    v.words();
    placedlabels.clear();
    headless::set(v.scene);
    headless::frame();
    std::vector<std::string> faults = labelfaults(placedlabels);
    for (const std::string& f : edgefaults(placedlabels)) faults.push_back(f);
    for (const std::string& f : starfaults(placedlabels)) faults.push_back(f);
    int drawn = 0;
    for (const Tlabel& l : placedlabels) drawn += l.shown && !l.text.empty();
    std::cout << v.name << ": " << placedlabels.size() << " labels queued, " << drawn << " drawn\n";
    EXPECT_GT(drawn, 0);  // every view names something: planets, stars or surface features
    for (std::size_t i = 0; i < faults.size() && i < 10; ++i) ADD_FAILURE() << faults[i];
    EXPECT_EQ(faults.size(), 0u);
  }
  displaywords = saved;
  stageprobe = nullptr;
}

// The texts the grids drew in place in a frame: the label queue's entries without text, whose blocking square
// is the text's box with labelgap pixels left and right of it.
std::vector<Tlabel> gridtexts(const std::vector<Tlabel>& labels) {
  std::vector<Tlabel> out;
  for (const Tlabel& l : labels)
    if (l.text.empty()) out.push_back(l);
  return out;
}

// The scales of the grids and reference lines, and the names: no scale text is drawn on another (two scales
// that cross, "285\xB0" of the ecliptic on "0\xB0" of the meridian) or closer to it than two labels keep, and no
// name covers a scale text.
TEST_F(ChartFrame, GridScalesCoverNeitherEachOtherNorNames) {
  struct Tview {
    const char* name;
    headless::Tscene scene;
    void (*words)();
  };
  headless::Tscene milan;
  milan.width = 1280;
  milan.height = 800;
  milan.azimuth = 160;
  milan.altitude = 40;
  headless::Tscene tromso = milan;  // the ecliptic meets the southern horizon under the meridian
  tromso.latitude = 69.65, tromso.longitude = 18.96, tromso.elevation = 10;
  tromso.hour = 10, tromso.minute = 10;
  tromso.azimuth = 180, tromso.altitude = 10, tromso.zoomstep = 30;
  headless::Tscene wide = tromso;
  wide.zoomstep = 0, wide.altitude = 45;
  headless::Tscene eleven = tromso;  // "225" of the ecliptic was drawn half under the ground
  eleven.hour = 11, eleven.minute = 0;
  headless::Tscene sun = milan;  // "141" of the ecliptic was drawn on the Sun's disc (Rome, every degree marked)
  sun.latitude = 41.9, sun.longitude = 12.5, sun.elevation = 50;
  sun.year = 2026, sun.month = 8, sun.day = 13, sun.hour = 11, sun.minute = 0;
  sun.target = bodysun, sun.zoomstep = 80;
  const Tview views[] = {
      {"every grid, with names", milan, [] {
         equatorial_lines = 3;
         show_ecliptic = show_ecliptic_grid = 1;
         show_galactic_equator = show_galactic_grid = 1;
         show_altaz_grid = 1;
         show_star_names = 1;
       }},
      {"ecliptic and meridian at the southern horizon of Tromso", tromso, [] {
         show_ecliptic = show_meridian = 1;
         show_star_names = 1;
       }},
      {"the whole sky of Tromso, the equator, the ecliptic and the meridian", wide, [] {
         equatorial_lines = 2;
         show_ecliptic = show_meridian = 1;
         show_star_names = 1;
       }},
      {"ecliptic and meridian at the southern horizon of Tromso at 11:00", eleven, [] {
         show_ecliptic = show_meridian = 1;
         show_star_names = 1;
       }},
      {"the ecliptic across the Sun", sun, [] { show_ecliptic = 1; }},
  };
  const Tdisplaywords saved = displaywords;
  stageprobe = recordlabels;
  for (const Tview& v : views) {
    SCOPED_TRACE(v.name);
    displaywords = Tdisplaywords{};
    v.words();
    placedlabels.clear();
    headless::set(v.scene);
    headless::frame();
    const std::vector<Tlabel> texts = gridtexts(placedlabels);
    std::cout << v.name << ": " << texts.size() << " scale texts\n";
    EXPECT_GT(texts.size(), 4u);
    int faults = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // The text's own box: the blocking square less the gap on either side.
      Tlabel a;
      a.x = texts[i].anchorx - texts[i].radiusx + labelgap;
      a.y = texts[i].anchory - texts[i].radiusy;
      a.width = static_cast<int>(std::lround(2 * (texts[i].radiusx - labelgap)));
      a.height = static_cast<int>(std::lround(2 * texts[i].radiusy));
      for (std::size_t j = 0; j < texts.size(); ++j)
        if (j != i && labeloverlaps(a, texts[j]) && ++faults <= 10)
          ADD_FAILURE() << "a scale text at (" << a.x << ", " << a.y << ") " << a.width << " x " << a.height
                        << " on another at (" << texts[j].anchorx - texts[j].radiusx + labelgap << ", "
                        << texts[j].anchory - texts[j].radiusy << ")";
    }
    EXPECT_EQ(faults, 0);
    // No scale text lies on the disc of a named body (the square round its name's anchor; bodies are the names of
    // kind 1 ranked by magnitude, before the deep-sky objects).
    int ondisc = 0;
    for (const Tlabel& t : texts)
      for (const Tlabel& b : placedlabels) {
        if (b.kind != 1 || b.text.empty() || !(b.rank < labelrank_deepsky)) continue;
        const float x0 = t.anchorx - t.radiusx + labelgap, x1 = t.anchorx + t.radiusx - labelgap;
        const float y0 = t.anchory - t.radiusy, y1 = t.anchory + t.radiusy;
        if (x0 < b.anchorx + b.radiusx && b.anchorx - b.radiusx < x1 && y0 < b.anchory + b.radiusy &&
            b.anchory - b.radiusy < y1 && ++ondisc <= 10)
          ADD_FAILURE() << "a scale text at (" << x0 << ", " << y0 << ") on the disc of \"" << b.text << "\"";
      }
    EXPECT_EQ(ondisc, 0);
    // No scale text lies on the ground, whole or in part (its pixels' centres against the horizon).
    int buried = 0;
    for (const Tlabel& t : texts) {
      if (!(t.anchorx - t.radiusx >= 0 && t.anchory - t.radiusy >= 0 && t.anchorx + t.radiusx <= v.scene.width &&
            t.anchory + t.radiusy <= v.scene.height))
        continue;  // only what the frame shows
      const int x0 = static_cast<int>(std::ceil(t.anchorx - t.radiusx + labelgap)), x1 = static_cast<int>(t.anchorx + t.radiusx - labelgap);
      const int y0 = static_cast<int>(std::ceil(t.anchory - t.radiusy)), y1 = static_cast<int>(t.anchory + t.radiusy);
      bool below = false;
      for (int y = y0; y < y1 && !below; ++y)
        for (int x = x0; x < x1 && !below; ++x) {
          T3dvector d;
          screentovector(d, x, y, identitymatrix);
          below = belowhorizon(d) != 0;
        }
      if (below && ++buried <= 10) ADD_FAILURE() << "a scale text at (" << x0 << ", " << y0 << ") on the ground";
    }
    EXPECT_EQ(buried, 0);
    std::vector<std::string> names = labelfaults(placedlabels);
    for (const std::string& f : edgefaults(placedlabels)) names.push_back(f);
    for (std::size_t i = 0; i < names.size() && i < 10; ++i) ADD_FAILURE() << names[i];
  }
  displaywords = saved;
  stageprobe = nullptr;
}

// The names as the labels stage drew them: every name is queued when the grids are drawn, and the stage leaves
// the entries where it placed them (it only empties their texts and the count).
int namesqueued = 0;
std::vector<Tlabel> drawnnames;
void recorddrawnnames(int stage) {
  if (stage == stage_grids) namesqueued = labelqueue.count;
  if (stage == stage_labels)
    drawnnames.assign(labelqueue.entries.begin(), labelqueue.entries.begin() + namesqueued);
}

// The same with the texts, which the stage frees after drawing: taken from the queue before the stage.
std::vector<std::string> queuedtexts;
void recordplacednames(int stage) {
  recorddrawnnames(stage);
  if (stage == stage_grids) {
    queuedtexts.clear();
    for (int i = 0; i < namesqueued; ++i) queuedtexts.push_back(labelqueue.entries[static_cast<std::size_t>(i)].text);
  }
  if (stage == stage_labels)
    for (std::size_t i = 0; i < drawnnames.size(); ++i) drawnnames[i].text = queuedtexts[i];
}

// A run of frames whose names are looked at: the stage probe records them, and the display words and the probe
// are put back when the run ends.
class Tnameframes {
 public:
  explicit Tnameframes(void (*probe)(int)) : saved_(displaywords) { stageprobe = probe; }
  ~Tnameframes() {
    displaywords = saved_;
    stageprobe = nullptr;
  }
  Tnameframes(const Tnameframes&) = delete;
  Tnameframes& operator=(const Tnameframes&) = delete;
  // The default display words with the star names and the deep-sky numbers and names on.
  static void shownames() {
    displaywords = Tdisplaywords{};
    show_star_names = 1;
    deepsky_labels = 3;
  }
  // Draws a frame of `scene`, leaving its names in drawnnames.
  static void draw(const headless::Tscene& scene) {
    namesqueued = 0;
    drawnnames.clear();
    headless::set(scene);
    headless::frame();
  }

 private:
  Tdisplaywords saved_;
};

// The ground is drawn after the labels: a name placed across the horizon line was cut in two by it
// ("Zubenesch" over the ground of Tromso). No drawn name is crossed by the horizon line.
TEST_F(ChartFrame, NoNameIsCutByTheHorizon) {
  headless::Tscene tromso;
  tromso.width = 1280, tromso.height = 800;
  tromso.latitude = 69.65, tromso.longitude = 18.96, tromso.elevation = 10;
  tromso.hour = 10, tromso.minute = 20;
  tromso.azimuth = 180;
  const struct {
    const char* name;
    int zoom;
    double altitude;
  } views[] = {{"the whole sky", 0, 45}, {"the southern horizon", 12, 20}, {"low in the south", 40, 5}};
  const Tnameframes frames(recorddrawnnames);
  for (const auto& v : views) {
    SCOPED_TRACE(v.name);
    Tnameframes::shownames();
    tromso.zoomstep = v.zoom, tromso.altitude = v.altitude;
    Tnameframes::draw(tromso);
    ASSERT_FALSE(horizonsegments.empty());
    int drawn = 0, cut = 0;
    for (const Tlabel& l : drawnnames) {
      if (!l.shown || l.width <= 0) continue;
      ++drawn;
      // Points every half pixel along the line, strictly inside the box.
      bool crossed = false;
      for (const Thorizonsegment& s : horizonsegments) {
        if (s.limb) continue;
        const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
        const int n = static_cast<int>(std::ceil(2 * std::hypot(dx, dy))) + 1;
        for (int i = 0; i <= n && !crossed; ++i) {
          const double x = s.x0 + dx * i / n, y = s.y0 + dy * i / n;
          crossed = x > l.x && x < l.x + l.width && y > l.y && y < l.y + l.height;
        }
      }
      if (crossed && ++cut <= 10) ADD_FAILURE() << "a name at (" << l.x << ", " << l.y << ") " << l.width << " x " << l.height;
    }
    std::cout << v.name << ": " << drawn << " names drawn\n";
    EXPECT_GT(drawn, 20);
    EXPECT_EQ(cut, 0);
  }
}

// The azimuth scale along the horizon is drawn after the names and the grids' scales: "Sole" placed under the
// setting Sun ran into the scale's "239°" (Milan, 2025-01-15 16:00 UT, every degree marked), and its "240°" into
// the ecliptic's "294°" at 15:55. No drawn name covers a pixel of the horizon's scale, and none of its pixels lies
// in the box of a grid's scale text (the scale's pixels: those a frame with it has and one without it lacks, both
// without the bodies and their names).
TEST_F(ChartFrame, NoNameOrGridScaleRunsIntoTheHorizonScale) {
  headless::Tscene sunset;
  sunset.width = 1280, sunset.height = 800;
  sunset.target = bodysun;
  const struct {
    int hour, minute, zoom;
  } views[] = {{16, 0, 60}, {15, 55, 60}, {16, 0, 40}, {16, 0, 80}};
  const Tnameframes frames(recordplacednames);
  for (const auto& v : views) {
    SCOPED_TRACE(testing::Message() << v.hour << ":" << v.minute << ", zoom " << v.zoom);
    sunset.hour = v.hour, sunset.minute = v.minute, sunset.zoomstep = v.zoom;
    const auto scale = [&](bool shown, bool bodies) {
      displaywords = Tdisplaywords{};
      horizon_options = horizon_cardinalpoints | (shown ? horizon_graduation : 0);
      show_planets = bodies ? 1 : 0;
      Tnameframes::draw(sunset);
      return headless::pixels();
    };
    const std::vector<unsigned char> without = scale(false, false), with = scale(true, false);
    ASSERT_EQ(with.size(), 4u * 1280 * 800);
    const auto marked = [&](float x0, float y0, float x1, float y1) {
      int n = 0;
      for (int y = std::max(0, static_cast<int>(std::ceil(y0))); y < std::min(800.0f, y1); ++y)
        for (int x = std::max(0, static_cast<int>(std::ceil(x0))); x < std::min(1280.0f, x1); ++x) {
          const std::size_t k = 4 * (static_cast<std::size_t>(y) * 1280 + static_cast<std::size_t>(x));
          n += with[k] != without[k] || with[k + 1] != without[k + 1] || with[k + 2] != without[k + 2];
        }
      return n;
    };
    // The grids' scale texts of the frame with the horizon's scale: entries without text whose blocking square
    // is the text's box with labelgap pixels left and right of it.
    int scales = 0, run = 0;
    for (const Tlabel& t : drawnnames) {
      if (!t.text.empty()) continue;
      ++scales;
      const float x0 = t.anchorx - t.radiusx + labelgap, x1 = t.anchorx + t.radiusx - labelgap;
      const int n = marked(x0, t.anchory - t.radiusy, x1, t.anchory + t.radiusy);
      if (n > 0 && ++run <= 10) ADD_FAILURE() << "the horizon's scale over " << n << " pixels of a grid's scale at (" << x0 << ", " << t.anchory - t.radiusy << ")";
    }
    EXPECT_GT(scales, 0);  // the ecliptic's
    EXPECT_EQ(run, 0);
    scale(true, true);
    int drawn = 0, covering = 0;
    for (const Tlabel& l : drawnnames) {
      if (!l.shown || l.width <= 0) continue;
      ++drawn;
      const int n = marked(l.x, l.y, l.x + static_cast<float>(l.width), l.y + static_cast<float>(l.height));
      if (n > 0 && ++covering <= 10)
        ADD_FAILURE() << "\"" << l.text << "\" at (" << l.x << ", " << l.y << ") over " << n << " pixels of the scale";
    }
    EXPECT_GT(drawn, 0);  // the Sun's name at least
    EXPECT_EQ(covering, 0);
  }
}

// The Moon lights the night sky round it only while the Sun lights the Moon: in the Earth's shadow the glow goes.
// The contacts of the total lunar eclipses of 2022-11-08 and 2025-09-07 (UT to the minute, NASA's eclipse pages):
// 2022: penumbra from 08:02, umbra 09:09, totality 10:16 to 11:41, greatest 10:59, the umbra left at 12:49, the
// penumbra at 13:56; 2025: greatest 18:11, the penumbra left at 20:55. Some minutes inside the total phase the
// whole face is in the umbra; minutes before the first contact and an hour after the last the whole face is in
// full sunlight. From Honolulu the Moon of 2022 stands high; from Rome the Moon of 2025 is just up at mid-totality.
TEST_F(ChartFrame, TheEclipsedMoonDoesNotLightTheSky) {
  struct Tcase {
    const char* name;
    double latitude, longitude;
    int year, month, day, hour, minute;
    double low, high;  // the share of the sunlight on the Moon
  };
  constexpr double honolulu[2] = {21.307, -157.858}, rome[2] = {41.9, 12.5};
  const Tcase cases[] = {
      {"2022, four minutes before the penumbra", honolulu[0], honolulu[1], 2022, 11, 8, 7, 58, 1.0, 1.0},
      {"2022, in the penumbra three minutes before the umbra", honolulu[0], honolulu[1], 2022, 11, 8, 9, 6, 0.05, 0.9},
      {"2022, three minutes into totality", honolulu[0], honolulu[1], 2022, 11, 8, 10, 20, 0.0, 2e-4},
      {"2022, mid-totality", honolulu[0], honolulu[1], 2022, 11, 8, 10, 59, 0.0, 2e-4},
      {"2022, two minutes before totality ends", honolulu[0], honolulu[1], 2022, 11, 8, 11, 39, 0.0, 2e-4},
      {"2022, an hour after the end", honolulu[0], honolulu[1], 2022, 11, 8, 14, 56, 1.0, 1.0},
      {"2025, mid-totality", rome[0], rome[1], 2025, 9, 7, 18, 12, 0.0, 2e-4},
      {"2025, an hour after the end", rome[0], rome[1], 2025, 9, 7, 21, 55, 1.0, 1.0},
  };
  const Tdisplaywords saved = displaywords;
  displaywords = Tdisplaywords{};
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.name);
    headless::Tscene scene;
    scene.width = 640, scene.height = 400;
    scene.latitude = c.latitude, scene.longitude = c.longitude, scene.elevation = 0;
    scene.year = c.year, scene.month = c.month, scene.day = c.day, scene.hour = c.hour, scene.minute = c.minute;
    scene.twilight = 1;
    scene.target = bodymoon;
    headless::set(scene);
    headless::frame();
    EXPECT_LT(sunmoonview.sunaltitude, 0.0f);  // night, or late twilight: the Moon's glow shows
    EXPECT_GE(moonlight, c.low);
    EXPECT_LE(moonlight, c.high);
    // The glow round the Moon the sky is given: none in the umbra, about full an hour after the eclipse.
    buildmoonglow();
    const int glow = atmospherestate.moonglow[511];
    if (c.high < 1e-3) {
      EXPECT_EQ(glow, 0);
    }
    if (c.low == 1.0) {
      EXPECT_GT(glow, 45);
    }
  }
  displaywords = saved;
}

// The names of the grid poles keep off the symbols and names drawn before them, as every name does ("Polo nord
// dell'eclittica" was written across the symbol of NGC 6543, a tenth of a degree from the pole). The poles of the
// equatorial, ecliptic and galactic grids at several zooms, with the deep-sky symbols and their names.
TEST_F(ChartFrame, GridPoleNamesKeepOffSymbols) {
  struct Tview {
    const char* name;
    int grid;  // 0 equatorial, 1 ecliptic, 2 galactic
    int zoom;
    double azimuth, altitude;
    int month, day, hour;
  };
  // Milan: the north ecliptic pole (18h, +66.6) stands at azimuth 12.6, altitude 68 at 21:00 UTC on 15 July,
  // the north galactic pole (12h51m, +27.1) at azimuth 191.9, altitude 71.4 at 01:00 UTC on 15 March. The views
  // look a little above each pole, whose name then lies clear of the centre cross.
  const Tview views[] = {
      {"the north celestial pole at zoom 60", 0, 60, 0, 46.5, 1, 15, 21},
      {"the north ecliptic pole at zoom 40", 1, 40, 12.6, 70, 7, 15, 21},
      {"the north ecliptic pole at zoom 80", 1, 80, 12.6, 69, 7, 15, 21},
      {"the north galactic pole at zoom 40", 2, 40, 191.9, 73.4, 3, 15, 1},
      {"the north galactic pole at zoom 80", 2, 80, 191.9, 72.4, 3, 15, 1},
  };
  const Tuitext poles[3] = {ui::northcelestialpole, ui::northeclipticpole, ui::northgalacticpole};
  const Tnameframes frames(recordplacednames);
  int polenames = 0, moved = 0;
  for (const Tview& v : views) {
    SCOPED_TRACE(v.name);
    Tnameframes::shownames();
    equatorial_lines = v.grid == 0 ? 1 : 0;
    show_ecliptic_grid = v.grid == 1 ? 1 : 0;
    show_galactic_grid = v.grid == 2 ? 1 : 0;
    headless::Tscene scene;
    scene.width = 1280, scene.height = 800;
    scene.zoomstep = v.zoom, scene.azimuth = v.azimuth, scene.altitude = v.altitude;
    scene.month = v.month, scene.day = v.day, scene.hour = v.hour, scene.minute = 0;
    Tnameframes::draw(scene);
    const std::string pole = uistring(poles[v.grid]);
    int found = 0;
    for (const Tlabel& l : drawnnames) {
      if (l.text != pole) continue;
      ++found;
      if (!l.shown) continue;
      ++polenames;
      moved += l.x != l.x0 || l.y != l.y0;
      for (const Tlabel& other : drawnnames) {
        if (&other == &l) continue;
        Tlabel b = other;
        if (!b.shown) b.x = b.y = std::numeric_limits<float>::quiet_NaN();  // only its object is there
        if (labeloverlaps(l, b))
          ADD_FAILURE() << "the pole's name at (" << l.x << ", " << l.y << ") over \"" << b.text << "\" at ("
                        << b.anchorx << ", " << b.anchory << ")";
      }
    }
    EXPECT_EQ(found, 1) << "the pole's name is placed with the names";
  }
  std::cout << polenames << " pole names drawn, " << moved << " moved off their first place\n";
  EXPECT_GT(polenames, 2);
  EXPECT_GT(moved, 0);  // some view puts a symbol or a name where the pole's name would go
}

// The centre cross and the compass are drawn after the names: a name placed over them was crossed by their lines
// (Jupiter's name on the cross's lower arm with the view on Jupiter). No drawn name meets either, and the body in
// the centre keeps its name. The boxes of the figures are taken from their drawing: the cross's one-pixel arms 5
// to 20 pixels from the view's centre, the compass's arms 37.5 pixels from (60.5, 90.5) and its letters at 1.25
// times that.
TEST_F(ChartFrame, NoNameIsDrawnOverTheCentreCrossOrTheCompass) {
  struct Tview {
    const char* name;
    int zoom;
    double azimuth, altitude;
    int target;
  };
  const Tview views[] = {
      {"centred on Jupiter", 12, 0, 0, bodyjupiter},
      {"centred on Jupiter at zoom 100", 100, 0, 0, bodyjupiter},
      {"centred on the Moon", 12, 0, 0, bodymoon},
      {"centred on the Moon at zoom 60", 60, 0, 0, bodymoon},
      {"the whole sky", 0, 180, 45, -1},
      {"the south at zoom 30", 30, 160, 40, -1},
  };
  const Tnameframes frames(recordplacednames);
  for (const Tview& v : views) {
    SCOPED_TRACE(v.name);
    Tnameframes::shownames();
    show_bayer_letters = 1;
    show_centre_cross = 1;
    sky_marks = skymark_compass;
    headless::Tscene scene;
    scene.width = 1280, scene.height = 800;
    scene.zoomstep = v.zoom, scene.azimuth = v.azimuth, scene.altitude = v.altitude, scene.target = v.target;
    Tnameframes::draw(scene);
    const float cx = static_cast<float>(chartview.cx), cy = static_cast<float>(chartview.cy);
    struct Tbox {
      const char* what;
      float x0, y0, x1, y1;
    };
    constexpr float compassx = 60.5f, compassy = 90.5f;
    const Tbox figures[] = {
        {"the cross's left arm", cx - 20, cy, cx - 4, cy + 1}, {"the cross's right arm", cx + 5, cy, cx + 21, cy + 1},
        {"the cross's upper arm", cx, cy - 20, cx + 1, cy - 4}, {"the cross's lower arm", cx, cy + 5, cx + 1, cy + 21},
        {"the compass", compassx - 37.5f, compassy - 37.5f, compassx + 37.5f, compassy + 37.5f},
    };
    int drawn = 0, faults = 0;
    for (const Tlabel& l : drawnnames) {
      if (!l.shown || l.text.empty()) continue;
      ++drawn;
      for (const Tbox& b : figures)
        if (l.x < b.x1 && b.x0 < l.x + l.width && l.y < b.y1 && b.y0 < l.y + l.height && ++faults <= 10)
          ADD_FAILURE() << "\"" << l.text << "\" at (" << l.x << ", " << l.y << ") over " << b.what;
      // The letters, centred 1.25 arm lengths from the centre: north along the screen's north, the others at
      // right angles (whichever of east and west is which, the four places are the same).
      double u = 0, w = 0;
      if (!screennorth(u, w)) continue;
      for (int k = 0; k < 4; ++k) {
        const double angle = std::atan2(w, u) + k * 90 * degree;
        const float x = compassx + static_cast<float>(1.25 * 37.5 * std::cos(angle));
        const float y = compassy + static_cast<float>(1.25 * 37.5 * std::sin(angle));
        // N, W, S, E turning as the compass draws them
        constexpr Tuitext letter[4] = {ui::compassnorth, ui::compasswest, ui::compasssouth, ui::compasseast};
        const Ttextextent e = textextent(chartfonts.label, uistring(letter[k]), 0);
        const float hw = static_cast<float>(e.width) / 2, hh = static_cast<float>(e.height) / 2;
        if (l.x < x + hw && x - hw < l.x + l.width && l.y < y + hh && y - hh < l.y + l.height && ++faults <= 10)
          ADD_FAILURE() << "\"" << l.text << "\" at (" << l.x << ", " << l.y << ") over a letter of the compass";
      }
    }
    std::cout << v.name << ": " << drawn << " names drawn\n";
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(faults, 0);
    // The body in the centre keeps its name, in a corner between the arms.
    if (v.target >= 0) {
      const std::string name = v.target == bodymoon ? "Luna" : "Giove";
      EXPECT_TRUE(std::any_of(drawnnames.begin(), drawnnames.end(),
                              [&](const Tlabel& l) { return l.shown && l.text == name; }))
          << name << " is not named";
    }
  }
}

// The meridian line and the deep-sky symbols are drawn before the names: a name placed over them was crossed by
// their lines ("Reticulum" and "Triangulum Australe" across the meridian, star names over the symbols of the
// clusters beside them, south of Cape Town and Santiago). No drawn name covers a pixel of either: the pixels that
// a frame with them has and a frame without them lacks, both without the names (and without the grid poles'
// names, which move with what they keep off). The deep-sky objects carry no names of their own here: the symbols
// are then those of no label, which nothing kept the names off. The names of the brightest stars are never lost to
// the figures: where these leave one no place (Acrux among the clusters of the Southern Cross, Hadar beside the
// meridian) it stands where it would without them; Orion's brightest keep their names among its nebulae.
TEST_F(ChartFrame, NoNameIsDrawnOverTheMeridianOrADeepSkySymbol) {
  struct Tview {
    const char* name;
    double latitude, longitude;
    int year, month, day, hour, zoom;
    double azimuth, altitude;
  };
  const Tview views[] = {
      {"Cape Town, the south", -33.92, 18.42, 2026, 12, 18, 21, 12, 180, 45},
      {"Cape Town, the south at zoom 40", -33.92, 18.42, 2026, 12, 18, 21, 40, 180, 30},
      {"Santiago, the south", -33.45, -70.67, 2026, 5, 15, 3, 12, 180, 45},
      {"Santiago, the south at zoom 30", -33.45, -70.67, 2026, 5, 15, 3, 30, 180, 20},
      {"Milan, the south at zoom 30", 45.4697, 9.1997, 2025, 1, 15, 21, 30, 175, 40},
  };
  const int symbols = show_deepsky_symbols;
  const Tnameframes frames(recordplacednames);
  int drawnall = 0;
  std::set<std::string> shown;
  for (const Tview& v : views) {
    SCOPED_TRACE(v.name);
    headless::Tscene scene;
    scene.width = 1280, scene.height = 800;
    scene.latitude = v.latitude, scene.longitude = v.longitude;
    scene.year = v.year, scene.month = v.month, scene.day = v.day, scene.hour = v.hour, scene.minute = 0;
    scene.zoomstep = v.zoom, scene.azimuth = v.azimuth, scene.altitude = v.altitude;
    const auto draw = [&](bool figures, bool names) {
      displaywords = Tdisplaywords{};
      show_ecliptic = 0;
      show_meridian = figures ? 1 : 0;
      show_deepsky_symbols = figures ? 1 : 0;
      show_star_names = names ? 1 : 0;
      constellation_names = names ? 1 : 0;
      show_planet_names = names ? 1 : 0;
      Tnameframes::draw(scene);
      return headless::pixels();
    };
    const std::vector<unsigned char> without = draw(false, false), with = draw(true, false);
    show_deepsky_symbols = symbols;
    ASSERT_EQ(with.size(), 4u * 1280 * 800);
    int figurepixels = 0;
    for (std::size_t k = 0; k < with.size(); k += 4)
      figurepixels += with[k] != without[k] || with[k + 1] != without[k + 1] || with[k + 2] != without[k + 2];
    EXPECT_GT(figurepixels, 1000);  // the meridian at least
    draw(true, true);
    show_deepsky_symbols = symbols;
    int drawn = 0, over = 0;
    for (const Tlabel& l : drawnnames) {
      if (!l.shown || l.text.empty()) continue;
      ++drawn;
      shown.insert(l.text);
      if (l.rank < labelrank_keptname) continue;
      int n = 0;
      for (int y = std::max(0, static_cast<int>(std::ceil(l.y))); y < std::min(800.0f, l.y + static_cast<float>(l.height)); ++y)
        for (int x = std::max(0, static_cast<int>(std::ceil(l.x))); x < std::min(1280.0f, l.x + static_cast<float>(l.width)); ++x) {
          const std::size_t k = 4 * (static_cast<std::size_t>(y) * 1280 + static_cast<std::size_t>(x));
          n += with[k] != without[k] || with[k + 1] != without[k + 1] || with[k + 2] != without[k + 2];
        }
      if (n > 0 && ++over <= 10)
        ADD_FAILURE() << "\"" << l.text << "\" at (" << l.x << ", " << l.y << ") over " << n << " pixels of the meridian or a symbol";
    }
    std::cout << v.name << ": " << drawn << " names drawn\n";
    drawnall += drawn;
    EXPECT_EQ(over, 0);
  }
  EXPECT_GT(drawnall, 50);
  for (const char* name : {"Acrux", "Hadar", "Betelgeuse", "Bellatrix", "Rigel", "Alnilam"})
    EXPECT_EQ(shown.count(name), 1u) << name;
}

// The Sun's flare is added after the ground: with the Sun set it was drawn on the ground. Milan, 2025-01-15
// (sunset about 16:05 UTC): at 16:50 the Sun is about 7 degrees down and the flare adds nothing; at 15:30 it is
// about 4 degrees up and the flare shows.
TEST_F(ChartFrame, TheSunSetHasNoFlareOnTheGround) {
  const Tdisplaywords saved = displaywords;
  displaywords = Tdisplaywords{};
  headless::Tscene scene;
  scene.width = 640, scene.height = 400;
  scene.azimuth = 240, scene.altitude = 10;
  scene.twilight = 1;
  const auto frame = [&](int hour, int minute, bool flare) {
    show_sun_flare = flare ? 1 : 0;
    scene.hour = hour, scene.minute = minute;
    headless::set(scene);
    headless::frame();
    return headless::pixels();
  };
  EXPECT_EQ(frame(16, 50, true), frame(16, 50, false)) << "a flare of the Sun set";
  EXPECT_NE(frame(15, 30, true), frame(15, 30, false)) << "no flare of the Sun up";
  displaywords = saved;
}

// The first view at the default settings draws the objects of the catalogues selected at the first start,
// never a dark nebula without magnitude (LDN 1641, 1647 and 1648 were drawn by their size), and no symbol that
// covers a quarter of the frame. (On the reduced sky every object is a Messier or NGC object.)
TEST_F(ChartFrame, TheFirstViewShowsTheCataloguesOfAWideFieldChart) {
  const Tdisplaywords saved = displaywords;
  displaywords = Tdisplaywords{};
  headless::Tscene scene;
  scene.width = 1280;
  scene.height = 800;
  std::vector<Tdrawndeepsky> drawnobjects;
  deepskylayerstate.drawnobjects = &drawnobjects;
  headless::set(scene);
  headless::frame();
  deepskylayerstate.drawnobjects = nullptr;
  // Only the symbol and outline passes: the picture pass may visit an object a second time.
  std::vector<std::pair<int, int>> drawndeepsky;
  for (const Tdrawndeepsky& d : drawnobjects)
    if (d.opacity < 0) drawndeepsky.emplace_back(d.row, d.offset);
  EXPECT_GT(drawndeepsky.size(), 50u);
  const double maxradius = std::sqrt(1280.0 * 800.0) / 4;  // a square of twice this side covers a quarter
  int checked = 0;
  for (const auto& [row, offset] : drawndeepsky) {
    ASSERT_GE(row, 0);
    const std::span<const std::uint8_t> block = sectordeepsky(row);
    ASSERT_LT(static_cast<std::size_t>(offset), block.size());
    const std::uint8_t* record = block.data() + offset;
    const std::uint8_t* end = block.data() + block.size();
    const int type = deepskyrecordtype(record), magnitude = deepskyrecordmagnitude(record);
    const std::uint32_t mask = recordmask(record);
    SCOPED_TRACE(::testing::Message() << "sector " << row << " offset " << offset << " type " << type << " mag " << magnitude);
    EXPECT_FALSE(type == deepskytype_darknebula && magnitude >= deepskynomagnitude);
    bool selected = false;
    for (int c = 0; c < selectabledeepskycatalogs; ++c)
      selected = selected || (firststartcatalogues[c] && deepskyincatalogue(c, mask, type));
    EXPECT_TRUE(selected);
    if (const std::uint8_t* size = deepskyfield(record, deepsky_size, end)) {
      const double half = std::sqrt(norm2(T3dvector(loadf3le(size)))) / std::sqrt(norm2(T3dvector(recordposition(record))));
      EXPECT_LT(half * chartview.sx, maxradius);
    }
    ++checked;
  }
  std::cout << "first view: " << checked << " deep-sky objects drawn\n";
  displaywords = saved;
}

// The fault finder itself: it finds an overlap, a label over another labelled object, and a repeated name.
TEST(LabelFaults, FindsOverlapsAndRepeats) {
  const auto label = [](const char* text, float x, float y, float ax, float ay, bool shown) {
    Tlabel l;
    l.text = text;
    l.x = l.x0 = x, l.y = l.y0 = y, l.width = 40, l.height = 10;
    l.anchorx = ax, l.anchory = ay, l.radiusx = l.radiusy = 2;
    l.shown = shown;
    return l;
  };
  EXPECT_TRUE(labelfaults({label("Vega", 0, 0, 20, -5, true), label("Deneb", 0, 20, 20, 15, true)}).empty());
  EXPECT_EQ(labelfaults({label("Vega", 0, 0, 20, -5, true), label("Deneb", 30, 5, 50, 0, true)}).size(), 2u);
  EXPECT_EQ(labelfaults({label("Vega", 0, 0, 20, -5, true), label("Deneb", 50, 50, 30, 5, false)}).size(), 1u);
  EXPECT_EQ(labelfaults({label("Vega", 0, 0, 20, -5, true), label("Vega", 0, 100, 20, 95, true)}).size(), 1u);
  EXPECT_TRUE(labelfaults({label("Vega", 0, 0, 20, -5, true), label("Vega", 0, 100, 20, 95, false)}).empty());
}

}  // namespace
