#include "raster/framebuffer.h"
#include "raster/additive.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "raster_test_util.h"

namespace {

using rastertest::Framebuffer;
using rastertest::picture;
using rastertest::pixel;
using rastertest::rows;

constexpr std::uint32_t white = 0xFFFFFF;

using FrameBufferSetup = Framebuffer;

TEST_F(FrameBufferSetup, RowTableClipRecordAndCopyMode) {
  ASSERT_EQ(setbackbuffersize(7, 5), 0);
  EXPECT_EQ(backbuffer.width, 7);
  EXPECT_EQ(backbuffer.stride, 28);
  EXPECT_EQ(backbuffer.height, 5);
  EXPECT_EQ(rasterstate.size, 28u * 5);
  for (int y = 0; y < 5; ++y) EXPECT_EQ(rasterstate.rows[y], rasterstate.bits + 28 * y);
  const Trasterclip want{7, 5, 0, 0, 6, 4, 0, 4};
  EXPECT_EQ(std::memcmp(&rasterclip, &want, sizeof want), 0);
  EXPECT_EQ(pixelwriter.primary, copypixelwriter);
  EXPECT_EQ(backbufferheader.biWidth, 7);
  EXPECT_EQ(backbufferheader.biHeight, -5);
  EXPECT_EQ(backbufferheader.biBitCount, 32);
  EXPECT_EQ(backbufferheader.biSizeImage, 140u);
}

// A new size takes the memory the library owns when it holds the new size and is no more than twice as large (the
// window's first size takes the buffer made ahead for the screen, its pages in memory), else new memory; either
// way the buffer is cleared and described for its new size.
TEST_F(FrameBufferSetup, ANewSizeTakesTheMemoryOwnedWhenItFitsWithinTwiceAndIsCleared) {
  struct Tcase {
    int width0, height0, width1, height1;
    bool same;
  };
  const Tcase cases[] = {
      {100, 100, 100, 100, true},   // the same size
      {100, 100, 80, 80, true},     // 25,600 of 40,000 bytes
      {100, 100, 71, 71, true},     // 20,164: just over half
      {100, 100, 70, 70, false},    // 19,600: under half
      {100, 100, 120, 90, false},   // larger
      {1922, 1082, 1922, 962, true},  // a screen's buffer (in large pages) and a window's client under its bars
      {1922, 1082, 642, 482, false},
  };
  for (const Tcase& c : cases) {
    ASSERT_EQ(setbackbuffersize(c.width0, c.height0), 0);
    clearframebuffer(white);
    const std::uint8_t* before = rasterstate.bits;
    ASSERT_EQ(setbackbuffersize(c.width1, c.height1), 0);
    EXPECT_EQ(rasterstate.bits == before, c.same) << c.width1 << "x" << c.height1;
    EXPECT_EQ(backbuffer.width, c.width1);
    EXPECT_EQ(backbuffer.stride, 4 * c.width1);
    EXPECT_EQ(backbuffer.height, c.height1);
    EXPECT_EQ(backbufferheader.biSizeImage, 4u * c.width1 * c.height1);
    EXPECT_TRUE(ownbackbufferis(c.width1, c.height1));
    ASSERT_NE(rasterstate.rows, nullptr);
    std::size_t lit = 0;
    for (int y = 0; y < c.height1; ++y) {
      EXPECT_EQ(rasterstate.rows[y], rasterstate.bits + static_cast<std::size_t>(4) * c.width1 * y);
      for (int x = 0; x < c.width1; ++x) lit += pixel(x, y) != 0;
    }
    EXPECT_EQ(lit, 0u) << c.width1 << "x" << c.height1;
    freebackbuffer();
  }
}

TEST_F(FrameBufferSetup, AnUnusableDescriptionDrawsNothing) {
  std::vector<std::uint32_t> memory(64, 0);
  backbuffer = {8, 16, 4};  // stride below 4 * width
  rasterstate.bits = reinterpret_cast<std::uint8_t*>(memory.data());
  EXPECT_EQ(setupframebuffer(), -1);
  EXPECT_EQ(rasterstate.rows, nullptr);
  putpixel(0, 0, white);
  hline(0, 0, 7, white);
  drawline(0, 0, 7, 3, white);
  filldisc(3, 2, 2, 2, white);
  clearframebuffer(white);
  for (std::uint32_t v : memory) EXPECT_EQ(v, 0u);
  EXPECT_EQ(setbackbuffersize(0, 5), -1);
  EXPECT_EQ(setbackbuffersize(maxframebufferside + 1, 5), -1);
}

TEST_F(FrameBufferSetup, ClearHonoursAStrideWiderThanTheRow) {
  std::vector<std::uint32_t> memory(6 * 3, 0);
  backbuffer = {4, 24, 3};
  rasterstate.bits = reinterpret_cast<std::uint8_t*>(memory.data());
  ASSERT_EQ(setupframebuffer(), 0);
  clearframebuffer(0x01020304);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(memory[6 * y + x], x < 4 ? 0x01020304u : 0u) << x << "," << y;
}

TEST_F(FrameBufferSetup, PlainWritesStoreTheWholeWordAndRgbWritesKeepTheFourthByte) {
  putpixel(3, 2, 0xAA123456);
  EXPECT_EQ(pixel(3, 2), 0xAA123456u);
  const std::uint8_t* p = rasterstate.rows[2] + 12;
  EXPECT_EQ(p[0], 0x56);  // blue first in memory
  EXPECT_EQ(p[1], 0x34);
  EXPECT_EQ(p[2], 0x12);
  putpixelrgbnoclip(3, 2, 1, 2, 3);
  EXPECT_EQ(pixel(3, 2), 0xAA030201u);
  putpixelrgbnoclip(16, 2, 1, 2, 3);  // outside the buffer: nothing
  putpixelrgbnoclip(-1, 2, 1, 2, 3);
}

TEST_F(Framebuffer, SpansClipAndIgnoreTheOrderOfTheirEnds) {
  hline(10, 1, 5, white);
  hline(-5, 3, 2, white);
  hline(13, 5, 40, white);
  hline(-9, 7, -1, white);  // wholly left
  hline(16, 8, 30, white);  // wholly right
  hline(0, 12, 15, white);  // below the band
  vline(4, 20, 9, white);
  EXPECT_EQ(picture(), rows({"................",
                             ".....######.....",
                             "................",
                             "###.............",
                             "................",
                             ".............###",
                             "................",
                             "................",
                             "................",
                             "....#...........",
                             "....#...........",
                             "....#..........."}));
}

TEST_F(Framebuffer, RectangleAboveTheBandKeepsItsBottomEdgeAndVisibleSides) {
  rasterclip.ymin = rasterclip.bandtop = 2;
  drawrect(10, 6, 2, -5, white);
  fillrect(13, 9, 15, 20, 0x00FF00);
  EXPECT_EQ(picture(), rows({"................",
                             "................",
                             "..#.......#.....",
                             "..#.......#.....",
                             "..#.......#.....",
                             "..#.......#.....",
                             "..#########.....",
                             "................",
                             "................",
                             ".............???",
                             ".............???",
                             ".............???"}));
}

struct Clipcase {
  const char* name;
  int in[4];
  int result;
  int out[4];
  int flag;
};

TEST(ClipLine, Cases) {
  ASSERT_EQ(setbackbuffersize(16, 12), 0);  // xmax 15, ymax 11
  const Clipcase cases[] = {
      {"inside", {2, 3, 10, 8}, 0, {2, 3, 10, 8}, 0},
      {"leaves right", {10, 5, 20, 5}, 0, {10, 5, 15, 5}, 1},
      {"enters from right, direction kept", {20, 5, 10, 5}, 0, {15, 5, 10, 5}, 0},
      {"vertical clipped in y only", {5, -3, 5, 20}, 0, {5, 0, 5, 11}, 1},
      {"diagonal both ends", {-4, -2, 20, 10}, 0, {0, 0, 15, 7}, 1},
      {"wholly right", {20, 0, 30, 5}, 1, {}, 1},
      {"wholly above", {0, -5, 15, -1}, 1, {}, 1},
      {"int extremes", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 0, {0, 0, 11, 11}, 1},
  };
  for (const Clipcase& c : cases) {
    SCOPED_TRACE(c.name);
    int x0 = c.in[0], y0 = c.in[1], x1 = c.in[2], y1 = c.in[3], flag = 0;
    EXPECT_EQ(clipline(&x0, &y0, &x1, &y1, &flag), c.result);
    EXPECT_EQ(flag, c.flag);
    if (c.result == 0) {
      EXPECT_EQ(x0, c.out[0]);
      EXPECT_EQ(y0, c.out[1]);
      EXPECT_EQ(x1, c.out[2]);
      EXPECT_EQ(y1, c.out[3]);
    }
  }
  freebackbuffer();
}

TEST(ClipLine, FloatTwinRejectsWhatIsNotFinite) {
  ASSERT_EQ(setbackbuffersize(16, 12), 0);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (float bad : {nan, inf, -inf}) {
    float x0 = bad, y0 = 1, x1 = 5, y1 = 5;
    int flag = 0;
    EXPECT_EQ(cliplinef(&x0, &y0, &x1, &y1, &flag), 1);
  }
  float x0 = -1e30f, y0 = 5, x1 = 1e30f, y1 = 5;
  int flag = 0;
  EXPECT_EQ(cliplinef(&x0, &y0, &x1, &y1, &flag), 0);
  EXPECT_EQ(x0, 0.0f);
  EXPECT_EQ(x1, 15.0f);
  EXPECT_EQ(y0, 5.0f);
  EXPECT_EQ(flag, 1);
  float a = 2.5f, b = 2.25f, c = 4.5f, d = 7.75f;
  flag = 0;
  EXPECT_EQ(cliplinef(&a, &b, &c, &d, &flag), 0);
  EXPECT_EQ(a, 2.5f);
  EXPECT_EQ(d, 7.75f);
  EXPECT_EQ(flag, 0);
  freebackbuffer();
}

TEST_F(Framebuffer, BresenhamLinePixelsAndBothEnds) {
  drawline(1, 1, 6, 3, white);   // x-major
  drawline(12, 9, 10, 2, white);  // y-major, drawn upwards
  drawline(14, 10, 14, 10, white);  // one pixel
  EXPECT_EQ(picture(), rows({"................",
                             ".##.............",
                             "...###....#.....",
                             "......#...#.....",
                             "...........#....",
                             "...........#....",
                             "...........#....",
                             "............#...",
                             "............#...",
                             "............#...",
                             "..............#.",
                             "................"}));
}

TEST_F(Framebuffer, ClippedLineStepsFromItsClippedEnds) {
  drawline(-4, -2, 20, 10, white);  // clipped to (0, 0) - (15, 7) first
  EXPECT_EQ(picture(), rows({"##..............",
                             "..##............",
                             "....##..........",
                             "......##........",
                             "........##......",
                             "..........##....",
                             "............###.",
                             "...............#",
                             "................",
                             "................",
                             "................",
                             "................"}));
}

TEST_F(Framebuffer, XorLineTwiceRestoresWhileSpansOverwrite) {
  clearframebuffer(0x00404040);
  const auto before = rastertest::snapshot();
  setxormode();
  drawline(-3, 2, 20, 9, 0x00FF00FF);
  EXPECT_NE(rastertest::snapshot(), before);
  drawline(-3, 2, 20, 9, 0x00FF00FF);
  EXPECT_EQ(rastertest::snapshot(), before);
  hline(0, 4, 15, 0x123456);
  hline(0, 4, 15, 0x123456);
  EXPECT_EQ(pixel(7, 4), 0x123456u);
  setcopymode();
}

TEST_F(Framebuffer, ThickLineUsesPenSquares) {
  drawthickline(3, 5, 9, 5, white, 3);  // squares x - 1 .. x + 1
  drawthickline(2, 9, 4, 9, white, 2);  // squares x - 1 .. x
  EXPECT_EQ(picture(), rows({"................",
                             "................",
                             "................",
                             "................",
                             "..#########.....",
                             "..#########.....",
                             "..#########.....",
                             "................",
                             ".####...........",
                             ".####...........",
                             "................",
                             "................"}));
}

TEST_F(Framebuffer, ConvexPolygonRowsAndDegenerateCases) {
  const int xs[] = {1, 7, 1}, ys[] = {1, 1, 7};
  EXPECT_EQ(fillpolygonflat(3, xs, ys, white), 0);
  const int fx[] = {9, 14, 12}, fy[] = {3, 3, 3};  // all on one row
  EXPECT_EQ(fillpolygonflat(3, fx, fy, white), 0);
  const int px[] = {13}, py[] = {9};
  EXPECT_EQ(fillpolygonflat(1, px, py, white), -1);
  const int lx[] = {10, 14}, ly[] = {6, 6};
  EXPECT_EQ(fillpolygonflat(2, lx, ly, white), -1);
  EXPECT_EQ(fillpolygonflat(0, lx, ly, white), -1);
  EXPECT_EQ(picture(), rows({"................",
                             ".#######........",
                             ".######.........",
                             ".#####..........",
                             ".####...........",
                             ".###............",
                             ".##.......#####.",
                             ".#..............",
                             "................",
                             ".............#..",
                             "................",
                             "................"}));
}

TEST_F(Framebuffer, PolygonReachingFarOutsideFillsItsVisiblePart) {
  // A triangle with a vertex 100000 pixels to the left: rows 0..9 are covered from the left edge to x 9.
  const int xs[] = {-100000, 9, 9}, ys[] = {0, 0, 10};
  EXPECT_EQ(fillpolygonflat(3, xs, ys, white), 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(pixel(x, y), x <= 9 ? white : 0u) << x << "," << y;
  EXPECT_EQ(pixel(9, 10), white);
  EXPECT_EQ(pixel(8, 10), 0u);
}

TEST_F(Framebuffer, FilledEllipseRowsAndItsFlatCase) {
  filldisc(5, 5, 3, 2, white);
  filldisc(12, 9, 2, 0, white);  // one span of 2 rx + 1 pixels
  filldisc(12, 1, 0, 1, white);  // a column
  EXPECT_EQ(picture(), rows({"............#...",
                             "............#...",
                             "............#...",
                             ".....#..........",
                             "...#####........",
                             "..#######.......",
                             "...#####........",
                             ".....#..........",
                             "................",
                             "..........#####.",
                             "................",
                             "................"}));
}

TEST_F(Framebuffer, EllipseOutlineJoinsFlatParts) {
  drawellipse(5, 5, 3, 2, white);
  drawellipse(12, 9, 2, 0, white);  // flat: the span
  EXPECT_EQ(picture(), rows({"................",
                             "................",
                             "................",
                             "...#####........",
                             "..#.....#.......",
                             "..#.....#.......",
                             "..#.....#.......",
                             "...#####........",
                             "................",
                             "..........#####.",
                             "................",
                             "................"}));
}

TEST_F(Framebuffer, XorEllipseDrawsItsCentreRowOnce) {
  // The centre row's two end points are written once, so XOR mode draws the same outline as copy mode.
  drawellipse(5, 5, 3, 2, white);
  const auto copied = rastertest::snapshot();
  clearframebuffer(0);
  setxormode();
  drawellipse(5, 5, 3, 2, white);
  setcopymode();
  EXPECT_EQ(rastertest::snapshot(), copied);
  EXPECT_EQ(pixel(2, 5), white);
  EXPECT_EQ(pixel(8, 5), white);
}

TEST_F(Framebuffer, EllipseOutlinePixelsAreWrittenOnce) {
  // Zero half-widths (the tips of tall thin ellipses, every row when rx = 0) are single pixels: XOR mode draws
  // what copy mode draws, and an additive outline adds each pixel once.
  struct Tcase {
    int rx, ry;
  };
  for (const Tcase c : {Tcase{3, 2}, Tcase{0, 4}, Tcase{1, 5}, Tcase{2, 5}}) {
    SCOPED_TRACE(testing::Message() << c.rx << " x " << c.ry);
    clearframebuffer(0);
    drawellipse(7, 6, c.rx, c.ry, white);
    const auto copied = rastertest::snapshot();
    clearframebuffer(0);
    setxormode();
    drawellipse(7, 6, c.rx, c.ry, white);
    setcopymode();
    EXPECT_EQ(rastertest::snapshot(), copied);
    clearframebuffer(0);
    addellipse(7, 6, c.rx, c.ry, 0x010101);
    const auto added = rastertest::snapshot();
    for (std::size_t i = 0; i < added.size(); ++i)
      EXPECT_EQ(added[i] & 0xFFFFFF, copied[i] ? 0x010101u : 0u) << i;
  }
  EXPECT_EQ(pixel(7, 1), 0x010101u);  // the tip of the last ellipse
}

TEST_F(Framebuffer, LargeEllipseHalfWidthsDoNotOverflow) {
  // A circle of radius 20000 whose right end is at x = 8: half-width of row i is floor(sqrt(r^2 - i^2)),
  // 20000 on the centre row, 19999 for i = 1 .. 199 (joined by a one-pixel span on rows 5 and 7).
  drawellipse(8 - 20000, 6, 20000, 20000, white);
  EXPECT_EQ(picture(), rows({".......#........",
                             ".......#........",
                             ".......#........",
                             ".......#........",
                             ".......#........",
                             "........#.......",
                             "........#.......",
                             "........#.......",
                             ".......#........",
                             ".......#........",
                             ".......#........",
                             ".......#........"}));
  clearframebuffer(0);
  // Its top at row 5: the last row joins half-width 199 (= floor(sqrt(20000^2 - 19999^2))) to the centre.
  drawellipse(8, 5 + 20000, 20000, 20000, white);
  EXPECT_EQ(picture(), rows({"................", "................", "................", "................",
                             "................", "################", "................", "................",
                             "................", "................", "................", "................"}));
}

TEST_F(Framebuffer, ThickEllipseDrawsPenSquares) {
  drawthickellipse(7, 5, 4, 3, white, 2);
  // A 2-pixel pen covers x - 1 .. x, y - 1 .. y: every pixel of the one-pixel outline is the bottom-right
  // corner of a drawn 2 x 2 square.
  std::vector<std::uint32_t> thick = rastertest::snapshot();
  clearframebuffer(0);
  drawellipse(7, 5, 4, 3, white);
  int outline = 0;
  for (int y = 1; y < 12; ++y)
    for (int x = 1; x < 16; ++x)
      if (pixel(x, y) == white) {
        ++outline;
        for (int k : {y * 16 + x, y * 16 + x - 1, (y - 1) * 16 + x, (y - 1) * 16 + x - 1})
          EXPECT_EQ(thick[static_cast<std::size_t>(k)], white) << x << "," << y;
      }
  EXPECT_GT(outline, 10);
}

TEST_F(Framebuffer, MaskAlignmentAndXor) {
  const std::uint8_t mask[] = {1, 0, 1, 0, 7, 0};
  drawmask(maskcentrex | maskcentrey, mask, 3, 2, 5, 5, white);  // anchor (4, 4)
  drawmask(maskright | maskbottom, mask, 3, 2, 15, 11, white);   // anchor (12, 9)
  drawmask(0, mask, 3, 2, 14, -1, white);                       // partly outside
  EXPECT_EQ(picture(), rows({"...............#",
                             "................",
                             "................",
                             "................",
                             "....#.#.........",
                             ".....#..........",
                             "................",
                             "................",
                             "................",
                             "............#.#.",
                             ".............#..",
                             "................"}));
}


// Every solid primitive with coordinates far outside, at the int limits: nothing lands outside the clip
// rectangle (a guard frame of 3 pixels inside the buffer stays untouched).
TEST_F(Framebuffer, NoPrimitiveWritesOutsideTheClipRectangle) {
  usebuffer(24, 20);
  guardframe(3);
  const int big = INT_MAX, small = INT_MIN;
  const std::uint8_t mask[4] = {1, 1, 1, 1};
  const int px[] = {small, big, 5, big}, py[] = {small, 7, big, big};
  const std::vector<std::function<void()>> calls = {
      [&] { putpixel(2, 5, white); },
      [&] { hline(small, 2, big, white); },
      [&] { hline(small, 10, big, white); },
      [&] { vline(10, small, big, white); },
      [&] { fillrect(small, small, big, big, white); },
      [&] { drawrect(small, small, big, big, white); },
      [&] { drawrect(-1, -1, 24, 19, white); },
      [&] { drawline(small, small, big, big, white); },
      [&] { drawline(small, 9, big, 11, white); },
      [&] { drawthickline(small, 4, big, 15, white, 5); },
      [&] { drawthickline(2, 2, 21, 17, white, 0); },
      [&] { drawthickline(10, 10, 12, 12, white, UINT_MAX); },
      [&] { fillpolygonflat(4, px, py, white); },
      [&] { filldisc(10, 10, UINT_MAX, big, white); },
      [&] { filldisc(small, small, UINT_MAX, big, white); },
      [&] { filldisc(10, 10, 30, 0, white); },
      [&] { filldisc(10, 10, 0, 30, white); },
      [&] { drawellipse(10, 10, big, big, white); },
      [&] { drawellipse(small, big, big, big, white); },
      [&] { drawellipse(10, 10, 30, 0, white); },
      [&] { drawthickellipse(10, 10, 12, 9, white, 7); },
      [&] { drawthickellipse(big, small, big, big, white, UINT_MAX); },
      [&] { drawmask(maskright, mask, 2, 2, 1, 1, white); },
      [&] { drawmask(0, mask, 2, 2, big, big, white); },
      [&] { drawmask(maskright | maskbottom, mask, 2, 2, small, small, white); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    clearframebuffer(0);
    calls[i]();
    EXPECT_TRUE(rastertest::Framebuffer::guardclean(3)) << "call " << i;
  }
}

}  // namespace
