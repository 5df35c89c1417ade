// The stars layer on small skies put straight into the sector store: the walk, names and corrections, the
// limits, labels, double-star orbits, the far observer, the star question, twinkling, colours and discs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "chart/frame/stages.h"
#include "chart/layers/solarsystem.h"
#include "chart/layers/stardiscs.h"
#include "chart/layers/stars.h"
#include "chart/view/camera.h"
#include "chart/view/canvas.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "raster/additive.h"
#include "raster/sprites.h"
#include "sky/corrections.h"
#include "sky/names.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "tests/chart/charttestsupport.h"
#include "tests/chart/sectortestsupport.h"

namespace {

using charttest::ChartTest;

using charttest::lightyear;

// A star record in the direction (x, y, 1) of the view, 10 light years away.
Tstarrecord star(double x, double y, int magnitude) { return charttest::stardirection(x, y, magnitude); }

std::vector<Tdrawnstar>& drawn = charttest::drawnstars;

class Stars : public ChartTest {
 protected:
  Stars() : ChartTest(400, 300) {}
  void SetUp() override {
    ChartTest::SetUp();
    ASSERT_EQ(allocsectorstore(), sector_ok);
    resetstarlayer();
    starlayerstate.drawnstars = &drawn;
    drawn.clear();
    charttest::smallskyview();
    animating = 0;
  }
  void TearDown() override {
    resetstarlayer();
    freesectorstore();
    observer_far = 0;
    animating = 0;
    ChartTest::TearDown();
  }
  // Puts the records into sector s as its whole block and marks it in view; the byte offset of each record.
  static std::vector<int> putsector(int s, const std::vector<Tstarrecord>& records) {
    return charttest::putstarsector(s, records);
  }
  static std::vector<int> magnitudes() {
    std::vector<int> m;
    for (const Tdrawnstar& d : drawn) m.push_back(d.magnitude);
    return m;
  }
};

TEST_F(Stars, TheWalkOfASectorEndsAtItsFirstRecordFainterThanTheLimit) {
  // Sorted brightest first, but for a bright record placed after a faint one: the walk never reaches it.
  putsector(3, {star(0, 0, 100), star(0.01, 0, 300), star(0.02, 0, 500), star(0.03, 0, 700), star(0.04, 0, 200)});
  drawstarsector(3);
  EXPECT_EQ(magnitudes(), (std::vector<int>{100, 300, 500}));
  EXPECT_EQ(starsdrawn, 3);
  // A sector that is not in view draws nothing; neither does one with the stars switched off.
  drawn.clear();
  sectorstore.headers[3].visible = 0;
  drawstarsector(3);
  EXPECT_TRUE(drawn.empty());
  sectorstore.headers[3].visible = 1;
  show_stars = 0;
  drawstarsector(3);
  EXPECT_TRUE(drawn.empty());
}

TEST_F(Stars, TheWalkReadsOnlyTheBytesOfTheLevelTheLimitNeeds) {
  const auto offsets = putsector(5, {star(0, 0, 100), star(0.01, 0, 150), star(0.02, 0, 180)});
  // Level 6 (a limit of 6.50) ends after the second record.
  sectorstore.headers[5].starlevelbytes[6] = offsets[2];
  star_limit_mag = 650;
  drawstarsector(5);
  EXPECT_EQ(magnitudes(), (std::vector<int>{100, 150}));
}

TEST_F(Stars, LimitsChooseTheirLevels) {
  const struct {
    int limit, level;
  } cases[] = {{50, 1}, {99, 1}, {199, 1}, {200, 2}, {650, 6}, {1899, 18}, {1999, 19}, {2500, 19}, {-100, 1}};
  for (const auto& c : cases) EXPECT_EQ(starlevelforlimit(c.limit), c.level) << c.limit;
}

TEST_F(Stars, StarsOutsideTheScreenAreNotDrawn) {
  putsector(2, {star(0, 0, 100), star(0.5, 0, 200), star(0, -0.3, 250), star(0.05, 0.05, 300)});
  drawstarsector(2);
  EXPECT_EQ(magnitudes(), (std::vector<int>{100, 300}));
  // The first lands on the centre pixel.
  ASSERT_FALSE(drawn.empty());
  EXPECT_NEAR(drawn[0].x, chartview.cx, 1e-6);
  EXPECT_NEAR(drawn[0].y, chartview.cy, 1e-6);
}

TEST_F(Stars, CorrectedRecordsAreDrawnFromTheCorrectionsWithTheirNames) {
  std::vector<Tstarrecord> sector = {star(0, 0, 100), star(0.01, 0, 200), star(0.02, 0, 300)};
  const auto offsets = putsector(7, sector);
  // The second record is replaced (moved and brightened), the third deleted.
  // The star overlay as its loader leaves it: sector 7's pairs, the other sectors' lists empty.
  Tcorrections& overlay = starcorrections;
  ASSERT_GT(encodestarrecord(star(-0.02, 0.01, 150), overlay.records), 0);
  overlay.pairs = {-1, -1, offsets[1], 0, offsets[2], -1, -1, -1};
  overlay.first.assign(static_cast<std::size_t>(sectorcount), 0);
  overlay.first[7] = 2;
  // Names: the sector's entries keyed by record offsets (the table starts empty: no name files here).
  ASSERT_TRUE(setname(skynames.stars, 7, static_cast<std::uint32_t>(offsets[0]), "Prima"));
  ASSERT_TRUE(setname(skynames.stars, 7, static_cast<std::uint32_t>(offsets[1]), "Seconda@Altro nome"));
  show_star_names = 1;
  drawstarsector(7);
  drawstarsector(-2);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].row, 7);
  EXPECT_EQ(drawn[0].offset, offsets[0]);
  EXPECT_EQ(drawn[1].row, -2);
  EXPECT_EQ(drawn[1].magnitude, 150);
  // Both keep their names (the first of the names of an entry).
  ASSERT_EQ(labelqueue.count, 2);
  EXPECT_EQ(labelqueue.entries[0].text, "Prima");
  EXPECT_EQ(labelqueue.entries[1].text, "Seconda");
}

