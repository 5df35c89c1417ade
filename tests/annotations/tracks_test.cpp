// Object tracks: the samples and labels of a track over a stub sky (bodies placed by the test as functions of
// the clock), the lunar occultation and the solar eclipse contacts against their geometry, the dialog's rules,
// the label texts, the drawing on the screen and in print, the stream form; and against the real sky, the
// stationary points of Mars in its 2027 retrograde loop against an independent ephemeris.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "annotations/tracks.h"
#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/framestate.h"
#include "core/base/calendar.h"
#include "core/base/frames.h"
#include "core/base/timescales.h"
#include "core/model/corestate.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/ephemerides.h"
#include "core/solarsystem/orbits.h"
#include "raster/fonts.h"
#include "tests/chart/charttestsupport.h"
#include "tests/statusassert.h"
#include "tests/timezones.h"

namespace {

using namespace charttest;

constexpr double t0 = 2461000.5;  // the clock's instant in the stub-sky tests
constexpr double moondistance = 3.6e8, sundistance = 1.496e11;

// The stub sky: the test's placement of the bodies at currentjd, the camera at the origin, no aberration.
std::function<void()> placebodies;
int skyupdates = 0;
void stubsky() {
  ++skyupdates;
  skycamera.position = T3dvector(0, 0, 0);
  aberrationvector = T3dvector(0, 0, 0);
  if (placebodies) placebodies();
}

T3dvector indirection(double angle, double distance) { return distance * T3dvector(std::cos(angle), 0, std::sin(angle)); }

class Tracks : public ChartTest {
 protected:
  Tracks() : ChartTest(200, 150) {}
  void SetUp() override {
    ChartTest::SetUp();
    resetcorestate();
    trackstate.reset();
    trackskyupdate = stubsky;
    trackbodyupdate = nullptr;
    skyupdates = 0;
    placebodies = [] {
      *bodytable[bodymoon].position = indirection(2.0, moondistance);
      *bodytable[bodymars].position = indirection(0.5, 2e11);
      *bodytable[bodysun].position = indirection(-1.0, sundistance);
    };
    currentjd = t0;
    days_since_j2000 = t0 - 2451545.0;
    pointing_mode = 0;
    orientation_mode = 0;
  }
  void TearDown() override {
    trackskyupdate = updatesky;
    trackbodyupdate = updateskyforbody;
    placebodies = nullptr;
    trackstate.reset();
    resetcorestate();
    ChartTest::TearDown();
  }
  static Ttrackparameters parameters(const char* step, const char* period, int labelinterval) {
    Ttrackparameters p;
    p.steptext = step;
    p.periodtext = period;
    p.labelinterval = labelinterval;
    checktrackparameters(p);
    return p;
  }
};

// ---- Samples and labels -------------------------------------------------------------------------------------------

TEST_F(Tracks, ThirtyDaysByOneDayGiveThirtyTwoSamplesLabelledFromTheStart) {
  const Ttrackparameters p = parameters("1 d", "30 d", 4);
  EXPECT_EQ(p.steps, 30);
  EXPECT_DOUBLE_EQ(p.step, 1.0);
  ASSERT_EQ(computetrack(Object::body(bodymars), p), Ttrackresult::done);
  ASSERT_EQ(tracks.size(), 1u);
  const Ttrack& t = tracks[0];
  ASSERT_EQ(t.points.size(), 32u);
  for (std::size_t k = 0; k < t.points.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(t.points[k].jd, t0 - 1 + static_cast<double>(k), 1e-9);
    const bool labelled = k >= 1 && (k - 1) % 4 == 0;  // 1, 5, 9, ...: the first label at the clock's instant
    EXPECT_EQ(t.points[k].label, labelled ? 1 : 0);
  }
  EXPECT_EQ(t.name, "Marte");
  EXPECT_DOUBLE_EQ(currentjd, t0);
  // The direction of the fixed Mars of the stub sky, in the scene frame (pointing mode 0).
  EXPECT_NEAR(t.points[3].direction[0], std::cos(0.5), 1e-6);
  EXPECT_NEAR(t.points[3].direction[2], std::sin(0.5), 1e-6);
}

TEST_F(Tracks, NegativePeriodEndsAtTheClock) {
  const Ttrackparameters p = parameters("1 d", "-30 d", 4);
  EXPECT_EQ(p.steps, -30);
  ASSERT_EQ(computetrack(Object::body(bodymars), p), Ttrackresult::done);
  const Ttrack& t = tracks.at(0);
  ASSERT_EQ(t.points.size(), 32u);
  EXPECT_NEAR(t.points.front().jd, t0 - 31, 1e-9);
  EXPECT_NEAR(t.points.back().jd, t0, 1e-9);
  EXPECT_DOUBLE_EQ(currentjd, t0);
}

TEST_F(Tracks, DialogTextsGiveStepsOrRefusals) {
  struct Tcase {
    const char* step;
    const char* period;
    Ttrackcheck check;
    double days;
    int steps;
  };
  const Tcase cases[] = {
      {"1 d", "30 d", Ttrackcheck::ok, 1.0, 30},
      {"1 d", "6 h", Ttrackcheck::ok, 0.25, 1},  // a period shorter than the step: one step of its length
      {"1 h", "1 d", Ttrackcheck::ok, 1.0 / 24, 24},
      {"1 d", "-10 d", Ttrackcheck::ok, 1.0, -10},
      {"0 s", "30 d", Ttrackcheck::badstep, 0, 0},
      {"-1 d", "30 d", Ttrackcheck::badstep, 0, 0},  // a negative step is refused, not computed backwards
      {"nonsense", "30 d", Ttrackcheck::badstep, 0, 0},
      {"1 d", "1001 d", Ttrackcheck::askmany, 1.0, 1001},
      {"1 d", "10000 d", Ttrackcheck::askmany, 1.0, 10000},
      {"1 d", "10001 d", Ttrackcheck::toomany, 1.0, 0},
      {"1 s", "100 y", Ttrackcheck::toomany, 1.0 / 86400, 0},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " / " + c.period);
    Ttrackparameters p;
    p.steptext = c.step;
    p.periodtext = c.period;
    EXPECT_EQ(checktrackparameters(p), c.check);
    if (c.check == Ttrackcheck::ok || c.check == Ttrackcheck::askmany) {
      EXPECT_NEAR(p.step, c.days, 1e-12);
      EXPECT_EQ(p.steps, c.steps);
    }
  }
}

