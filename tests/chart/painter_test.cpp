// The frame painter: its guards, the set-up of a frame, the order of the layers, negative mode, print mode,
// the questions and hand-offs after a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "chart/frame/painter.h"
#include "chart/view/canvas.h"
#include "chart/view/clock.h"
#include "core/base/timescales.h"
#include "core/solarsystem/minorbodies.h"
#include "platform/platform.h"
#include "raster/additive.h"
#include "tests/chart/charttestsupport.h"

namespace {

// The stages that ran, in order (the painter's probe).
std::vector<int> calls;
void recordstage(int stage) { calls.push_back(stage); }
// What a test does after a stage besides recording it.
void (*afterstage)(int stage) = nullptr;

// Annotation layers that count what the frame asks of them.
struct Tcountingannotations : Tannotationlayers {
  int cleared = 0, tracks = 0, texts = 0, callouts = 0;
  void cleartracks() override { ++cleared; }
  void drawtracks() override { ++tracks; }
  void drawtextlabels() override { ++texts; }
  void drawcallouts() override { ++callouts; }
};

// A telescope that points where the test says.
struct Tpointedtelescope : Ttelescopesource {
  double ra = 0, dec = 0;
  bool position(double& rightascension, double& declination) override {
    rightascension = ra;
    declination = dec;
    return true;
  }
};

class Painter : public charttest::ChartTest {
 protected:
  Painter() : ChartTest(80, 60) {}
  void SetUp() override {
    ChartTest::SetUp();
    calls.clear();
    afterstage = nullptr;
    stageprobe = [](int stage) {
      recordstage(stage);
      if (afterstage) afterstage(stage);
    };
    // No grid crosses the marks these tests look at.
    equatorial_lines = show_ecliptic_grid = show_galactic_grid = show_altaz_grid = 0;
    show_ecliptic = show_galactic_equator = show_meridian = 0;
    j2000matrix = identitymatrix;
    equatormatrix = identitymatrix;
    startdebug = 0;
  }
  void TearDown() override {
    startdebug = 0;
    ChartTest::TearDown();
  }
  Tcountingannotations annotations;
  Tpointedtelescope telescope;
  static int count(int stage) {
    int n = 0;
    for (int c : calls) n += c == stage;
    return n;
  }
  // The stages called, in order, without the set-up stages.
  static std::vector<std::string> layernames() {
    std::vector<std::string> out;
    for (int c : calls)
      if (c >= stage_clear) out.push_back(stagenames[c]);
    return out;
  }
  // Every display word that lets a layer run, and the layers of the libraries above the chart.
  void everythingon() {
    painterclients.annotations = &annotations;
    painterclients.telescope = &telescope;
    zoomstep = 50;
    show_milky_way = 1;
    show_deepsky_images = 1;
    show_zodiacal_light = 1;
    show_comets = 1;
    show_asteroids = 1;
    show_satellites = 1;
    show_constellation_figures = 1;
    constellation_names = 1;
    show_constellation_bounds = 1;
    outline_edit_used = 1;
    atmospheric_effects = 1;
    horizon_options = horizon_graduation | horizon_cardinalpoints | horizon_panorama;
    sky_marks = skymark_compass | skymark_zenith | skymark_earthshadow;
    screen_overlays = overlay_scalebar;
    show_sun_flare = 1;
    painterstate.show_sector_grid = 1;
    painterstate.show_profiling = 1;
    painterstate.image_registration_mode = 1;
    painterstate.outline_editor_mode = 1;
    startdebug = 1;
    skycamera.position = {1.5e11, 0, 0};  // 1 AU from the Sun: the corona may show
  }
};

TEST_F(Painter, NothingHappensWithoutATarget) {
  // Print mode without a canvas.
  printmode = 1;
  view_dirty = 1;
  paintsky(nullptr);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(view_dirty, 1);
  printmode = 0;
  // An empty clip record (a window of no size).
  rasterclip.width = 0;
  paintsky();
  EXPECT_TRUE(calls.empty());
  // No pixel memory on the screen.
  freebackbuffer();
  paintsky();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(view_dirty, 1);
}

TEST_F(Painter, AFrameClearsTheRedrawFlagAndMarksItselfReady) {
  view_dirty = 1;
  keep_tracks_once = 1;
  paintsky();
  EXPECT_EQ(view_dirty, 0);
  EXPECT_EQ(frame_ready, 1);
  EXPECT_EQ(keep_tracks_once, 0);
  EXPECT_EQ(count(stage_updatesky), 1);
  EXPECT_EQ(stagetimes[stage_updatesky].calls, 1);
  EXPECT_EQ(stagetimes[stage_clear].calls, 1);
  EXPECT_GE(stagetimes[stage_clear].ns, 0);
}

TEST_F(Painter, PointingFollowsOrientation) {
  struct {
    int orientation, before, after;
  } cases[] = {{1, 0, 2}, {4, 0, 1}, {0, 2, 0}, {2, 1, 0}, {3, 1, 0}, {5, 2, 0}, {1, 3, 3}, {4, 3, 3}, {0, 3, 3}};
  for (const auto& c : cases) {
    orientation_mode = c.orientation;
    pointing_mode = c.before;
    paintsky();
    EXPECT_EQ(pointing_mode, c.after) << c.orientation << " " << c.before;
  }
}

TEST(Limits, TheLimitsOfAField) {
  struct {
    double field;
    int offset, star, deepsky;
  } cases[] = {
      {1.0, 0, 612, 850},
      {1.0, 37, 649, 887},
      {0.001, 500, 2264, 2100},     // 612 + 1152 + 500; 850 + 750 + 500
      {1e-6, 500, 2500, 2500},      // clamped
      {100.0, -500, 200, 200},      // clamped
      {10.0, 0, 228, 600},
      {0.5, static_cast<int>(0x80000000u), 727, 925},  // "not set" counts as no offset (727.6, 925.2 truncated)
  };
  for (const auto& c : cases) {
    EXPECT_EQ(starlimitforfield(c.field, c.offset), c.star) << c.field << " " << c.offset;
    EXPECT_EQ(deepskylimitforfield(c.field, c.offset), c.deepsky) << c.field << " " << c.offset;
  }
  EXPECT_EQ(starlimitforfield(std::nan(""), 0), 200);
}

TEST_F(Painter, TheFrameSetsGeometryLimitsAndProjection) {
  chartview.field = 1.0;
  star_mag_offset = 37;
  deepsky_mag_offset = -20;
  projection_auto = 0;
  projectionkind = stereographic;
  paintsky();
  EXPECT_EQ(star_limit_mag, 649);
  EXPECT_EQ(deepsky_limit_mag, 830);
  EXPECT_EQ(projectionkind, stereographic);
  EXPECT_EQ(chartview.cx, 39);
  EXPECT_EQ(chartview.cy, 29);
  EXPECT_DOUBLE_EQ(chartview.hx, 1.0);
  EXPECT_DOUBLE_EQ(chartview.hy, 0.75);
  // Automatic projection: a field of exactly 0.25 is gnomonic, a wider one azimuthal equidistant.
  projection_auto = 1;
  chartview.field = 0.25;
  paintsky();
  EXPECT_EQ(projectionkind, gnomonic);
  chartview.field = 0.2500001;
  paintsky();
  EXPECT_EQ(projectionkind, azimuthalequidistant);
}

TEST_F(Painter, EpochsOfTheFrame) {
  currentjd = 2460000.5;
  days_since_j2000 = 12.0;
  paintsky();
  EXPECT_EQ(prev_days_since_j2000, 12.0);
  EXPECT_EQ(days_since_j2000, 2460000.5 - 2451545.0);
  EXPECT_DOUBLE_EQ(centuries_since_j1900, (2460000.5 - 2415020.0) / 36525.0);
  // Dates beyond a million years are held at the end of the range.
  currentjd = 1e12;
  paintsky();
  EXPECT_EQ(currenttt.year, 1000000);
  EXPECT_EQ(currenttt.month, 12);
  EXPECT_EQ(currenttt.second, 59);
  EXPECT_LT(currentjd, 1e12);
  currentjd = -1e12;
  paintsky();
  EXPECT_EQ(currenttt.year, -1000000);
  EXPECT_EQ(currenttt.day, 1);
  currentjd = 2451545.0;
}

// ---- The order of the layers ----------------------------------------------------------------------------------

TEST_F(Painter, ScreenLayersInOrderWithAdditiveLines) {
  everythingon();
  screencolours[0].red = screencolours[0].green = screencolours[0].blue = 200;  // bright: negative mode
  paintsky();
  const std::vector<std::string> expected = {
      "clear", "milkyway", "backgroundimages", "zodiacallight", "deepskypictures", "corona", "asteroids",
      "comets", "outlineeditor", "skyobjects", "constellationlinesover", "constellationnames",
      "constellationbounds", "solidbodies", "planets", "satellites", "atmosphereover", "grids", "labels", "panorama",
      "horizonline", "horizongraduation", "cardinalpoints", "belowhorizonnotice", "compass", "zenithmark",
      "scalebar", "earthshadow", "centrecross", "sunflare", "telescopemarker", "tracks", "fields", "textlabels",
      "objectmarks", "annotationlabels", "callouts", "sectorgrid", "profiling", "imagehelp", "outlinehelp",
      "negative"};
  EXPECT_EQ(layernames(), expected);
  // Set-up before the clear, in order.
  ASSERT_GE(calls.size(), 6u);
  EXPECT_EQ(std::vector<int>(calls.begin(), calls.begin() + 6),
            (std::vector<int>{stage_clock, stage_setup, stage_updatesky, stage_skylight, stage_backgroundcolours,
                              stage_marksectors}));
}

TEST_F(Painter, SolidLinesMoveTheAtmosphereAndTheFiguresUnderTheStars) {
  everythingon();
  linetype = 1;
  horizon_options = 0;
  paintsky();
  const auto names = layernames();
  const std::vector<std::string> head(names.begin(), names.begin() + 10);
  const std::vector<std::string> expected = {"clear", "milkyway", "backgroundimages", "zodiacallight",
                                             "deepskypictures", "corona", "atmosphere", "constellationlines",
                                             "asteroids", "comets"};
  EXPECT_EQ(head, expected);
  EXPECT_EQ(count(stage_atmosphere), 1);
  EXPECT_EQ(count(stage_atmosphereover), 0);
  EXPECT_EQ(count(stage_constellationlines), 1);
  EXPECT_EQ(count(stage_constellationlinesover), 0);
  // Without the panorama the filled horizon is drawn.
  EXPECT_EQ(count(stage_horizon), 1);
  EXPECT_EQ(count(stage_horizonline), 0);
}

TEST_F(Painter, ConditionsOfTheLayers) {
  everythingon();
  // Narrow fields and deep zooms leave out what cannot be seen there.
  zoomstep = 120;
  chartview.field = 0.02;
  observer_absolute = 1;  // in space (so the sky model says too): no horizon, no atmosphere
  observer_in_space = 1;
  show_altaz_grid = 1;    // the grid shows the zenith: no zenith mark
  startdebug = 0;         // no profiling overlay
  paintsky();
  for (int s : {stage_milkyway, stage_zodiacallight, stage_constellationlines, stage_constellationlinesover,
                stage_constellationbounds, stage_atmosphere, stage_atmosphereover, stage_horizon, stage_horizonline,
                stage_belowhorizonnotice, stage_zenithmark, stage_profiling})
    EXPECT_EQ(count(s), 0) << stagenames[s];
  EXPECT_EQ(count(stage_constellationnames), 1);
  EXPECT_EQ(count(stage_compass), 1);
  // Master switches.
  calls.clear();
  show_reference_lines = 0;
  show_constellations = 0;
  show_planets = 0;
  show_deepsky = 0;
  paintsky();
  for (int s : {stage_grids, stage_compass, stage_scalebar, stage_centrecross, stage_constellationnames,
                stage_planets, stage_solidbodies, stage_corona, stage_earthshadow, stage_milkyway,
                stage_backgroundimages, stage_deepskypictures})
    EXPECT_EQ(count(s), 0) << stagenames[s];
  EXPECT_EQ(count(stage_skyobjects), 1);  // always drawn; it reads the switches itself
  EXPECT_EQ(count(stage_labels), 1);
  observer_absolute = 0;
}

TEST_F(Painter, PrintLayersInOrderOnTheCanvas) {
  everythingon();
  printmode = 1;
  RecordingCanvas canvas;
  paintsky(&canvas);
  const std::vector<std::string> expected = {
      "clear", "milkyway", "backgroundimages", "zodiacallight", "deepskypictures", "corona", "cometsprint",
      "printimage", "asteroids", "comets", "outlineeditor", "skyobjects", "constellationlinesover",
      "constellationnames", "constellationbounds", "solidbodies", "planets", "satellites", "grids", "labels",
      "horizon", "horizongraduation", "cardinalpoints", "belowhorizonnotice", "compass", "zenithmark", "scalebar",
      "earthshadow", "tracks", "fields", "textlabels", "objectmarks", "annotationlabels", "callouts"};
  EXPECT_EQ(canvas.layers(), expected);
  // Every layer is closed.
  EXPECT_EQ(canvas.named("endlayer").size(), expected.size());
  EXPECT_EQ(frame_ready, 0);
}

// ---- Colours and negative mode ----------------------------------------------------------------------------------

TEST_F(Painter, ADarkBackgroundClearsTheFrame) {
  show_horizon = 0;  // the ground would cover the corner looked at
  show_planets = 0;  // and so would a name of the crowded planets, once a loaded font gives the names a size
  screencolours[0].red = 0x7F;
  screencolours[0].green = 0x80;
  screencolours[0].blue = 0x80;  // 383: not bright
  paintsky();
  EXPECT_EQ(negativemode, 0);
  EXPECT_EQ(pixel(5, 5), 0x7F8080u);
  EXPECT_EQ(chartcolours, screencolours.data());
}

void addlight(int stage) {
  if (stage != stage_skyobjects) return;
  addpixel(10, 10, 0x202020);
  // The layers draw with the negative table in a negative frame.
  EXPECT_EQ(chartcolours, negativecolours.data());
}

TEST_F(Painter, ABrightBackgroundDrawsInNegativeMode) {
  show_horizon = 0;  // the ground would cover the corner looked at
  show_planets = 0;  // and so would a name of the crowded planets, once a loaded font gives the names a size
  screencolours[0].red = screencolours[0].green = screencolours[0].blue = 0x80;  // 384
  afterstage = addlight;
  paintsky();
  EXPECT_EQ(negativemode, 1);
  // The negative of grey 128 is 127; the filter turns it back into 128.
  EXPECT_EQ(pixel(5, 5), 0x808080u);
  // Light added on the dark negative background becomes darkening of the bright one: 255 - (127 + 32) = 96.
  EXPECT_EQ(pixel(10, 10), 0x606060u);
  EXPECT_EQ(*raster::pixelat(5, 5) >> 24, 0u);
  EXPECT_EQ(chartcolours, screencolours.data());
}

TEST_F(Painter, PrintingNeverUsesNegativeMode) {
  screencolours[0].red = screencolours[0].green = screencolours[0].blue = 0xFF;
  printmode = 1;
  RecordingCanvas canvas;
  clearframebuffer(0x123456);
  paintsky(&canvas);
  const auto fills = canvas.named("fillrect");
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].colour, 0xFFFFFFu);  // the print background
  EXPECT_EQ(fills[0].values, (std::vector<float>{0, 0, 79, 59}));
  EXPECT_EQ(chartcolours, printcolours.data());
  EXPECT_EQ(pixel(3, 3), 0x123456u);  // the frame buffer is not touched
  // A vector export gets no background fill.
  canvas.calls.clear();
  canvas.metafile = true;
  paintsky(&canvas);
  EXPECT_TRUE(canvas.named("fillrect").empty());
}