TEST_F(Stars, LabelsFollowTheirPrecedence) {
  Tstarrecord r = star(0, 0, 100);
  r.mask |= 1u << star_propername | 1u << star_bayer | 1u << star_flamsteed;
  r.propername = "Vega@Wega";
  r.bayer = {0, 0, 0, 0};  // alpha
  r.flamsteed = {0, 3, 0, 0};
  std::vector<std::uint8_t> bytes;
  ASSERT_GT(encodestarrecord(r, bytes), 0);
  const std::uint8_t* b = bytes.data();
  const std::uint8_t* e = b + bytes.size();
  bool isname = false, greek = false;
  const auto label = [&](const char* tablename) { return starlabel(b, e, tablename, isname, greek); };
  show_star_names = show_bayer_letters = show_flamsteed_numbers = 1;
  EXPECT_EQ(label("Nome"), "Nome");
  EXPECT_TRUE(isname);
  EXPECT_EQ(label(nullptr), "Vega");
  show_star_names = 0;
  EXPECT_EQ(label("Nome"), std::string(1, static_cast<char>(177)));
  EXPECT_FALSE(isname);
  printmode = 1;
  EXPECT_EQ(label(nullptr), "a");
  EXPECT_TRUE(greek);
  printmode = 0;
  show_bayer_letters = 0;
  EXPECT_EQ(label(nullptr), "3");
  show_flamsteed_numbers = 0;
  EXPECT_EQ(label(nullptr), "");
  // Bayer forms: a Latin letter, a superscript, a component letter; a Flamsteed number with its component.
  const struct {
    Tbayerfield bayer;
    const char* text;
  } bayers[] = {{{0, 0x80 | 'b', 0, 0}, "b"}, {{0, 3, 2, 0}, "\xB4" "2"}, {{0, 23, 1, 'A'}, "\xC8" "1A"}};
  show_bayer_letters = 1;
  for (const auto& c : bayers) {
    Tstarrecord s = star(0, 0, 100);
    s.mask |= 1u << star_bayer;
    s.bayer = c.bayer;
    std::vector<std::uint8_t> sb;
    ASSERT_GT(encodestarrecord(s, sb), 0);
    EXPECT_EQ(starlabel(sb.data(), sb.data() + sb.size(), nullptr, isname, greek), c.text);
  }
  show_bayer_letters = 0;
  show_flamsteed_numbers = 1;
  Tstarrecord f = star(0, 0, 100);
  f.mask |= 1u << star_flamsteed;
  f.flamsteed = {0, 61, 0, 'B'};
  std::vector<std::uint8_t> fb;
  ASSERT_GT(encodestarrecord(f, fb), 0);
  EXPECT_EQ(starlabel(fb.data(), fb.data() + fb.size(), nullptr, isname, greek), "61B");
}