TEST_F(Tracks, RefusedParametersAddNothingAndKeepTheClock) {
  Ttrackparameters p;
  p.step = -1;
  EXPECT_EQ(computetrack(Object::body(bodymars), p), Ttrackresult::badstep);
  p.step = 1;
  p.steps = -10001;
  EXPECT_EQ(computetrack(Object::body(bodymars), p), Ttrackresult::toomany);
  EXPECT_TRUE(tracks.empty());
  EXPECT_EQ(skyupdates, 0);
  EXPECT_DOUBLE_EQ(currentjd, t0);
}

TEST_F(Tracks, CancelledComputationAddsNothingAndPutsTheClockBack) {
  const Ttrackparameters p = parameters("1 h", "1000 h", 1);
  int calls = 0;
  const auto progress = [&](double fraction) {
    ++calls;
    return fraction >= 0.5;
  };
  EXPECT_EQ(computetrack(Object::body(bodymars), p, progress), Ttrackresult::cancelled);
  EXPECT_TRUE(tracks.empty());
  EXPECT_EQ(calls, 501);  // 1002 samples: stopped at the first report of half of them
  EXPECT_DOUBLE_EQ(currentjd, t0);
  EXPECT_DOUBLE_EQ(days_since_j2000, t0 - 2451545.0);
}

// ---- Events ---------------------------------------------------------------------------------------------------------

// The Moon turns about the y axis at `rate` radians a day through the x-z plane, at angle 0 at jd `at`.
void movingmoon(double rate, double at) {
  *bodytable[bodymoon].position = indirection(rate * (currentjd - at), moondistance);
}

TEST_F(Tracks, OccultationIngressAndEgressWithinATenThousandthOfADay) {
  const double rate = 0.23;  // radians a day, about the Moon's own motion
  const double mars = 0.5;   // Mars's fixed direction
  placebodies = [&] {
    movingmoon(rate, t0);
    *bodytable[bodymars].position = indirection(mars, 2e11);
    *bodytable[bodysun].position = indirection(-1.0, sundistance);
  };
  // The geometry: Mars is behind the disc while the angle between them is below asin(R / d).
  const double disc = std::asin(bodytable[bodymoon].radius[0] / moondistance);
  const double ingress = t0 + (mars - disc) / rate, egress = t0 + (mars + disc) / rate;
  Ttrackparameters p = parameters("0.01 d", "3 d", 0);
  ASSERT_EQ(computetrack(Object::body(bodymars), p), Ttrackresult::done);
  const Ttrack& t = tracks.at(0);
  ASSERT_EQ(t.points.size(), 302u + 2u);
  std::vector<const Ttrackpoint*> events;
  for (const Ttrackpoint& q : t.points)
    if (q.ingress || q.egress) events.push_back(&q);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]->ingress, 1);
  EXPECT_EQ(events[0]->inmoon, 1);
  EXPECT_EQ(events[0]->label, 1);
  EXPECT_NEAR(events[0]->jd, ingress, 1e-5);
  EXPECT_EQ(events[1]->egress, 1);
  EXPECT_EQ(events[1]->inmoon, 0);
  EXPECT_EQ(events[1]->label, 1);
  EXPECT_NEAR(events[1]->jd, egress, 1e-5);
  // Every sample inside the disc says so; the samples stay in time order around the events.
  for (std::size_t k = 1; k < t.points.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_GE(t.points[k].jd, t.points[k - 1].jd);
    if (!t.points[k].ingress && !t.points[k].egress) {
      EXPECT_EQ(t.points[k].inmoon, t.points[k].jd > ingress && t.points[k].jd < egress ? 1 : 0);
    }
  }
}