// ---- Screen marks ---------------------------------------------------------------------------------------------

TEST_F(Painter, TheCentreCross) {
  show_horizon = 0;  // its line passes through the centre here
  paintsky();
  const int cx = 39, cy = 29;
  // Additive lines in the colour of item 19 (green): the spans whole, the anti-aliased vertical lines at least
  // half lit.
  auto green = [](std::uint32_t p) { return (p & 0xFF00FFu) == 0 && (p >> 8) >= 0x80; };
  for (int d : {5, 12, 20}) {
    EXPECT_EQ(pixel(cx - d, cy), 0x00FF00u) << d;
    EXPECT_EQ(pixel(cx + d, cy), 0x00FF00u) << d;
    EXPECT_TRUE(green(pixel(cx, cy - d))) << d;
    EXPECT_TRUE(green(pixel(cx, cy + d))) << d;
  }
  for (int d : {0, 3, 21}) EXPECT_EQ(pixel(cx + d, cy), 0u) << d;
  show_centre_cross = 0;
  paintsky();
  EXPECT_EQ(pixel(cx - 12, cy), 0u);
}

TEST_F(Painter, TheTelescopeMarker) {
  show_horizon = 0;  // its line passes through the centre here
  paintsky();
  EXPECT_EQ(pixel(39 + 12, 29 + 1), 0u);
  // A telescope pointing at right ascension 90 degrees, declination 0: the view centre (+z) here.
  telescope.ra = charttest::kPi / 2;  // the view centre (+z) here
  telescope.dec = 0;
  painterclients.telescope = &telescope;
  show_centre_cross = 0;
  paintsky();
  EXPECT_NE(pixel(39 + 12, 29), 0u);
  EXPECT_NE(pixel(39, 29 - 12), 0u);
  EXPECT_EQ(pixel(39 + 2, 29), 0u);
  int ring = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      const double r = std::hypot(x + 0.5 - 39, y + 0.5 - 29);
      if (r > 18.5 && r < 21.5 && pixel(x, y)) ++ring;
    }
  EXPECT_GT(ring, 80);  // a circle of radius 20
}