TEST_F(Stars, AVariableStarFainterThanTheLimitInTheCatalogueIsNeverDrawn) {
  Tstarrecord bright = star(0, 0, 500);  // catalogue 5.00, now 6.50: too faint
  bright.mask |= 1u << star_variable;
  bright.variable.model = 1;
  bright.variable.basemagnitude = 650;
  Tstarrecord now = star(0.01, 0, 550);  // now 3.00
  now.mask |= 1u << star_variable;
  now.variable.model = 4;
  now.variable.basemagnitude = 700;
  now.variable.amplitude = -400;
  Tstarrecord faint = star(0.02, 0, 700);  // catalogue 7.00, now 3.00: the walk stops before it
  faint.mask |= 1u << star_variable;
  faint.variable.model = 4;
  faint.variable.basemagnitude = 700;
  faint.variable.amplitude = -400;
  putsector(4, {bright, now, faint});
  drawstarsector(4);
  EXPECT_EQ(magnitudes(), (std::vector<int>{300}));
}

TEST_F(Stars, GscNonStellarObjectsAreHidden) {
  Tstarrecord a = star(0, 0, 100), b = star(0.01, 0, 200);
  a.mask |= 1u << star_gscnonstellar;
  b.mask |= 1u << star_gscdefect;
  putsector(6, {a, b, star(0.02, 0, 300)});
  drawstarsector(6);
  EXPECT_EQ(magnitudes(), (std::vector<int>{300}));
  drawn.clear();
  hide_gsc_nonstellar = 0;
  drawstarsector(6);
  EXPECT_EQ(magnitudes(), (std::vector<int>{100, 200, 300}));
}

// A double star with its orbit in the plane of the sky (P right, Q up) and a semi-major axis of `pixels`.
Tstarrecord doublestar(double pixels, double eccentricity) {
  Tstarrecord r = star(0, 0, 100);
  r.mask |= 1u << star_double;
  r.orbit.p = {1, 0, 0};
  r.orbit.q = {0, 1, 0};
  r.orbit.periastron = 2451545.0;
  r.orbit.period = 365.25 * 50;
  r.orbit.eccentricity = static_cast<float>(eccentricity);
  r.orbit.semimajoraxis = static_cast<float>(pixels / chartview.sx * 10 * lightyear);
  return r;
}

TEST_F(Stars, AnOrbitIsDrawnOnlyWhenItsSemiMajorAxisSpansMoreThanFourPixels) {
  RecordingCanvas canvas;
  printmode = 1;
  chartcolours = printcolours.data();
  painterstate.printcanvas = &canvas;
  printdc = &canvas;
  putsector(1, {doublestar(3.5, 0.5)});
  drawstarsector(1);
  EXPECT_TRUE(canvas.named("line").empty());
  canvas.calls.clear();
  putsector(1, {doublestar(40, 0.5)});
  drawstarsector(1);
  const auto lines = canvas.named("line");
  // Centre to periastron, centre to the semi-latus rectum, 72 segments of the ellipse.
  EXPECT_EQ(lines.size(), 74u);
  // Tilted towards the observer, the near half of the orbit is drawn in the full colour, the far one dimmed.
  canvas.calls.clear();
  Tstarrecord tilted = doublestar(40, 0.5);
  tilted.orbit.q = {0, std::sqrt(0.5f), -std::sqrt(0.5f)};
  putsector(1, {tilted});
  drawstarsector(1);
  const std::uint32_t full = chartcolours[colour_orbits].rgb();
  const std::uint32_t dimmed = averagecolor(full, chartcolours[colour_background].rgb());
  int nfull = 0, ndimmed = 0;
  for (const auto& l : canvas.named("line")) (l.colour == full ? nfull : ndimmed) += l.colour == full || l.colour == dimmed;
  EXPECT_GT(nfull, 30);
  EXPECT_GT(ndimmed, 30);
  printmode = 0;
  painterstate.printcanvas = nullptr;
}

TEST_F(Stars, AFarObserverSeesMagnitudesChangeWithDistance) {
  observer_far = 1;
  putsector(0, {star(0, 0, 100)});
  sectorstore.headers[0].visible = 0;
  // Nine times the star's distance behind the Sun, along the line of sight: the star is ten times farther.
  T3dvector d(0, 0, 1);
  skycamera.position = d * (-90 * lightyear);
  drawskyobjects();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_NEAR(drawn[0].magnitude, 100 + 500, 1);  // 5 log10(10) magnitudes
  for (int s = 0; s < sectordepthstart[1]; ++s) EXPECT_EQ(sectorstore.headers[static_cast<std::size_t>(s)].visible, 1);
  skycamera.position = {0, 0, 0};
}