TEST_F(Tracks, TotalSolarEclipseGivesFourContactsInOrder) {
  const double rate = 0.23, sun = 0.4;
  placebodies = [&] {
    movingmoon(rate, t0);
    *bodytable[bodysun].position = indirection(sun, sundistance);
    *bodytable[bodymars].position = indirection(-1.0, 2e11);
  };
  const double a = std::asin(bodytable[bodymoon].radius[0] / moondistance);
  const double s = std::asin(bodytable[bodysun].radius[0] / sundistance);
  ASSERT_GT(a, s);  // the Moon's disc covers the Sun's: a total eclipse
  const double expected[4] = {t0 + (sun - s - a) / rate, t0 + (sun - (a - s)) / rate, t0 + (sun + (a - s)) / rate,
                              t0 + (sun + s + a) / rate};
  Ttrackparameters p = parameters("0.0002 d", "2 d", 0);
  ASSERT_EQ(computetrack(Object::body(bodysun), p), Ttrackresult::done);
  const Ttrack& t = tracks.at(0);
  std::vector<std::pair<int, double>> contacts;
  for (const Ttrackpoint& q : t.points)
    for (int k = 0; k < 4; ++k)
      if (q.contact[k]) contacts.emplace_back(k, q.jd);
  ASSERT_EQ(contacts.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(contacts[static_cast<std::size_t>(k)].first, k);
    EXPECT_NEAR(contacts[static_cast<std::size_t>(k)].second, expected[k], 1e-5);
  }
  // The Sun's own track never counts as behind the Moon.
  for (const Ttrackpoint& q : t.points) EXPECT_EQ(q.ingress + q.egress, 0);
}

TEST_F(Tracks, AStateThatKeepsChangingCannotHoldTheLoop) {
  // Every sky update puts the Moon on Mars or away from it: every comparison finds a change.
  int flip = 0;
  placebodies = [&] {
    *bodytable[bodymars].position = indirection(0.5, 2e11);
    *bodytable[bodymoon].position = indirection((++flip % 2) ? 0.5 : 2.0, moondistance);
  };
  const Ttrackparameters p = parameters("1 d", "10 d", 1);
  ASSERT_EQ(computetrack(Object::body(bodymars), p), Ttrackresult::done);
  const Ttrack& t = tracks.at(0);
  EXPECT_LE(t.points.size(), 12u * (1 + tracksampleinsertions));
  EXPECT_GE(t.points.size(), 12u);
  EXPECT_DOUBLE_EQ(currentjd, t0);
}

// ---- The chart's frame ------------------------------------------------------------------------------------------------

TEST_F(Tracks, ReferenceChoicesSetTheModesAndDeleteTracksOfAnotherFrame) {
  struct Tcase {
    int pointing, orientation;  // before
    int reference;
    int wantpointing, wantorientation;
    bool cleared, hidehorizon;
  };
  const Tcase cases[] = {
      {0, 2, 0, 0, 2, false, false},  // the frame the chart is in: the tracks stay
      {2, 1, 0, 0, 2, true, true},    // horizon to ICRS: pointing 0, the horizon is offered to be hidden
      {0, 2, 1, 1, 4, true, true},
      {0, 2, 2, 0, 3, true, false},
      {0, 2, 3, 2, 1, true, false},
      {3, 2, 4, 3, 2, false, false},  // locked: stays locked
      {3, 2, 7, 3, 1, true, false},
      {3, 2, 1, 1, 4, true, true},    // below 4 the lock is released
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.reference);
    pointing_mode = c.pointing;
    orientation_mode = c.orientation;
    locked_object = c.pointing == 3 ? Object::body(bodymars) : Object{};
    tracks.assign(1, Ttrack{});
    keep_tracks_once = 0;
    EXPECT_EQ(settrackframe(c.reference), c.hidehorizon);
    EXPECT_EQ(keep_tracks_once, c.cleared ? 1 : 0);  // the new track outlives the frame's reset
    EXPECT_EQ(pointing_mode, c.wantpointing);
    EXPECT_EQ(orientation_mode, c.wantorientation);
    EXPECT_EQ(tracks.empty(), c.cleared);
    if (c.wantpointing != 3) {
      EXPECT_FALSE(locked_object.valid());
    }
    // The dialog opens on the choice that the modes now give.
    EXPECT_EQ(trackreferenceofmodes(pointing_mode, orientation_mode), c.reference);
  }
}