// ---- Forced values around the sky-object passes and the drag ------------------------------------------------------

TEST_F(Painter, TheSkyObjectPassesPutTheirForcedValuesBack) {
  deepsky_by_size = 0;
  show_stars = 1;
  show_deepsky_images = 1;
  paintsky();
  EXPECT_EQ(count(stage_deepskypictures), 1);
  EXPECT_EQ(count(stage_skyobjects), 1);
  EXPECT_EQ(deepsky_by_size, 0);
  EXPECT_EQ(show_stars, 1);
  EXPECT_EQ(deepsky_image_pass, 1);
}

void changewords(int stage) {
  if (stage != stage_skyobjects) return;
  show_altaz_grid = 9;
  equatorial_lines = 9;
  show_ecliptic_grid = 9;
  show_constellation_bounds = 9;
  star_limit_mag = 9;
  deepsky_limit_mag = 9;
}

TEST_F(Painter, ADragFramePutsTheDisplayWordsBack) {
  afterstage = changewords;
  painterstate.view_dragging = 1;
  show_altaz_grid = 1;
  equatorial_lines = 2;
  paintsky();
  EXPECT_EQ(show_altaz_grid, 1);
  EXPECT_EQ(equatorial_lines, 2);
  EXPECT_EQ(show_ecliptic_grid, 0);
  EXPECT_EQ(show_constellation_bounds, 0);
  EXPECT_EQ(star_limit_mag, starlimitforfield(chartview.field, 0));
  painterstate.view_dragging = 0;
  paintsky();
  EXPECT_EQ(show_altaz_grid, 9);
}