TEST_F(Stars, TheHoverStarIsAPlaceThatNeverOutlivesItsSector) {
  const auto offsets = putsector(9, {star(0, 0, 100), star(0.01, 0, 200)});
  const Tstarref ref{9, offsets[1]};
  const Tstarrecordview v = resolvestar(ref);
  ASSERT_NE(v.record, nullptr);
  EXPECT_EQ(starrecordmagnitude(v.record), 200);
  EXPECT_EQ(resolvestar({9, offsets[1] + 1000}).record, nullptr);
  // The sector's data freed: the reference resolves to nothing instead of dangling.
  ASSERT_EQ(loadsectorstars(9, 0), sector_ok);
  EXPECT_EQ(resolvestar(ref).record, nullptr);
  hoverstar = ref;
  drawskyobjects();
  EXPECT_EQ(hoverstar, Tstarref{});
}

TEST_F(Stars, TooManyStarsRaiseTheQuestionOnceAndReArmIt) {
  std::vector<Tstarrecord> many;
  for (int i = 0; i < 5; ++i) many.push_back(star(0.01 * i, 0, 100 + i));
  putsector(0, many);
  maxstars = 2;
  star_mag_offset = 0;
  drawskyobjects();
  EXPECT_EQ(painterstate.starprompt_pending, 0) << "only a raised limit asks";
  star_mag_offset = 100;
  drawskyobjects();
  EXPECT_EQ(painterstate.starprompt_pending, 1);
  EXPECT_EQ(starprompt_armed, 0);
  painterstate.starprompt_pending = 0;
  drawskyobjects();
  EXPECT_EQ(painterstate.starprompt_pending, 0) << "asked once";
  // A frame with fewer than half of maxstars re-arms it.
  maxstars = 20;
  drawskyobjects();
  EXPECT_EQ(starprompt_armed, 1);
}

// Frames of an animation with the deep-sky pictures shown (their pass draws no star) after "No" to the
// question: it is asked once, not at every frame; a frame whose stars are fewer than half of maxstars arms it
// again.
TEST_F(Stars, AfterNoTheQuestionIsNotAskedAgainAtEveryFrame) {
  std::vector<Tstarrecord> many;
  for (int i = 0; i < 5; ++i) many.push_back(star(0.01 * i, 0, 100 + i));
  putsector(0, many);
  maxstars = 2;
  star_mag_offset = 100;
  show_deepsky = 1;
  show_deepsky_images = 1;
  int asked = 0;
  for (int frame = 0; frame < 11; ++frame) {
    drawstage(stage_deepskypictures);
    drawstage(stage_skyobjects);
    if (painterstate.starprompt_pending) ++asked;
    painterstate.starprompt_pending = 0;  // answered "No"
  }
  EXPECT_EQ(asked, 1);
  maxstars = 20;
  drawstage(stage_deepskypictures);
  drawstage(stage_skyobjects);
  EXPECT_EQ(starprompt_armed, 1);
  star_mag_offset = 0;
  starprompt_armed = 1;
}

TEST_F(Stars, TwinklingStaysWithinItsRange) {
  // The generator of the lattice: state x 1812433253 + 12345 from 1 (python3: ((s * 1812433253 + 12345) &
  // 0xffffffff) >> 16 & 32767).
  starlayerstate.twinkleseed = 1;
  const int expected[] = {27655, 31923, 10872, 31177, 23952};
  for (const int e : expected) EXPECT_EQ(twinklerand(), e);
  inittwinkletable();
  double lo = 0, hi = 0;
  for (int i = 0; i < 20000; ++i) {
    const double n = twinklenoise(i * 0.37, i * 7919);
    lo = std::min(lo, n), hi = std::max(hi, n);
  }
  EXPECT_GE(lo, -2.44);
  EXPECT_LE(hi, 2.44);
  EXPECT_LT(lo, -1.0);
  EXPECT_GT(hi, 1.0);
  // The weight never passes 2.5, so a magnitude moves by at most 0.375 mag (38 hundredths once truncated) and
  // a class stays in 0..19.
  for (const double w : {0.0, 0.4, 0.6, 1.3, 2.5})
    for (const int r : {0, 1, 2, 3, 16383, 32766, 32767}) {
      EXPECT_LE(std::abs(twinklemagnitude(500, w, r) - 500), 38);
      for (const int k : {0, 5, 18, 19}) {
        const int moved = twinkleclass(k, w, r);
        EXPECT_GE(moved, 0);
        EXPECT_LE(moved, 19);
        EXPECT_LE(moved - k, w > 1.2 ? 2 : w > 0.5 ? 1 : 0);
      }
    }
  EXPECT_EQ(twinklemagnitude(500, 2.5, 0), 537);
  EXPECT_EQ(twinklemagnitude(500, 2.5, 32767), 462);  // 462.5 truncated
  EXPECT_EQ(twinkleclass(20, 2.5, 3), 20) << "the Wolf-Rayet class does not twinkle";
  for (int i = 0; i < 1000; ++i) EXPECT_LE(twinkleweight(i, i * 13, 2451545.0 + i * 0.001), 2.5);
}