TEST_F(Tracks, DateRuleFillsTheBoxesBetweenTheFirstAndTheLast) {
  int checked[6] = {0, 1, 0, 0, 1, 0};  // month and minutes
  bool enabled[6];
  ASSERT_TRUE(trackdaterule(checked, enabled));
  const int wantchecked[6] = {0, 1, 1, 1, 1, 0};
  const bool wantenabled[6] = {true, true, false, false, true, true};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(checked[k], wantchecked[k]);
    EXPECT_EQ(enabled[k], wantenabled[k]);
  }
  int none[6] = {};
  bool untouched[6] = {true, false, true, false, true, false};
  EXPECT_FALSE(trackdaterule(none, untouched));
  EXPECT_FALSE(untouched[1]);
}

// ---- Label texts -----------------------------------------------------------------------------------------------------

TEST_F(Tracks, LabelTexts) {
  timezoneinfo = centraleurope();
  const auto at = [](int year, int month, int day, int hour, int minute) {
    Tdatetime local;
    local.year = year, local.month = static_cast<std::uint16_t>(month), local.day = static_cast<std::uint16_t>(day);
    local.hour = static_cast<std::uint16_t>(hour), local.minute = static_cast<std::uint16_t>(minute);
    Tdatetime utc, tt;
    localtoutc(utc, local, isdaylighttime(local));
    utctott(tt, utc);
    return datetojd(tt) + 1e-7;  // labels truncate: a hundredth of a second past the minute
  };
  struct Tcase {
    double jd;
    std::int32_t flags;
    int event;  // 0 none, 1 ingress, 2 egress, 3..6 contacts
    int magnitude;
    const char* text;
  };
  const int all = tracklabel_day | tracklabel_month | tracklabel_year | tracklabel_hours | tracklabel_minutes;
  const Tcase cases[] = {
      {at(2027, 1, 10, 12, 45), all, 0, 0, "10/01/2027 12:45"},
      {at(2027, 7, 10, 12, 45), all, 0, 0, "10/07/2027 12:45e"},  // daylight time
      {at(2027, 7, 10, 12, 45), tracklabel_day | tracklabel_month, 0, 0, "10/07"},
      {at(2027, 7, 10, 12, 45), tracklabel_hours | tracklabel_minutes | tracklabel_seconds, 0, 0, "12:45:00e"},
      {at(0, 6, 1, 12, 0), tracklabel_year, 0, 0, "1aC"},
      {at(-99, 6, 1, 12, 0), tracklabel_year, 0, 0, "100aC"},
      {at(2027, 1, 10, 12, 45), tracklabel_magnitude, 0, -150, "-1.5"},
      {at(2027, 1, 10, 12, 45), tracklabel_day | tracklabel_magnitude, 0, 123, "10 1.2"},
      {at(2027, 1, 10, 12, 45), tracklabel_day, 1, 0, "INGRESSO 10"},
      {at(2027, 1, 10, 12, 45), tracklabel_day, 2, 0, "USCITA 10"},
      {at(2027, 1, 10, 12, 45), 0, 3, 0, "Primo contatto "},
      {at(2027, 1, 10, 12, 45), tracklabel_hours, 6, 0, "Quarto contatto 12"},
  };
  for (const Tcase& c : cases) {
    SCOPED_TRACE(c.text);
    Ttrackpoint q;
    q.jd = c.jd;
    q.magnitude = c.magnitude;
    if (c.event == 1) q.ingress = 1;
    if (c.event == 2) q.egress = 1;
    if (c.event >= 3) q.contact[c.event - 3] = 1;
    EXPECT_EQ(tracklabeltext(q, c.flags), c.text);
  }
}

// ---- Drawing -----------------------------------------------------------------------------------------------------------