// ---- Tracks, clock, questions and hand-offs -------------------------------------------------------------------

TEST_F(Painter, TracksAreClearedWhenTheSiteOrTheModesChange) {
  painterclients.annotations = &annotations;
  const int& trackresets = annotations.cleared;
  paintsky();  // the first frame: the modes (0, 0) are those remembered
  EXPECT_EQ(trackresets, 0);
  site_changed = 1;
  paintsky();
  EXPECT_EQ(trackresets, 1);
  site_changed = 0;
  paintsky();
  EXPECT_EQ(trackresets, 1);
  orientation_mode = 2;
  paintsky();
  EXPECT_EQ(trackresets, 2);
  // A loaded situation may keep the tracks through one change.
  orientation_mode = 1;  // pointing becomes 2
  keep_tracks_once = 1;
  paintsky();
  EXPECT_EQ(trackresets, 2);
  EXPECT_EQ(keep_tracks_once, 0);
  // Every frame draws the annotation layers, in the annotations' order.
  EXPECT_EQ(annotations.tracks, 5);
  EXPECT_EQ(annotations.texts, 5);
  EXPECT_EQ(annotations.callouts, 5);
}

// A window whose pacing timer always starts.
struct Tpacingwindow : Tclockwindow {
  bool starttimer(std::int64_t) override { return true; }
  void killtimer() override {}
  void interpolationended() override {}
};
Tpacingwindow pacingwindow;