TEST_F(Stars, TwinklingDrawsFromTheJitterSequence) {
  putsector(0, {star(0, 0, 100)});
  star_twinkling = 1;
  animating = 1;
  const std::uint32_t before = starlayerstate.jitterstate;
  drawstarsector(0);
  EXPECT_NE(starlayerstate.jitterstate, before);
  animating = 2;  // twinkling runs only while animating is exactly 1
  const std::uint32_t after = starlayerstate.jitterstate;
  drawstarsector(0);
  EXPECT_EQ(starlayerstate.jitterstate, after);
}

// Stars beside the right edge of a wide sky, every one off the frame: the faint ones light nothing, the glow of the
// bright one reaches in. The frame and the count are those of the walk that projects every star (the
// one that records the stars drawn).
TEST_F(Stars, StarsBesideTheFrameDrawWhatTheirGlowReachesAndAreCounted) {
  ASSERT_EQ(createstarbitmaps(0), 0);
  projectionkind = azimuthalequidistant;
  chartview.field = 1.0;
  setchartgeometry();
  initprojection();
  const int bright = star_limit_mag - 1200;  // the brightest row
  const int radius = starbitmaps.at(starspriterow(starbrightness(star_limit_mag, bright)), starspriteclass(6)).radius;
  ASSERT_GT(radius, 24);
  // Angles to the right of the view direction: the sector's centre lies radius - 8 pixels past the last column.
  const double edge = (399 - chartview.cx) * chartview.ux, a = edge + (radius - 8) * chartview.ux;
  putsector(0, {star(std::tan(a), 0, bright), star(std::tan(a + 0.004), 0.003, 580), star(std::tan(a), -0.004, 590),
                star(std::tan(a - 0.003), 0, 600)});
  const auto frame = [](bool recorded) {
    clearframebuffer(0);
    drawn.clear();
    starlayerstate.drawnstars = recorded ? &drawn : nullptr;
    drawskyobjects();
    starlayerstate.drawnstars = &drawn;
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) pixels.push_back(pixel(x, y));
    return std::pair{pixels, starsdrawn};
  };
  const auto projected = frame(true);
  ASSERT_EQ(drawn.size(), 4u);
  for (const Tdrawnstar& d : drawn) EXPECT_GT(d.x, 399 + 4);
  const auto walked = frame(false);
  EXPECT_EQ(walked.second, 4);
  EXPECT_EQ(walked.first, projected.first);
  EXPECT_FALSE(lit().empty());
  freestarbitmaps();
}

TEST_F(Stars, ColourIndicesChooseSpriteClassesAndPrintColours) {
  // floor((6829 ci + 243007) / 65536) up to +0.20, floor((2850 ci + 323970) / 65536) above, by hand.
  const struct {
    int ci, cls, index;
  } cases[] = {{-40, 0, 0}, {-30, 0, 2}, {0, 3, 18}, {20, 5, 28}, {21, 5, 29}, {65, 7, 38},
               {150, 11, 57}, {200, 13, 68}, {210, 14, 80}, {300, 17, 89}, {400, 18, 89}};
  for (const auto& c : cases) {
    EXPECT_EQ(colourclassofindex(c.ci), c.cls) << c.ci;
    EXPECT_EQ(spectralindexofindex(c.ci), c.index) << c.ci;
  }
}