TEST_F(Tracks, AlignmentTablesByTheTicksExtent) {
  struct Tcase {
    double px;
    int screenplus, screenminus, printplus, printminus;
  };
  const int r = canvastextright, c = canvastextcentre, b = canvastextbottom, l = canvastextbaseline;
  const Tcase cases[] = {
      {-7, 6, 4, 0 | l, 0 | l},  {-6.5, 2, 8, 0 | l, 0 | l}, {-14, 6, 4, r | l, l}, {-5, 2, 8, r, b},
      {-2, 1, 9, c, c | b},      {0, 1, 9, c, c | b},        {1.99, 1, 9, c, c | b}, {2, 0, 10, c, c | b},
      {5, 0, 10, 0, r | b},      {6.5, 4, 6, 0, r | b},      {13.9, 4, 6, l, r | l}, {15, 4, 6, l, r | l},
  };
  for (const Tcase& k : cases) {
    SCOPED_TRACE(k.px);
    EXPECT_EQ(tracklabelalign(k.px, 1), k.screenplus);
    EXPECT_EQ(tracklabelalign(k.px, -1), k.screenminus);
    if (k.px >= -13.9 && k.px < -4.3) {
      EXPECT_EQ(trackprintalign(k.px, 1), r);
      EXPECT_EQ(trackprintalign(k.px, -1), b);
    } else if (k.px < -13.9) {
      EXPECT_EQ(trackprintalign(k.px, 1), r | l);
      EXPECT_EQ(trackprintalign(k.px, -1), l);
    } else {
      EXPECT_EQ(trackprintalign(k.px, 1), k.printplus);
      EXPECT_EQ(trackprintalign(k.px, -1), k.printminus);
    }
  }
}

class TrackDrawing : public Tracks {
 protected:
  void SetUp() override {
    Tracks::SetUp();
    projectionkind = gnomonic;
    chartview.field = 0.2;
    setchartgeometry(200, 150);
    initprojection();
    chartcolours = screencolours.data();
    screencolours[31] = Tcolourentry{0xFF, 0xFF, 0xFF, 0, 0, 0};
    linetype = 1;
    linethickness = 1;
    Tfontrequest request;
    request.height = 12;
    ASSERT_EQ(buildbitmapfont(chartfonts.label, request), 0);
  }
  // A track along the screen's x axis through the centre, one sample every `spacing` pixels from `first`,
  // every one labelled with its day.
  void horizontaltrack(int samples, double first, double spacing) {
    Ttrack t;
    t.labelflags = tracklabel_day;
    for (int k = 0; k < samples; ++k) {
      Ttrackpoint q;
      const double x = (first + k * spacing - chartview.cx) / chartview.sx;
      T3dvector v(x, 0, 1);
      normalize(v);
      q.direction[0] = static_cast<float>(v.x), q.direction[1] = static_cast<float>(v.y);
      q.direction[2] = static_cast<float>(v.z);
      q.jd = 2461416.0 + k;
      q.label = 1;
      t.points.push_back(q);
    }
    tracks.push_back(t);
  }
  // Lit pixels in the rows [y0, y1) of the columns [x0, x1).
  int litin(int x0, int x1, int y0, int y1) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(150, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(200, x1); ++x) n += pixel(x, y) != 0;
    return n;
  }
};

TEST_F(TrackDrawing, LabelsAlternateAboveAndBelowAHorizontalPath) {
  horizontaltrack(3, 40, 60);  // samples at x = 40, 100, 160 on row cy
  drawtracks();
  const int cy = chartview.cy;
  // The polyline from the second sample to the third (the first gives only the direction of the first tick).
  EXPECT_NE(pixel(130, cy), 0u);
  EXPECT_EQ(pixel(70, cy), 0u);
  // The second sample: the first label, with e = -1: tick (0, 7) downwards, text at (100, cy - 7) centred
  // above it (alignment 9); the third: e = +1, text centred below (100 + 60, cy + 7) (alignment 1).
  EXPECT_GT(litin(85, 116, cy - 25, cy - 8), 0);
  EXPECT_EQ(litin(85, 116, cy + 9, cy + 25), 0);
  EXPECT_GT(litin(145, 176, cy + 8, cy + 25), 0);
  EXPECT_EQ(litin(145, 176, cy - 25, cy - 9), 0);
  // Long ticks across the path at both labelled samples.
  EXPECT_NE(pixel(100, cy - 6), 0u);
  EXPECT_NE(pixel(100, cy + 6), 0u);
  EXPECT_NE(pixel(160, cy - 6), 0u);
}