// A paced animation whose next fixed step is not due yet (100 s after the last, which was just now): the clock
// starts its timer and the frame ends.
void waitforthenextstep() {
  animating = 1;
  anim_mode = 0;
  anim_wait = 100.0;
  star_twinkling = 0;
  simulationclock.state.clockrestart = false;
  simulationclock.state.lastticks = platform::monotonicms();
  simulationclock.window = &pacingwindow;
}

TEST_F(Painter, TheClockMayEndTheFrameBeforeDrawing) {
  clearframebuffer(0x010203);
  waitforthenextstep();
  view_dirty = 1;
  paintsky();
  EXPECT_EQ(view_dirty, 0);
  EXPECT_EQ(pixel(1, 1), 0x010203u);
  EXPECT_EQ(calls, std::vector<int>{stage_clock});
  EXPECT_TRUE(simulationclock.timerpending());
  animating = 0;
}

void toomanystars(int stage) {
  if (stage == stage_skyobjects) raisestarprompt();
}

TEST_F(Painter, TheStarQuestionWaitsForTheWindowAfterTheFrame) {
  afterstage = toomanystars;
  star_mag_offset = 300;
  paintsky();
  // Raised inside the frame, left for the window to ask after it; not raised again while it waits.
  EXPECT_EQ(painterstate.starprompt_pending, 1);
  EXPECT_EQ(starprompt_armed, 0);
  painterstate.starprompt_pending = 0;
  paintsky();
  EXPECT_EQ(painterstate.starprompt_pending, 0);
  EXPECT_EQ(count(stage_skyobjects), 2);
  EXPECT_EQ(star_mag_offset, 300);
}

TEST_F(Painter, TheFirstCompleteFrameIsMarked) {
  waitforthenextstep();
  paintsky();
  EXPECT_EQ(painterstate.firstframedone, 0);  // not a complete frame
  animating = 0;
  paintsky();
  EXPECT_EQ(painterstate.firstframedone, 1);
}

// ---- Print labels ------------------------------------------------------------------------------------------------

void printlabel(int stage) {
  if (stage == stage_skyobjects) queuelabel(0, 20.0f, 20.0f, 3.0f, 3.0f, &printobjects.printlabelfont, printdc, "Vega");
}

TEST_F(Painter, PrintLabelsAreDrawnThroughTheCanvas) {
  afterstage = printlabel;
  show_horizon = 0;  // the horizon layer writes its cardinal points and notice through the canvas too
  show_planets = 0;  // and the bodies layer their names
  printmode = 1;
  RecordingCanvas canvas;
  paintsky(&canvas);
  const auto texts = canvas.named("text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Vega");
  const auto fonts = canvas.named("setfont");
  ASSERT_FALSE(fonts.empty());
  EXPECT_EQ(fonts.back().values[0], 30.0f);  // the print label font's height
  EXPECT_EQ(printdc, static_cast<void*>(&canvas));
}

}  // namespace