TEST_F(Stars, TheStarColourTableIsTheSpectralTableMadeMoreSaturated) {
  // Rows of the table by spectrum code: red, green, blue weights as stored and the sprite class.
  const struct {
    unsigned code;
    float red, green, blue;
    int cls;
  } rows[] = {{0, 500, 1050, 1450, 0},   {25, 950, 1025, 1025, 5}, {42, 1060, 1060, 880, 8},
              {77, 1750, 810, 440, 16},  {80, 1720, 820, 460, 15}, {90, 1540, 880, 580, 19},
              {91, 1570, 870, 560, 13},  {109, 880, 1035, 1085, 20}, {120, 800, 1040, 1160, 20},
              {121, 1000, 1000, 1000, 6}};
  for (const auto& r : rows) {
    const Tspectralcolour& e = spectraltable(r.code);
    EXPECT_FLOAT_EQ(e.red, (r.red - 1000) * 1.5f + 1000) << r.code;
    EXPECT_FLOAT_EQ(e.green, (r.green - 1000) * 1.5f + 1000) << r.code;
    EXPECT_FLOAT_EQ(e.blue, (r.blue - 1000) * 1.5f + 1000) << r.code;
    EXPECT_EQ(e.colourclass, r.cls) << r.code;
  }
  // The end entry and codes beyond it read the "?" entry: a white star of class 6.
  for (const unsigned code : {122u, 500u, 65535u}) {
    EXPECT_FLOAT_EQ(spectraltable(code).red, 1000);
    EXPECT_EQ(spectraltable(code).colourclass, 6);
  }
  EXPECT_FLOAT_EQ(spectraltypes[spectraltypecount].green, 2000);
}

// ---- Discs ----

class Discs : public ChartTest {
 protected:
  Discs() : ChartTest(40, 40) {}
  static int lit(int x, int y) { return static_cast<int>(*raster::pixelat(x, y) & 0xFF); }
};

TEST_F(Discs, ABrightnessOf31OrLessLightsOnlyTheCentre) {
  EXPECT_EQ(drawstardisc(20, 20, 31, 200, 200, 200), 1);
  int count = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) count += lit(x, y) != 0;
  EXPECT_EQ(count, 1);
  EXPECT_EQ(lit(20, 20), 200);
}

TEST_F(Discs, TheRingsTakeTheBudgetTwiceAsMuchEachAtHalfTheWeight) {
  // 31 for the centre, 127 for ring 1, 255 for ring 2: rings 1 and 2 drawn, 3 returned.
  EXPECT_EQ(drawstardisc(20, 20, 31 + 127 + 255, 255, 255, 255), 3);
  EXPECT_GT(lit(21, 20), 0);
  EXPECT_GT(lit(22, 20), 0);
  EXPECT_EQ(lit(24, 20), 0);
  EXPECT_EQ(drawstardiscrgb(10, 10, 31 + 127 + 255, 0, 0), 3);
  EXPECT_EQ(drawstardiscrgb(10, 10, 0, 0, 0), 1);
  // A huge budget ends, with finite rings.
  EXPECT_LE(drawstardisc(20, 20, 2000000000, 10, 10, 10), 26);
}

TEST_F(Discs, PrintedDiscsStayWithinTheirLargestRadius) {
  RecordingCanvas canvas;
  printmode = 1;
  chartcolours = printcolours.data();
  painterstate.printcanvas = &canvas;
  EXPECT_EQ(drawstardisc(100, 100, 200, 0, 0, 0), 1);  // (ln 200)^3 / 75 = 1.98
  ASSERT_EQ(canvas.named("filledellipse").size(), 1u);
  EXPECT_EQ(drawstardisc(100, 100, 2000000000, 0, 0, 0), printdiscmax);
  for (const int b : {1, 0, -5}) {
    const int r = drawstardisc(100, 100, b, 0, 0, 0);
    EXPECT_EQ(r, 1);
  }
  EXPECT_EQ(canvas.named("filledellipse").size(), 2u) << "no disc for a brightness of 1 or less";
  for (const auto& e : canvas.named("filledellipse")) {
    ASSERT_EQ(e.values.size(), 4u);
    EXPECT_LE(e.values[2], printdiscmax);
    EXPECT_FALSE(std::isnan(e.values[2]));
  }
  // On the white print background a white star prints black and a red one saturated red.
  canvas.calls.clear();
  drawstardiscrgb(50, 50, 1000, 1000, 1000);
  drawstardiscrgb(50, 50, 1000, 500, 500);
  EXPECT_EQ(drawstardiscrgb(50, 50, 0, 0, 0), 1);
  const auto discs = canvas.named("filledellipse");
  ASSERT_EQ(discs.size(), 2u);
  EXPECT_EQ(discs[0].colour, 0x000000u);
  EXPECT_EQ(discs[1].colour, 0x7F0000u);  // (255, 128, 128) less 128
  printmode = 0;
  painterstate.printcanvas = nullptr;
}

}  // namespace