TEST_F(TrackDrawing, SampleBehindTheViewerBreaksThePath) {
  horizontaltrack(4, 40, 40);  // 40, 80, 120, 160
  for (Ttrackpoint& q : tracks[0].points) q.label = 0;
  drawtracks();
  const int cy = chartview.cy;
  EXPECT_GT(litin(85, 156, cy - 1, cy + 2), 60);  // unbroken: the segments 80-120 and 120-160
  EXPECT_EQ(litin(41, 76, cy - 1, cy + 2), 0);    // the first sample gives only the first tick's direction

  std::fill(raster::pixelat(0, 0), raster::pixelat(0, 0) + 200 * 150, 0u);
  tracks[0].points[2].direction[2] = -1;  // the sample at 120 behind the viewer
  drawtracks();
  EXPECT_EQ(litin(85, 156, cy - 1, cy + 2), 0);
  EXPECT_NE(pixel(80, cy), 0u);  // the ticks (dots) of the samples in front
  EXPECT_NE(pixel(160, cy), 0u);
}

TEST_F(TrackDrawing, PrintDrawsTicksTextsAndSegmentsWithAPenOfWidthTwo) {
  horizontaltrack(3, 40, 60);
  tracks[0].points[2].label = 0;
  RecordingCanvas canvas;
  printmode = 1;
  chartcolours = printcolours.data();
  printcolours[31] = Tcolourentry{0x30, 0x20, 0x10, 0, 0, 0};
  painterstate.printcanvas = &canvas;
  drawtracks();
  printmode = 0;
  painterstate.printcanvas = nullptr;
  const auto lines = canvas.named("line");
  ASSERT_EQ(lines.size(), 3u);  // the long tick of sample 1, the short tick of sample 2, the segment 1-2
  for (const auto& l : lines) {
    EXPECT_EQ(l.width, 2);
    EXPECT_EQ(l.colour, 0x102030u);
  }
  const auto texts = canvas.named("text");
  ASSERT_EQ(texts.size(), 1u);
  const float cy = static_cast<float>(chartview.cy);
  EXPECT_NEAR(texts[0].values[0], 100.0f, 1.0f);  // truncated to whole units
  EXPECT_NEAR(texts[0].values[1], cy - 15, 1.0f);  // the tick's length in print
  EXPECT_EQ(texts[0].values[2], static_cast<float>(canvastextcentre | canvastextbottom));
  // The short tick is a sixth of the long one.
  EXPECT_NEAR(std::fabs(lines[1].values[3] - lines[1].values[1]), 5.0, 1e-4);
}

TEST_F(TrackDrawing, NoTracksDrawNothing) {
  drawtracks();
  EXPECT_TRUE(lit().empty());
  RecordingCanvas canvas;
  printmode = 1;
  painterstate.printcanvas = &canvas;
  drawtracks();
  printmode = 0;
  painterstate.printcanvas = nullptr;
  EXPECT_TRUE(canvas.named("line").empty());
  EXPECT_EQ(canvas.named("setpen").size(), 1u);
  EXPECT_EQ(canvas.named("setfont").size(), 1u);
}

// ---- Stream form -------------------------------------------------------------------------------------------------------

TEST_F(Tracks, PointRecordFieldsAtTheirOffsets) {
  Ttrackpoint p;
  p.ingress = 1, p.egress = 2, p.inmoon = 3, p.contact[0] = 4, p.contact[1] = 5, p.contact[2] = 6;
  p.contact[3] = 7, p.overlap = 8, p.inside = 9, p.label = 10;
  p.direction[0] = 0.5f, p.direction[1] = -0.25f, p.direction[2] = 2.0f;
  p.magnitude = -150, p.jd = 2461416.5, p.positionangle = 359;
  std::uint8_t b[trackpointbytes];
  encodetrackpoint(p, b);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(loadi32le(b + 4 * k), k + 1) << k;
  EXPECT_EQ(loadf32le(b + 40), 0.5f);
  EXPECT_EQ(loadf32le(b + 44), -0.25f);
  EXPECT_EQ(loadf32le(b + 48), 2.0f);
  EXPECT_EQ(loadi32le(b + 52), -150);
  EXPECT_EQ(loadf64le(b + 56), 2461416.5);
  EXPECT_EQ(loadi32le(b + 64), 359);
  std::uint8_t again[trackpointbytes];
  encodetrackpoint(decodetrackpoint(b), again);
  EXPECT_EQ(std::memcmp(b, again, trackpointbytes), 0);
}

