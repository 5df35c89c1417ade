#include "raster/labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "raster/framebuffer.h"
#include "raster_test_util.h"

namespace {

// Every character a solid 6 x 10 block: a label of n characters (spacing 0) is 6n x 10.
Tbitmapfont blockfont() {
  std::vector<Tglyphimage> glyphs(224, Tglyphimage{6, 10, std::vector<std::uint8_t>(60, 127)});
  Tbitmapfont font;
  EXPECT_EQ(makefont(font, glyphs), 0);
  return font;
}

class Labels : public ::testing::Test {
 protected:
  void SetUp() override {
    font = blockfont();
    clearlabels();
    freebackbuffer();  // no frame buffer: labels may go anywhere (the tests with one set it)
  }
  void TearDown() override {
    clearlabels();
    printmode = 0;
    printdc = nullptr;
    freefont(font);
  }
  // 1500 labels of 1 to 12 characters anchored anywhere on a 1920 x 1080 frame, the same for a given seed.
  struct Tqueuedlabel {
    float ax, ay;
    int chars;
  };
  static std::vector<Tqueuedlabel> scatteredlabels(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> x(0, 1900), y(0, 1060);
    std::uniform_int_distribution<int> chars(1, 12);
    std::vector<Tqueuedlabel> queued;
    for (int k = 0; k < 1500; ++k) queued.push_back({x(random), y(random), chars(random)});
    return queued;
  }
  // Queues them as labels of 'A's in the block font, additive, in the order given.
  void queuescattered(const std::vector<Tqueuedlabel>& queued) const {
    for (const Tqueuedlabel& q : queued)
      EXPECT_EQ(queuelabelfont(0, q.ax, q.ay, 2, 2, 0, font, std::string(static_cast<std::size_t>(q.chars), 'A').c_str(),
                               0x80FF40u | textcoverage | textadditive, 1, 10, 0, 1),
                0);
  }
  // Queues a label of n characters.
  void queue(int kind, float ax, float ay, float r, int align, int n = 4) {
    ASSERT_EQ(queuelabelfont(kind, ax, ay, r, r, align, font, std::string(static_cast<std::size_t>(n), 'A').c_str(), 0xFFFFFF, 0,
                             10, 0),
              0);
  }
  static Tlabel& label(int i) { return labelqueue.entries[static_cast<std::size_t>(i)]; }
  static bool atqueuedcorner(const Tlabel& l) { return l.x == l.x0 && l.y == l.y0; }
  Tbitmapfont font;
};

// ---- Queueing -------------------------------------------------------------------------------------------------------

TEST_F(Labels, BoxCornerFollowsTheAlignment) {
  // Anchor (100, 50), radii 3 and 4, box 24 x 10.
  struct Case {
    int align;
    float x, y;
  } cases[] = {
      {0, 103, 54},  {textcentrex, 88, 54}, {textright, 73, 54},  {textcentrey, 103, 45},
      {textbottom, 103, 36}, {textcentrex | textcentrey, 88, 54},  // centred both ways: below the anchor
      {textright | textcentrey, 73, 45}, {textcentrex | textbottom, 88, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    clearlabels();
    ASSERT_EQ(queuelabelfont(0, 100, 50, 3, 4, c.align, font, "AAAA", 0xFFFFFF, 0, 10, 7), 0);
    const Tlabel& l = label(0);
    EXPECT_EQ(l.width, 24);
    EXPECT_EQ(l.height, 10);
    EXPECT_FLOAT_EQ(l.x, c.x);
    EXPECT_FLOAT_EQ(l.y, c.y);
    EXPECT_FLOAT_EQ(l.x0, c.x);
    EXPECT_FLOAT_EQ(l.y0, c.y);
    EXPECT_EQ(l.text, "AAAA");
    EXPECT_EQ(l.extra, 7);
  }
}

TEST_F(Labels, QueueGrowsByWholeBlocksAndKeepsItsCapacity) {
  for (int i = 0; i < 1500; ++i) queue(6, static_cast<float>(i), 0, 0, 0, 1);
  EXPECT_EQ(labelqueue.count, 1500);
  EXPECT_EQ(labelqueue.entries.size(), 2048u);
  placelabels();  // no frame buffer: nothing is drawn, the queue is emptied
  EXPECT_EQ(labelqueue.count, 0);
  EXPECT_EQ(labelqueue.entries.size(), 2048u);
}

// ---- The overlap rule -----------------------------------------------------------------------------------------------

TEST(LabelOverlap, BoxesAndBlockingAnchors) {
  const auto make = [](float x, float y, int w, int h, int kind, float ax, float ay, float r) {
    Tlabel l;
    l.x = x, l.y = y, l.width = w, l.height = h, l.kind = kind, l.anchorx = ax, l.anchory = ay;
    l.radiusx = l.radiusy = r;
    return l;
  };
  const Tlabel a = make(10, 10, 20, 10, 0, 0, 0, 0);
  struct Case {
    const char* name;
    Tlabel b;
    int want;
  } cases[] = {
      {"boxes intersect", make(25, 15, 10, 10, 6, 500, 500, 0), 1},
      {"boxes touch on the right", make(30, 10, 10, 10, 6, 500, 500, 0), 0},
      {"boxes touch below", make(10, 20, 10, 10, 6, 500, 500, 0), 0},
      {"box inside", make(12, 12, 2, 2, 6, 500, 500, 0), 1},
      {"kind 0 anchor square", make(100, 100, 5, 5, 0, 15, 25, 6), 1},
      {"kind 0 anchor square touching", make(100, 100, 5, 5, 0, 15, 26, 6), 0},
      {"kind 2 anchor", make(100, 100, 5, 5, 2, 15, 25, 6), 1},
      {"kind 4 anchor", make(100, 100, 5, 5, 4, 15, 25, 6), 1},
      {"kind 5 anchor", make(100, 100, 5, 5, 5, 15, 25, 6), 1},
      {"kind 1 small anchor", make(100, 100, 5, 5, 1, 15, 25, 10), 1},
      {"kind 1 anchor of radius 30", make(100, 100, 5, 5, 1, 15, 45, 30), 0},
      {"kind 3 small anchor", make(100, 100, 5, 5, 3, 15, 25, 10), 1},
      {"kind 3 anchor of radius 30", make(100, 100, 5, 5, 3, 15, 45, 30), 0},
      {"kind 6 anchor never blocks", make(100, 100, 5, 5, 6, 15, 15, 6), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(labeloverlaps(a, c.b), c.want) << c.name;
  // Kind 1 with one radius of 25 or more does not block.
  Tlabel b = make(100, 100, 5, 5, 1, 15, 15, 10);
  b.radiusy = 25;
  EXPECT_EQ(labeloverlaps(a, b), 0);
}

TEST_F(Labels, FreePositionBoxedInFailsAtTheLastSpotTried) {
  queue(6, 100, 100, 0, 0, 2);  // 12 x 10
  Tlabel wall;
  wall.x = 0, wall.y = 0, wall.width = 300, wall.height = 300, wall.kind = 6;
  const Tlabel* list[] = {&wall};
  Tlabel& l = label(0);
  EXPECT_FALSE(findfreeposition(l, 1, list));
  // The right side, at yc - n for the last n below the reach (h / 2 + ry = 5).
  EXPECT_FLOAT_EQ(l.x, 100);
  EXPECT_FLOAT_EQ(l.y, 100 - 5 - 4);
}

TEST_F(Labels, FreePositionTriesAboveFirstThenBelowThenTheSides) {
  queue(6, 100, 100, 2, 0, 2);  // 12 x 10 at anchor (100, 100) with radius 2: centred corner (94, 95)
  Tlabel& l = label(0);
  Tlabel block;
  block.kind = 6;
  const Tlabel* list[] = {&block};
  struct Case {
    const char* name;
    float bx, by;
    int bw, bh;
    float x, y;
  } cases[] = {
      {"nothing in the way: above, centred", 500, 500, 4, 4, 94, 88},
      {"above centre blocked: below, centred", 97, 90, 4, 4, 94, 102},
      {"a post through the middle: above, slid right", 97, 85, 4, 30, 101, 88},
      {"all but the right side blocked: right, centred", 88, 85, 14, 30, 102, 95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    block.x = c.bx, block.y = c.by, block.width = c.bw, block.height = c.bh;
    EXPECT_TRUE(findfreeposition(l, 1, list));
    EXPECT_FLOAT_EQ(l.x, c.x);
    EXPECT_FLOAT_EQ(l.y, c.y);
  }
}

// ---- Placement ------------------------------------------------------------------------------------------------------

TEST_F(Labels, OfTwoLabelsAtOneSpotTheLaterMovesAboveOrBelow) {
  queue(0, 50, 50, 2, 0);
  queue(0, 50, 50, 2, 0);
  arrangelabels();
  EXPECT_TRUE(atqueuedcorner(label(0)));
  const Tlabel& later = label(1);
  EXPECT_FALSE(atqueuedcorner(later));
  EXPECT_TRUE(later.y + later.height <= 50 - 2 || later.y >= 50 + 2) << later.y;
  EXPECT_EQ(labeloverlaps(label(0), later), 0);
  EXPECT_EQ(labeloverlaps(later, label(0)), 0);
}

TEST_F(Labels, LaterLabelsGiveWayToEarlierOnes) {
  for (int i = 0; i < 3; ++i) queue(6, 50, 50, 2, 0);
  arrangelabels();
  EXPECT_TRUE(atqueuedcorner(label(0)));
  EXPECT_FALSE(atqueuedcorner(label(1)));
  EXPECT_FALSE(atqueuedcorner(label(2)));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != j) {
        EXPECT_EQ(labeloverlaps(label(i), label(j)), 0) << i << " " << j;
      }
}

TEST_F(Labels, BigAnchorsOfKindOneAndThreeDoNotPushLabels) {
  for (int kind : {1, 3})
    for (float r : {30.0f, 10.0f}) {
      SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(r));
      clearlabels();
      queue(kind, 100, 100, r, 0);  // a big or small object
      queue(6, 88, 100, 0, 0, 1);   // a label reaching over the object's left edge
      arrangelabels();
      EXPECT_EQ(atqueuedcorner(label(1)), r == 30.0f);
    }
}

TEST_F(Labels, KindFiveRightAlignedMovesOnlyToTheLeft) {
  // An object (kind 0, no text: a fixed 8 x 8 square) under a mark label that sits left of its anchor,
  // centred vertically: box (71, 95) 24 x 10.
  ASSERT_EQ(queuelabelfont(0, 85, 100, 4, 4, 0, font, "", 0xFFFFFF, 0, 10, 0), 0);
  queue(5, 100, 100, 5, textright | textcentrey, 4);
  arrangelabels();
  const Tlabel& mark = label(1);
  EXPECT_FALSE(atqueuedcorner(mark));
  EXPECT_FLOAT_EQ(mark.x, 100 - 5 - 24);  // the left side, slid down clear of the square
  EXPECT_FLOAT_EQ(mark.y, 104);
  // Right-aligned alone: the left side or, as the vertical rule allows, below.
  clearlabels();
  ASSERT_EQ(queuelabelfont(0, 85, 110, 4, 4, 0, font, "", 0xFFFFFF, 0, 10, 0), 0);
  queue(5, 100, 100, 5, textright, 4);
  arrangelabels();
  const Tlabel& m2 = label(1);
  EXPECT_FALSE(atqueuedcorner(m2));
  EXPECT_TRUE(m2.x + static_cast<float>(m2.width) <= 95 || m2.y >= 105) << m2.x << "," << m2.y;
  EXPECT_GE(m2.x + static_cast<float>(m2.width), 89);  // never to the right side (x = 105)
  EXPECT_LT(m2.x, 105);
}

TEST_F(Labels, LabelBoxedInOnEverySideIsNotShown) {
  // A field of kind-0 objects (fixed 8 x 8 anchor squares, empty labels) around and under the label.
  for (int gy = 0; gy < 7; ++gy)
    for (int gx = 0; gx < 7; ++gx)
      ASSERT_EQ(queuelabelfont(0, 80.0f + 8 * gx, 80.0f + 8 * gy, 4, 4, 0, font, "", 0xFFFFFF, 0, 10, 0), 0);
  queue(6, 100, 100, 0, 0, 2);
  const int l = labelqueue.count - 1;
  bool blocked = false;
  for (int i = 0; i < l; ++i) blocked = blocked || labeloverlaps(label(l), label(i));
  ASSERT_TRUE(blocked);
  arrangelabels();
  EXPECT_TRUE(atqueuedcorner(label(l)));
  EXPECT_FALSE(label(l).shown);
  // Drawn: nothing of it (the empty labels draw nothing either).
  ASSERT_EQ(setbackbuffersize(200, 200), 0);
  clearframebuffer(0);
  placelabels();
  for (std::uint32_t p : rastertest::snapshot()) ASSERT_EQ(p, 0u);
  freebackbuffer();
}

// The overlaps among the shown labels: a shown label's box against every other shown label's box and
// every other label's blocking anchor square.
std::vector<std::pair<int, int>> shownoverlaps() {
  std::vector<std::pair<int, int>> found;
  const int n = labelqueue.count;
  for (int i = 0; i < n; ++i) {
    const Tlabel& a = labelqueue.entries[static_cast<std::size_t>(i)];
    if (!a.shown) continue;
    for (int j = 0; j < n; ++j) {
      if (i == j) continue;
      Tlabel b = labelqueue.entries[static_cast<std::size_t>(j)];
      if (!b.shown) b.x = b.y = std::numeric_limits<float>::quiet_NaN();  // only its anchor is there
      if (labeloverlaps(a, b)) found.emplace_back(i, j);
    }
  }
  return found;
}

TEST_F(Labels, PlacementRunsHoweverManyLabelsAreQueued) {
  // Stars 16 pixels apart in rows 14 pixels apart, each with a label of 3 characters (18 x 10): more than
  // half of them find a place, not all.
  for (int n : {500, 501, 3000}) {
    SCOPED_TRACE(n);
    clearlabels();
    for (int i = 0; i < n; ++i)
      queue(0, 100.0f + static_cast<float>(i % 50) * 16, 100.0f + static_cast<float>(i / 50) * 14, 1, 0, 3);
    arrangelabels();
    int moved = 0, shown = 0;
    for (int i = 0; i < n; ++i) moved += !atqueuedcorner(label(i)), shown += label(i).shown;
    EXPECT_GT(moved, 0);
    EXPECT_GT(shown, n / 2);
    EXPECT_LT(shown, n);
    EXPECT_TRUE(shownoverlaps().empty());
  }
}

// Crowded scenes: no shown label overlaps another shown label or another label's blocking anchor; scenes
// marked solvable show every label.
TEST_F(Labels, CrowdedScenesEndWithoutOverlaps) {
  struct Scene {
    const char* name;
    bool solvable;
    std::vector<std::array<float, 5>> labels;  // kind, x, y, radius, characters
  };
  std::vector<Scene> scenes = {
      {"two at one spot", true, {{0, 50, 50, 2, 4}, {0, 50, 50, 2, 4}}},
      {"three at one spot", true, {{6, 50, 50, 2, 4}, {6, 50, 50, 2, 4}, {6, 50, 50, 2, 4}}},
      {"row of close stars", true, {{0, 100, 100, 2, 3}, {0, 112, 100, 2, 3}, {0, 124, 100, 2, 3}, {0, 136, 100, 2, 3}}},
      {"column of close stars", true, {{0, 100, 100, 2, 3}, {0, 100, 106, 2, 3}, {0, 100, 112, 2, 3}}},
      {"planet among stars", true, {{2, 100, 100, 12, 5}, {0, 110, 95, 2, 3}, {0, 90, 110, 2, 2}, {1, 120, 120, 40, 4}}},
  };
  std::mt19937 random(12345);
  for (int s = 0; s < 8; ++s) {
    Scene scene{"random crowd", false, {}};
    std::uniform_real_distribution<float> pos(0, s < 4 ? 180.0f : 1500.0f), radius(0, 6);
    std::uniform_int_distribution<int> kind(0, 6), chars(1, 8);
    for (int i = 0; i < (s < 4 ? 60 : 2500); ++i)
      scene.labels.push_back({static_cast<float>(kind(random)), pos(random), pos(random), radius(random), static_cast<float>(chars(random))});
    scenes.push_back(scene);
  }
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    clearlabels();
    for (const auto& l : scene.labels) queue(static_cast<int>(l[0]), l[1], l[2], l[3], 0, static_cast<int>(l[4]));
    arrangelabels();
    const auto overlaps = shownoverlaps();
    EXPECT_TRUE(overlaps.empty()) << overlaps.size() << " overlaps, the first " << overlaps[0].first << " over "
                                  << overlaps[0].second;
    int shown = 0;
    for (int i = 0; i < labelqueue.count; ++i) shown += label(i).shown;
    if (scene.solvable) {
      EXPECT_EQ(shown, labelqueue.count);
    }
    EXPECT_GT(shown, 0);
  }
}

TEST_F(Labels, PlacedLabelsKeepAGapBesideThem) {
  // Two labels on one line whose boxes would touch ("Sh 2-9" and "vdB 99" read as one word): the second
  // moves; one that leaves the gap free stays.
  for (const float second : {124.0f, 124.0f + static_cast<float>(labelgap)}) {
    SCOPED_TRACE(second);
    clearlabels();
    queue(6, 100, 100, 0, 0, 4);  // box (100, 100) 24 x 10
    queue(6, second, 100, 0, 0, 4);
    arrangelabels();
    EXPECT_TRUE(atqueuedcorner(label(0)));
    EXPECT_EQ(atqueuedcorner(label(1)), second > 124.0f);
    const Tlabel& b = label(1);
    EXPECT_TRUE(b.x >= 124.0f + labelgap || b.x + static_cast<float>(b.width) <= 100.0f - labelgap || b.y >= 110.0f ||
                b.y + static_cast<float>(b.height) <= 100.0f)
        << b.x << "," << b.y;
  }
}

TEST_F(Labels, TextsDrawnInPlaceKeepTheGapOfALabel) {
  // A grid text drawn at (100, 100), 24 x 10, and a name queued right beside it ("Venere" and "330\xB0" read
  // as one word), on its right or on its left: the name moves; one that leaves the gap free stays.
  struct Case {
    float x;
    bool stays;
  } cases[] = {{124.0f, false}, {124.0f + labelgap, true}, {76.0f, false}, {76.0f - labelgap, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    clearlabels();
    ASSERT_EQ(queuelabelobstacle(100, 100, 24, 10), 0);
    queue(6, c.x, 100, 0, 0, 4);
    arrangelabels();
    const Tlabel& b = label(1);
    EXPECT_EQ(atqueuedcorner(b), c.stays);
    EXPECT_TRUE(b.x >= 124.0f + labelgap || b.x + static_cast<float>(b.width) <= 100.0f - labelgap || b.y >= 110.0f ||
                b.y + static_cast<float>(b.height) <= 100.0f)
        << b.x << "," << b.y;
  }
}

TEST_F(Labels, AFigureDrawnBeforeTheNamesKeepsThemOffButForItsOwnName) {
  // A label of 4 characters (24 x 10) queued with its box at (100, 100), and a figure's box obstacle: across its
  // box, beside it, or across it but belonging to the label (an object's own outline, beside which its name
  // stands). A label that meets another's figure moves off it; the queue of labels is left as it was.
  struct Case {
    const char* what;
    float x, y, w, h;
    int owner;  // -1 none, 0 the label
    bool stays;
  } cases[] = {
      {"across the box", 110, 95, 2, 20, -1, false},
      {"touching its right side", 124, 95, 2, 20, -1, true},
      {"across the box, its own", 110, 95, 2, 20, 0, true},
      {"across the box, another label's", 110, 95, 2, 20, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearlabels();
    queue(6, 100, 100, 0, 0, 4);
    queue(6, 300, 300, 0, 0, 1);  // label 1, far away
    ASSERT_EQ(queueboxobstacle(c.x, c.y, c.w, c.h, c.owner), 0);
    EXPECT_EQ(labelqueue.count, 2);
    arrangelabels();
    const Tlabel& l = label(0);
    EXPECT_TRUE(l.shown);
    EXPECT_EQ(atqueuedcorner(l), c.stays);
    EXPECT_TRUE(c.owner == 0 || l.x >= c.x + c.w || l.x + static_cast<float>(l.width) <= c.x || l.y >= c.y + c.h ||
                l.y + static_cast<float>(l.height) <= c.y)
        << l.x << "," << l.y;
  }
  clearlabels();
  EXPECT_TRUE(labelqueue.boxes.empty());
}

TEST_F(Labels, TheBrightestNamesAreNeverLostToTheFigures) {
  // Figures cover the whole frame. A faint star's name finds no place and is left out; a bright one's
  // (labelrank_keptname) stands where it would without the figures: at its queued corner, or off a bright name
  // placed before it there and off a text drawn in place, as among the names alone.
  const auto figures = [] { ASSERT_EQ(queueboxobstacle(-10, -10, 2000, 2000), 0); };
  const auto ranked = [&](float x, float y, float rank) {
    ASSERT_EQ(queuelabelfont(0, x, y, 2, 2, 0, font, "AAAA", 0xFFFFFF, 0, 10, 0, rank), 0);
  };
  clearlabels();
  figures();
  ranked(100, 100, 4.0f);
  ranked(100, 200, labelrank_keptname - 0.1f);
  ranked(100, 200, 0.5f);
  arrangelabels();
  EXPECT_FALSE(label(0).shown);
  EXPECT_TRUE(label(2).shown);
  EXPECT_TRUE(atqueuedcorner(label(2)));  // the brighter first, at its own place
  EXPECT_TRUE(label(1).shown);
  EXPECT_FALSE(atqueuedcorner(label(1)));  // moved off the brighter name
  EXPECT_FALSE(labeloverlaps(label(1), label(2)));

  clearlabels();
  figures();
  ranked(100, 100, 1.0f);
  ASSERT_EQ(queuelabelobstacle(label(0).x0 + 4, label(0).y0 + 2, 10, 6), 0);  // a text drawn in place over it
  arrangelabels();
  EXPECT_TRUE(label(0).shown);
  EXPECT_FALSE(atqueuedcorner(label(0)));
  EXPECT_FALSE(labeloverlaps(label(0), label(1)));

  // Without figures the names are placed as they always were.
  clearlabels();
  ranked(100, 100, 4.0f);
  arrangelabels();
  EXPECT_TRUE(label(0).shown);
  EXPECT_TRUE(atqueuedcorner(label(0)));
  clearlabels();
}

TEST_F(Labels, ALineBecomesBoxesThatHoldItAndLittleBesideIt) {
  // Lines of every slant: every point of the line, and every point within the half width across it, lies in one
  // of its boxes, and each box is at most two pixels plus the half widths across one way.
  constexpr float half = 1.0f;
  struct Case {
    float x0, y0, x1, y1;
  } cases[] = {{100, 10, 100, 400}, {10, 50, 500, 50}, {10, 10, 300, 300}, {20, 300, 400, 280}, {50, 400, 60, 20},
               {5.5f, 7.25f, 5.5f, 7.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
    clearlabels();
    queuelineobstacle(c.x0, c.y0, c.x1, c.y1, half);
    ASSERT_FALSE(labelqueue.boxes.empty());
    EXPECT_EQ(labelqueue.count, 0);
    for (const Tlabelbox& b : labelqueue.boxes)
      EXPECT_LE(std::min(b.x1 - b.x0, b.y1 - b.y0), 2.0f + 2 * half + 0.01f) << b.x0 << "," << b.y0;
    const double length = std::hypot(c.x1 - c.x0, c.y1 - c.y0);
    const double nx = length > 0 ? -(c.y1 - c.y0) / length : 0, ny = length > 0 ? (c.x1 - c.x0) / length : 0;
    const int n = static_cast<int>(4 * length) + 1;
    for (int i = 0; i <= n; ++i)
      for (const double across : {-0.99 * half, 0.0, 0.99 * half}) {
        const double x = c.x0 + (c.x1 - c.x0) * i / n + nx * across, y = c.y0 + (c.y1 - c.y0) * i / n + ny * across;
        EXPECT_TRUE(std::any_of(labelqueue.boxes.begin(), labelqueue.boxes.end(), [&](const Tlabelbox& b) {
          return b.x0 <= x && x <= b.x1 && b.y0 <= y && y <= b.y1;
        })) << "(" << x << ", " << y << ") in no box";
      }
  }
  // A line wholly outside the frame, or with an end that is not finite, gives no box.
  ASSERT_EQ(setbackbuffersize(200, 100), 0);
  for (const Case& c : {Case{-50, -10, -20, 90}, Case{250, 10, 260, 50}, Case{10, 150, 190, 190},
                        Case{10, 10, std::numeric_limits<float>::infinity(), 50}}) {
    clearlabels();
    queuelineobstacle(c.x0, c.y0, c.x1, c.y1, half);
    EXPECT_TRUE(labelqueue.boxes.empty()) << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1;
  }
  freebackbuffer();
}

TEST_F(Labels, AnAnchorsGuardKeepsOtherLabelsOffBesideIt) {
  // A star at (100, 105) with a core of 2 pixels and a guard of labelgap, its own name queued far from it (so that
  // only its square is near), and a name queued right beside the star, on its right or on its left, at the same
  // height: within the guard the name moves, past it it stays; without a guard only the core square counts
  // (labeloverlaps says the same).
  struct Case {
    float x, guard;
    bool stays;
  } cases[] = {{102.0f, labelgap, false}, {102.0f + labelgap, labelgap, true}, {74.0f, labelgap, false},
               {74.0f - labelgap, labelgap, true},  {102.0f, 0, true},              {74.0f, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", guard " << c.guard);
    clearlabels();
    ASSERT_EQ(queuelabelfont(0, 100, 105, 2, 2, textcentrex | textbottom, font, "AAAA", 0xFFFFFF, 0, 10, 0,
                             labelrank_other, c.guard),
              0);
    label(0).x = label(0).x0 = 300;
    label(0).y = label(0).y0 = 300;
    queue(6, c.x, 100, 0, 0, 4);  // box (x, 100) 24 x 10, beside the core square (98..102, 103..107)
    Tlabel queued = label(1);
    EXPECT_EQ(labeloverlaps(queued, label(0)), c.stays ? 0 : 1);
    arrangelabels();
    const Tlabel& b = label(1);
    EXPECT_TRUE(atqueuedcorner(label(0)));
    EXPECT_EQ(atqueuedcorner(b), c.stays);
    const float x0 = 98.0f - c.guard, x1 = 102.0f + c.guard;
    EXPECT_TRUE(b.x >= x1 || b.x + static_cast<float>(b.width) <= x0 || b.y >= 107.0f ||
                b.y + static_cast<float>(b.height) <= 103.0f)
        << b.x << "," << b.y;
  }
}

// A label lies wholly inside the frame (the frame buffer on the screen, the chart's area on paper): a name cut at
// the edge ("able Wedge Cluster") reads as another word.
TEST_F(Labels, LabelsLieWhollyInsideTheFrame) {
  ASSERT_EQ(setbackbuffersize(200, 100), 0);
  // Labels of 4 characters (24 x 10) beside their anchors (align 0: right of and below).
  const struct {
    float ax, ay, r;
    int align;
    bool shown;
    float x, y;  // where it goes when shown
  } cases[] = {
      {190, 40, 0, 0, true, 176, 30},            // box (190, 40) half out: above the anchor, slid left into the frame
      {205, 40, 4, 0, false, 0, 0},              // anchor past the edge: its left side still crosses it
      {260, 40, 4, 0, false, 0, 0},              // no spot reaches the frame
      {100, 2, 4, textbottom, true, 88, 6},      // above the anchor wholly out: free below it
      {20, 95, 2, 0, true, 8, 83},               // below the anchor cut at the bottom: above it
      {4, 50, 2, textright, true, 0, 38},        // left of the anchor cut at the left edge: above it, slid right
  };
  for (const int print : {0, 1}) {
    SCOPED_TRACE(print ? "on paper" : "on the screen");
    clearlabels();
    for (const auto& c : cases) queue(6, c.ax, c.ay, c.r, c.align);
    printmode = print;
    arrangelabels();
    printmode = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(i);
      const Tlabel& l = label(static_cast<int>(i));
      EXPECT_EQ(l.shown, cases[i].shown);
      if (!l.shown) continue;
      EXPECT_FLOAT_EQ(l.x, cases[i].x);
      EXPECT_FLOAT_EQ(l.y, cases[i].y);
      EXPECT_TRUE(l.x >= 0 && l.y >= 0 && l.x + l.width <= 200 && l.y + l.height <= 100) << l.x << ", " << l.y;
    }
  }
  freebackbuffer();
}

TEST_F(Labels, LowerRanksArePlacedFirst) {
  // Three labels at one spot; the last queued has the lowest rank and keeps the queued place, the first
  // queued comes next, and of two of equal rank the earlier one goes first.
  const auto queueranked = [&](float rank) {
    ASSERT_EQ(queuelabelfont(0, 50, 50, 2, 2, 0, font, "AAAA", 0xFFFFFF, 0, 10, 0, rank), 0);
  };
  queueranked(3.5f);
  queueranked(labelrank_deepsky);
  queueranked(-1.4f);
  arrangelabels();
  EXPECT_TRUE(atqueuedcorner(label(2)));
  EXPECT_FALSE(atqueuedcorner(label(0)));
  EXPECT_FALSE(atqueuedcorner(label(1)));
  // The brighter one took the first free spot (above, centred); the deep-sky label the next (below).
  EXPECT_LT(label(0).y, 50.0f);
  EXPECT_GT(label(1).y, 50.0f);
  clearlabels();
  queue(0, 50, 50, 2, 0);
  queue(0, 50, 50, 2, 0);
  ASSERT_EQ(label(0).rank, labelrank_other);
  arrangelabels();
  EXPECT_TRUE(atqueuedcorner(label(0)));
  EXPECT_FALSE(atqueuedcorner(label(1)));
  // A label of no number for a rank goes last.
  clearlabels();
  queueranked(std::numeric_limits<float>::quiet_NaN());
  queueranked(9.0f);
  arrangelabels();
  EXPECT_TRUE(atqueuedcorner(label(1)));
  EXPECT_FALSE(atqueuedcorner(label(0)));
}

// The placement written out as plainly as it is stated: in rank order, each label tests its queued corner
// against every label placed before it (widened by labelgap) and every other label's blocking anchor (a label
// not placed yet, or not shown, is there by its anchor only), then moves with findfreeposition over that
// whole list.
void referencearrange(std::vector<Tlabel>& labels) {
  const int count = static_cast<int>(labels.size());
  std::vector<int> order(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) order[static_cast<std::size_t>(k)] = k;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return labels[static_cast<std::size_t>(a)].rank < labels[static_cast<std::size_t>(b)].rank;
  });
  std::vector<bool> placed(static_cast<std::size_t>(count), false);
  for (const int i : order) {
    Tlabel& l = labels[static_cast<std::size_t>(i)];
    l.x = l.x0, l.y = l.y0;
    l.shown = false;
    std::vector<Tlabel> others;
    for (int m = 0; m < count; ++m) {
      if (m == i) continue;
      Tlabel o = labels[static_cast<std::size_t>(m)];
      if (!placed[static_cast<std::size_t>(m)]) {
        o.x = o.y = std::numeric_limits<float>::quiet_NaN();  // its anchor only
      } else {
        o.x -= static_cast<float>(labelgap);  // the free pixels beside a placed label
        o.width += 2 * labelgap;
      }
      others.push_back(o);
    }
    std::vector<const Tlabel*> list;
    for (const Tlabel& o : others) list.push_back(&o);
    const bool finite = std::isfinite(l.x) && std::isfinite(l.y);
    if (!finite) continue;
    bool free = true;
    for (const Tlabel* o : list) free = free && !labeloverlaps(l, *o);
    if (!free && !(findfreeposition(l, static_cast<int>(list.size()), list.data()) && std::isfinite(l.x) &&
                   std::isfinite(l.y))) {
      l.x = l.x0, l.y = l.y0;
      continue;
    }
    l.shown = placed[static_cast<std::size_t>(i)] = true;
  }
}

TEST_F(Labels, GridPlacementPlacesExactlyAsThePlainRule) {
  std::mt19937 random(777);
  for (int scene = 0; scene < 24; ++scene) {
    SCOPED_TRACE(scene);
    clearlabels();
    const float spread = scene % 4 == 0 ? 60.0f : scene % 4 == 1 ? 300.0f : scene % 4 == 2 ? 1500.0f : 5000.0f;
    std::uniform_real_distribution<float> pos(-spread / 4, spread), radius(0, 30), rank(-2, 12);
    std::uniform_int_distribution<int> kind(0, 7), align(0, 15), chars(0, 9), count(2, 120), special(0, 40);
    const int n = count(random);
    for (int k = 0; k < n; ++k) {
      float ax = pos(random), ay = pos(random), r = radius(random);
      switch (special(random)) {
        case 0: r = std::numeric_limits<float>::infinity(); break;
        case 1: ax = std::numeric_limits<float>::quiet_NaN(); break;
        case 2: r = 1e5f; break;
        case 3: ay = -1e5f; break;
        default: break;
      }
      const float rk = special(random) < 20 ? rank(random) : labelrank_deepsky;
      ASSERT_EQ(queuelabelfont(kind(random), ax, ay, r, r * 0.7f, align(random), font,
                               std::string(static_cast<std::size_t>(chars(random)), 'A').c_str(), 0xFFFFFF, 1, 10, 0, rk),
                0);
    }
    std::vector<Tlabel> want(labelqueue.entries.begin(), labelqueue.entries.begin() + n);
    referencearrange(want);
    arrangelabels();
    for (int k = 0; k < n; ++k) {
      const Tlabel& got = label(k);
      const Tlabel& w = want[static_cast<std::size_t>(k)];
      const bool same = (got.x == w.x || (std::isnan(got.x) && std::isnan(w.x))) &&
                        (got.y == w.y || (std::isnan(got.y) && std::isnan(w.y))) && got.shown == w.shown;
      ASSERT_TRUE(same) << "label " << k << " at " << got.x << "," << got.y << " shown " << got.shown << ", want "
                        << w.x << "," << w.y << " shown " << w.shown;
    }
  }
}

TEST_F(Labels, HugeAndNonFiniteAnchorsEndTheSearch) {
  queue(6, 100, 100, 0, 0);
  queue(6, 100, 100, std::numeric_limits<float>::infinity(), 0);
  queue(6, std::numeric_limits<float>::quiet_NaN(), 100, 3, 0);
  queue(6, 100, 100, 1e9f, textcentrex | textcentrey);
  arrangelabels();  // returns
  SUCCEED();
}

// ---- Drawing ----------------------------------------------------------------------------------------------------------

TEST_F(Labels, PlaceDrawsEveryLabelWhereItEndedAndEmptiesTheQueue) {
  ASSERT_EQ(setbackbuffersize(120, 120), 0);
  clearframebuffer(0);
  queue(0, 50, 50, 2, 0, 1);
  queue(0, 50, 50, 2, 0, 1);
  arrangelabels();
  const Tlabel first = label(0), second = label(1);
  placelabels();
  EXPECT_EQ(labelqueue.count, 0);
  // Solid 6 x 10 blocks, drawn at sub-pixel positions whose fractions are 0: glyph row r + 1 on row r.
  for (const Tlabel& l : {first, second}) {
    const int x = static_cast<int>(l.x), y = static_cast<int>(l.y);
    EXPECT_EQ(rastertest::rgbof(x, y), 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(rastertest::rgbof(x + 5, y + 9), 0xFFFFFFu);
  }
  int lit = 0;
  for (std::uint32_t p : rastertest::snapshot()) lit += p != 0;
  EXPECT_EQ(lit, 2 * 60);
  freebackbuffer();
}

// A print device that measures 10 units a character and 12 high and records what it draws.
struct Tfakedevice : Tlabeldevice {
  struct Drawn {
    const void* font;
    int x, y;
    std::uint32_t colour;
    std::string text;
  };
  std::vector<Drawn> drawn;
  std::uint32_t alignment = 0;
  void measurelabel(const void*, const std::string& text, int& w, int& h) override {
    w = 10 * static_cast<int>(text.size());
    h = 12;
  }
  std::uint32_t labelalignment() const override { return alignment; }
  std::uint32_t labelcolour() const override { return 0x123456u; }
  void drawlabel(const void* font, std::uint32_t colour, int x, int y, const std::string& text) override {
    drawn.push_back({font, x, y, colour, text});
  }
};

TEST_F(Labels, PrintLabelsUseTheDeviceContext) {
  EXPECT_EQ(queuelabel(0, 10, 20, 3, 3, nullptr, nullptr, "Vega"), -1);  // no print device
  Tfakedevice dc;
  const std::vector<Tfakedevice::Drawn>& drawn = dc.drawn;
  std::uint32_t& alignment = dc.alignment;
  int fontobject = 0;
  struct Case {
    std::uint32_t ta;
    std::uint32_t align;
    int x, y;
  } cases[] = {
      {0, 0, 13, 23},                  // TA_LEFT | TA_TOP: right of and below the anchor
      {2, 3, -15, 23},                 // TA_RIGHT: placed as centred
      {6, 3, -15, 23},                 // TA_CENTER
      {8, 12, 13, 14},                 // TA_BOTTOM: placed as vertically centred
      {24, 12, 13, 14},                // TA_BASELINE
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ta);
    clearlabels();
    alignment = c.ta;
    ASSERT_EQ(queuelabel(0, 10.7f, 20.9f, 3, 3, &fontobject, &dc, "Deneb"), 0);
    const Tlabel& l = label(0);
    EXPECT_EQ(l.align, c.align);
    EXPECT_EQ(l.width, 50);
    EXPECT_FLOAT_EQ(l.x, static_cast<float>(c.x));
    EXPECT_FLOAT_EQ(l.y, static_cast<float>(c.y));
  }
  printmode = 1;
  printdc = &dc;
  placelabels();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].font, &fontobject);
  EXPECT_EQ(drawn[0].x, 13);
  EXPECT_EQ(drawn[0].y, 14);
  EXPECT_EQ(drawn[0].colour, 0x123456u);
  EXPECT_EQ(drawn[0].text, "Deneb");
  EXPECT_EQ(labelqueue.count, 0);
}

}  // namespace
