// The deep-sky layer in whole frames on the data folder the build generated: well-known objects land on the
// pixels their independently computed apparent places give, with the symbol of their type and their label.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chart/layers/deepsky.h"
#include "chart/layers/skylight.h"
#include "chart/view/display.h"
#include "core/base/projection.h"
#include "tests/chart/chartdatatest.h"
#include "tests/chart/charttestsupport.h"
#include "tests/chart/headless/headless.h"

namespace {

using charttest::degree;
using charttest::gnomonicpixel;

std::vector<Tdrawndeepsky> seen;

// Observed places from ERFA 2.0.0.1 (python3-erfa): azimuth (from north through east) and altitude without
// refraction, UT1 = UTC, for Milan (Brera) 45.4697 N, 9.1997 E, 128 m, from the J2000 positions of the
// catalogue the data folder is built from (M31 00 42 44.33 +41 16 07.5, M42 05 35 17.30 -05 23 28, NGC 7000
// 20 58 47.1 +44 19 48; M13 from SIMBAD, 16 41 41.24 +36 27 35.5; no proper motion):
//   /usr/bin/python3 -c "import erfa, math; d=math.pi/180
//   for n,ra,de,t in [('M31',10.684708,41.26875,(2025,1,15,19)),('M42',83.822083,-5.391111,(2025,1,15,21)),
//                      ('M13',250.421833,36.459861,(2025,7,15,21)),('NGC7000',314.69625,44.33,(2025,7,15,21))]:
//     u1,u2=erfa.dtf2d('UTC',t[0],t[1],t[2],t[3],0,0.0); r=erfa.atco13(ra*d,de*d,0,0,0,0,u1,u2,0.0,9.1997*d,
//     45.4697*d,128.0,0,0,0.0,10,0.5,0.55); print(n, r[0]/d, 90-r[1]/d)"
struct Treference {
  const char* label;
  int month, hour;     // 2025-month-15, UTC
  double azimuth, altitude;
  Tdeepskysymbol symbol;
};
const Treference references[] = {
    {"M31", 1, 19, 275.6463637199802, 61.917294385763626, Tdeepskysymbol::ellipse},
    {"M42", 1, 21, 174.39238113951097, 39.004889716281944, Tdeepskysymbol::square},
    {"M13", 7, 21, 214.5858928322609, 79.32550642017091, Tdeepskysymbol::circlecross},
    {"7000", 7, 21, 70.46797640331184, 50.668336329847044, Tdeepskysymbol::square},
};


class DeepSkyFrame : public charttest::ChartDataTest {};

TEST_F(DeepSkyFrame, WellKnownObjectsLandOnTheirPlacesWithTheirSymbolAndLabel) {
  deepskylayerstate.drawnobjects = &seen;
  for (const Treference& r : references) {
    SCOPED_TRACE(r.label);
    headless::Tscene scene;
    scene.month = r.month;
    scene.hour = r.hour;
    scene.projection = 0;
    scene.zoomstep = 75;  // 10.3 degrees across
    scene.azimuth = r.azimuth + 1;
    scene.altitude = r.altitude > 60 ? r.altitude - 2 : r.altitude + 2;
    headless::set(scene);
    displaywords.deepsky_labels = 1;
    displaywords.show_deepsky_images = 0;
    seen.clear();
    headless::frame();
    double ex, ey;
    gnomonicpixel(r.azimuth, r.altitude, scene.azimuth, scene.altitude, ex, ey);
    const Tdrawndeepsky* found = nullptr;
    for (const Tdrawndeepsky& s : seen)
      if (s.label == r.label) found = &s;
    ASSERT_NE(found, nullptr) << seen.size() << " objects drawn";
    // 1 pixel is 19 arcseconds here: the apparent place within 1.5 pixels.
    EXPECT_LE(std::hypot(found->x - ex, found->y - ey), 1.5) << found->x << " " << found->y << " expected " << ex << " " << ey;
    EXPECT_EQ(found->symbol, r.symbol);
  }
  deepskylayerstate.drawnobjects = nullptr;
}

// With the twilight simulated the bright sky takes off the deep-sky limit what it takes off the stars' limit:
// over Milan on 2025 January 15 (the view south-west, 40 degrees high) the symbols drawn at night thin out in
// the evening twilight (16:30 UTC, the Sun about 4 degrees down) and none is left in the afternoon's daylight (the
// objects shown for their size at night included).
TEST_F(DeepSkyFrame, TheBrightSkyHidesDeepSkyObjectsAsItHidesStars) {
  const Tdisplaywords saved = displaywords;
  deepskylayerstate.drawnobjects = &seen;
  const auto drawn = [](int hour, int minute, int& reduction, int& limit) {
    headless::Tscene scene;
    scene.hour = hour, scene.minute = minute;
    scene.twilight = 1;
    scene.azimuth = 225;
    scene.altitude = 40;
    headless::set(scene);
    displaywords.star_mag_daylight = 1;
    displaywords.show_deepsky_images = 0;
    seen.clear();
    headless::frame();
    reduction = skylightstate.starlimitreduction;
    limit = deepsky_limit_mag;
    return seen.size();
  };
  int nightreduction = 0, night = 0, twilightreduction = 0, twilight = 0, dayreduction = 0, day = 0;
  const std::size_t atnight = drawn(21, 0, nightreduction, night);
  const std::size_t attwilight = drawn(16, 30, twilightreduction, twilight);
  const std::size_t atday = drawn(12, 0, dayreduction, day);
  deepskylayerstate.drawnobjects = nullptr;
  displaywords = saved;
  EXPECT_EQ(nightreduction, 0);
  EXPECT_GT(twilightreduction, 0);
  EXPECT_EQ(twilight, night - twilightreduction) << "the deep-sky limit falls as the stars' does";
  EXPECT_EQ(day, night - dayreduction);
  EXPECT_GT(atnight, 20u);
  EXPECT_LT(attwilight, atnight);
  EXPECT_EQ(atday, 0u) << "deep-sky symbols in the daylight sky";
}

}  // namespace