TEST_F(Tracks, ListRoundTripAndDamagedBlocks) {
  const Ttrackparameters p = parameters("1 d", "5 d", 2);
  ASSERT_EQ(computetrack(Object::body(bodymars), p), Ttrackresult::done);
  tracks.push_back(Ttrack{});  // an empty track without a name
  std::vector<std::uint8_t> bytes;
  appendtracklist(bytes, tracks);
  ASSERT_EQ(bytes.size(), 4u + (8 + 7 * 68 + 6) + (8 + 1));
  Tbytereader r(bytes.data(), bytes.size());
  std::vector<Ttrack> back;
  ASSERT_TRUE(readtracklist(r, true, back));
  EXPECT_EQ(r.remaining(), 0u);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, "Marte");
  EXPECT_EQ(back[0].labelflags, tracks[0].labelflags);
  ASSERT_EQ(back[0].points.size(), 7u);
  EXPECT_EQ(back[0].points[3].jd, tracks[0].points[3].jd);
  EXPECT_TRUE(back[1].points.empty());
  EXPECT_EQ(back[1].name, "");

  // Cut anywhere, or with a count larger than the bytes hold: refused, nothing read.
  for (std::size_t cut : {std::size_t{3}, std::size_t{10}, bytes.size() - 1}) {
    SCOPED_TRACE(cut);
    Tbytereader shortr(bytes.data(), cut);
    std::vector<Ttrack> none(1);
    EXPECT_FALSE(readtracklist(shortr, true, none));
    EXPECT_TRUE(none.empty());
  }
  std::vector<std::uint8_t> huge = bytes;
  storei32le(huge.data() + 4, 0x7FFFFFFF);
  Tbytereader hr(huge.data(), huge.size());
  std::vector<Ttrack> none;
  EXPECT_FALSE(readtracklist(hr, true, none));
  storei32le(huge.data() + 4, -1);
  Tbytereader nr(huge.data(), huge.size());
  EXPECT_FALSE(readtracklist(nr, true, none));
}

TEST_F(Tracks, DeleteAndClear) {
  tracks.resize(3);
  tracks[0].name = "a", tracks[1].name = "b", tracks[2].name = "c";
  deletetrack(3);
  deletetrack(-1);
  EXPECT_EQ(tracks.size(), 3u);
  deletetrack(1);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[1].name, "c");
  cleartracks();
  EXPECT_TRUE(tracks.empty());
}

// ---- The real sky ----------------------------------------------------------------------------------------------------

class TracksRealSky : public Tracks {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(succeeded(loadephemerides()));
    ASSERT_TRUE(succeeded(loadrotationterms()));
  }
  void SetUp() override {
    Tracks::SetUp();
    trackskyupdate = updatesky;
    trackbodyupdate = updateskyforbody;
    placebodies = nullptr;
    // Milan.
    observer_body = bodyearth;
    observer_latitude = 45.47 * degree;
    observer_longitude = -9.19 * degree;
    observer_height = 120;
    site_changed = 1;
  }
};

// Mars's retrograde loop of 2027 (opposition in February): the samples of a daily track, turned into
// longitudes on the J2000 ecliptic, reach their extremes within one sample of the stationary points that
// PyEphem 4.1.4 gives for the same longitude (astrometric geocentric positions, bisected on the sign of the
// daily motion): 2027-01-10 12:45 UT and 2027-04-01 14:02 UT.
TEST_F(TracksRealSky, MarsStationaryPointsOf2027WithinOneSample) {
  const double stations[2] = {2461416.0314, 2461497.0850};
  currentjd = 2461376.5;  // 2026-12-01
  days_since_j2000 = currentjd - 2451545.0;
  pointing_mode = 0;  // the scene frame: J2000
  Ttrackparameters p = parameters("1 d", "150 d", 0);
  ASSERT_EQ(computetrack(Object::body(bodymars), p), Ttrackresult::done);
  const Ttrack& t = tracks.at(0);
  ASSERT_GE(t.points.size(), 152u);
  const double e = 0.40909280422232897;  // the J2000 obliquity
  std::vector<double> longitude;
  std::vector<double> dates;
  for (const Ttrackpoint& q : t.points) {
    if (q.ingress || q.egress) continue;  // a lunar occultation on the way adds points between the samples
    dates.push_back(q.jd);
    // Scene frame: x the equinox, y the pole, z right ascension 90 degrees.
    const double x = q.direction[0], y = q.direction[1], z = q.direction[2];
    longitude.push_back(std::atan2(z * std::cos(e) + y * std::sin(e), x));
  }
  std::vector<double> found;
  for (std::size_t k = 1; k + 1 < longitude.size(); ++k) {
    const double before = longitude[k] - longitude[k - 1], after = longitude[k + 1] - longitude[k];
    if ((before > 0) != (after > 0)) found.push_back(dates[k]);
  }
  ASSERT_EQ(found.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(found[static_cast<std::size_t>(k)], stations[k], 1.0);
  }
  EXPECT_DOUBLE_EQ(currentjd, 2461376.5);
}

// Every sample of a track is what the chart's whole sky model gives the same object at the same instant: the
// part of the model a sample recomputes uses the chart's own functions. Each track is computed twice from the
// same start, once as the computation runs and once with the whole model at every sample (updatesky), and the
// two must agree in every field to the bit; each direction is also checked against the chart's own apparent
// direction of the object (objectdirection) after the whole update at the sample's instant.
TEST_F(TracksRealSky, SamplesEqualTheWholeSkyModel) {
  Tminorbody ceres{};
  ceres.number = 1;
  std::snprintf(ceres.name, sizeof ceres.name, "Ceres");
  ceres.kind = minorbodyasteroid;
  ceres.distance = 2.7656;  // elements of epoch 2025-11-21 (JD 2461000.5)
  ceres.eccentricity = 0.0796;
  ceres.inclination = 10.588 * degree;
  ceres.node = 80.25 * degree;
  ceres.perihelion = 73.30 * degree;
  ceres.meananomaly = 231.5 * degree;
  ceres.epoch = 2461000.5;
  ceres.absolutemagnitude = 3.34f;
  ceres.slope = 0.12f;
  ceres.shown = 1;
  orbitmatrix(ceres);
  asteroidlist.records = {ceres};
  asteroidlist.loaded = true;
  show_asteroids = 1;
  struct Case {
    const char* what;
    Object object;
    const char* step;
    const char* period;
    double start;
    int pointing;
  };
  const Case cases[] = {
      {"Moon, hourly, scene frame", Object::body(bodymoon), "1 h", "72 h", 2461376.5, 0},
      {"Moon, horizon frame", Object::body(bodymoon), "20 m", "12 h", 2461010.25, 2},
      {"Mars, daily, equator of date", Object::body(bodymars), "1 d", "60 d", 2461376.5, 1},
      {"Sun, backwards", Object::body(bodysun), "6 h", "-10 d", 2461200.5, 0},
      {"Jupiter", Object::body(bodyjupiter), "2 d", "40 d", 2461100.5, 0},
      {"Ceres", Object::asteroid(0), "1 d", "30 d", 2461000.5, 0},
      // The partial solar eclipse of 2026-08-12 seen from Milan, late afternoon (UT): contacts refined.
      {"Sun, eclipse", Object::body(bodysun), "10 m", "4 h", 2461265.1667, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pointing_mode = c.pointing;
    const auto track = [&](bool partial) {
      currentjd = c.start;
      days_since_j2000 = c.start - 2451545.0;
      recompute_requested = 1;
      updatesky();
      const T3x3matrix view = skycamera.view;
      trackbodyupdate = partial ? updateskyforbody : nullptr;
      cleartracks();
      EXPECT_EQ(computetrack(c.object, parameters(c.step, c.period, 3)), Ttrackresult::done);
      trackbodyupdate = updateskyforbody;
      // The clock and the view as they were.
      EXPECT_EQ(currentjd, c.start);
      for (int k = 0; k < 9; ++k) EXPECT_NEAR(skycamera.view.m[k], view.m[k], 1e-9) << k;
      return tracks.empty() ? Ttrack{} : tracks[0];
    };
    const Ttrack fast = track(true);
    const Ttrack whole = track(false);
    if (c.object.index == bodysun && c.step[1] == '0') {
      int contacts = 0;
      for (const Ttrackpoint& q : fast.points) contacts += q.contact[0] + q.contact[3];
      EXPECT_EQ(contacts, 2);  // the first and the last contact within the four hours
    }
    ASSERT_EQ(fast.points.size(), whole.points.size());
    ASSERT_GE(fast.points.size(), 12u);
    for (std::size_t k = 0; k < fast.points.size(); ++k) {
      SCOPED_TRACE(k);
      std::uint8_t a[trackpointbytes], b[trackpointbytes];
      encodetrackpoint(fast.points[k], a);
      encodetrackpoint(whole.points[k], b);
      EXPECT_EQ(std::memcmp(a, b, trackpointbytes), 0);
    }
    // The chart's own direction of the object at a few of the instants.
    for (std::size_t k = 0; k < fast.points.size(); k += 5) {
      SCOPED_TRACE(k);
      const Ttrackpoint& q = fast.points[k];
      currentjd = q.jd;
      days_since_j2000 = q.jd - 2451545.0;
      updatesky();
      T3dvector d;
      ASSERT_EQ(objectdirection(c.object, d), 1);
      normalize(d);
      switch (pointing_mode) {
        case 1: d = equatormatrix * d; break;
        case 2: d = horizonmatrix * d; break;
        default: break;
      }
      EXPECT_NEAR(q.direction[0], d.x, 1e-7);
      EXPECT_NEAR(q.direction[1], d.y, 1e-7);
      EXPECT_NEAR(q.direction[2], d.z, 1e-7);
    }
  }
  show_asteroids = 0;
  asteroidlist.records.clear();
}

}  // namespace
