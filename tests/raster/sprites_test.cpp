#include "raster/sprites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/checksum.h"
#include "core/base/datafiles.h"
#include "platform/platform.h"
#include "raster/additive.h"
#include "raster/framebuffer.h"
#include "raster_test_util.h"

namespace {

namespace fs = std::filesystem;
using rastertest::pixel;
using rastertest::rgbof;

// ---- Sprite files built by hand ------------------------------------------------------------------------------------

struct Tsprite {
  int radius;
  int core;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, (radius + 1)(radius + 2) / 2 of them
};

// A sprite file (class-major) with the given sprites and one dim pixel of radius 0 everywhere else.
std::vector<std::uint8_t> spritefile(const std::map<std::pair<int, int>, Tsprite>& sprites) {
  std::vector<std::uint8_t> out;
  for (int c = 0; c < starspriteclasses; ++c)
    for (int r = 0; r < starspriterows; ++r) {
      const auto it = sprites.find({r, c});
      const Tsprite s = it != sprites.end() ? it->second : Tsprite{0, 1, {0x010101}};
      appendu32le(out, static_cast<std::uint32_t>(s.radius));
      appendu32le(out, static_cast<std::uint32_t>(s.core));
      for (std::uint32_t p : s.pixels) appendu32le(out, p);  // blue, green, red, 0 in memory order
    }
  appendchecksum(out);
  return out;
}

// The bytes of a sprite file without their checksum, and with it again.
std::vector<std::uint8_t> unsealed(std::vector<std::uint8_t> bytes) {
  bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(checksumbytes), bytes.end());
  return bytes;
}
std::vector<std::uint8_t> sealed(std::vector<std::uint8_t> bytes) {
  appendchecksum(bytes);
  return bytes;
}

// Loads the table from a hand-built file and puts the settings back afterwards.
class Stars : public rastertest::Framebuffer {
 protected:
  void SetUp() override {
    rastertest::Framebuffer::SetUp();
    usebuffer(24, 16);
  }
  void TearDown() override {
    freestarbitmaps();
    show_star_colours = 0;
    star_style = 0;
    starbrightnessscale = 1.0f;
    starbrightnessoffset = 0.0f;
    rastertest::Framebuffer::TearDown();
  }
  static void load(const std::map<std::pair<int, int>, Tsprite>& sprites) {
    const std::vector<std::uint8_t> bytes = spritefile(sprites);
    ASSERT_EQ(readstarbitmaps(bytes.data(), bytes.size(), 0), 0);
  }
};

// A grey sprite of radius 1: centre 255, axis neighbours 100, diagonal neighbours 50; core radius 3.
const Tsprite greyone{1, 3, {0xFFFFFF, 0x646464, 0x323232}};

// ---- Brightness rows and colour classes ------------------------------------------------------------------------------

TEST(StarRows, BrightnessMapsThroughScaleAndOffset) {
  struct Case {
    int brightness;
    float scale, offset;
    int row;
  } cases[] = {
      {0, 1, 0, 0},      {1, 1, 0, 0},      {2, 1, 0, 1},      {254, 1, 0, 127},  {255, 1, 0, 127},
      {-40, 1, 0, 0},    {900, 1, 0, 127},  {100, 2, 0, 100},  {100, 1, 20.5f, 60}, {100, 0.5f, -60, 0},
      {100, std::numeric_limits<float>::quiet_NaN(), 0, 0}, {2000000000, 1e30f, 0, 127},
  };
  for (const Case& c : cases) {
    starbrightnessscale = c.scale;
    starbrightnessoffset = c.offset;
    EXPECT_EQ(starspriterow(c.brightness), c.row) << c.brightness << " " << c.scale << " " << c.offset;
  }
  starbrightnessscale = 1.0f;
  starbrightnessoffset = 0.0f;
}

TEST(StarRows, ColoursOffDrawsClassFive) {
  show_star_colours = 0;
  for (int c : {0, 5, 18, 20, -3, 99}) EXPECT_EQ(starspriteclass(c), 5);
  show_star_colours = 1;
  EXPECT_EQ(starspriteclass(0), 0);
  EXPECT_EQ(starspriteclass(18), 18);
  EXPECT_EQ(starspriteclass(-3), 0);
  EXPECT_EQ(starspriteclass(99), 20);
  show_star_colours = 0;
}

// ---- Drawing ---------------------------------------------------------------------------------------------------------

// Expected pixels from out[lin[s]] of the gamma tables, with lin[i] = trunc((i / 256)^2.2 * 1024) and
// out[i] = trunc((i / 1024)^(1 / 2.2) * 256): out[lin[255]] = 254, out[lin[100]] = 99, out[lin[50]] = 49,
// out[(128 lin[100] + 128 lin[255]) / 256] = 196, out[(128 lin[50] + 128 lin[100]) / 256] = 79,
// out[128 lin[100] / 256] = 72.
TEST_F(Stars, ProfileCentreFallsOnThePixelOfAWholeCoordinate) {
  load({{{64, 5}, greyone}});
  EXPECT_EQ(drawstarf(10.0f, 5.0f, 128, 0), 3);
  EXPECT_EQ(rgbof(10, 5), 0xFEFEFEu);
  EXPECT_EQ(rgbof(9, 5), 0x636363u);
  EXPECT_EQ(rgbof(11, 5), 0x636363u);
  EXPECT_EQ(rgbof(10, 6), 0x636363u);
  EXPECT_EQ(rgbof(11, 6), 0x313131u);
  EXPECT_EQ(rgbof(12, 5), 0u);
}

TEST_F(Stars, HalfPixelPlacesTheCentreBetweenTwoPixels) {
  load({{{64, 5}, greyone}});
  drawstarf(10.5f, 5.0f, 128, 0);
  EXPECT_EQ(rgbof(10, 5), 0xC4C4C4u);
  EXPECT_EQ(rgbof(11, 5), 0xC4C4C4u);
  EXPECT_EQ(rgbof(9, 5), 0x484848u);
  EXPECT_EQ(rgbof(12, 5), 0x484848u);
  EXPECT_EQ(rgbof(10, 6), 0x4F4F4Fu);
  EXPECT_EQ(rgbof(11, 4), 0x4F4F4Fu);
  // The same profile, moved: at 10.0 and 10.5 the sums differ only by the resampling.
  const auto at105 = rastertest::snapshot();
  clearframebuffer(0);
  drawstarf(11.5f, 5.0f, 128, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 1; x < 24; ++x) ASSERT_EQ(pixel(x, y), at105[static_cast<std::size_t>(y * 24 + x - 1)]) << x << "," << y;
}

TEST_F(Stars, OverlappingStarsMergeByTheBrighterChannel) {
  load({{{64, 5}, greyone}, {{64, 6}, Tsprite{2, 1, {0x2080C0, 0x2080C0, 0x2080C0, 0x2080C0, 0x2080C0, 0x2080C0}}}});
  show_star_colours = 1;
  drawstarf(10.3f, 5.6f, 128, 5);
  const auto one = rastertest::snapshot();
  drawstarf(10.3f, 5.6f, 128, 5);
  EXPECT_EQ(rastertest::snapshot(), one);  // the same star twice is the star once
  clearframebuffer(0);
  drawstarf(12.0f, 6.0f, 128, 6);
  const auto two = rastertest::snapshot();
  drawstarf(10.3f, 5.6f, 128, 5);
  const auto both = rastertest::snapshot();
  for (std::size_t i = 0; i < both.size(); ++i)
    for (int shift : {0, 8, 16})
      ASSERT_EQ((both[i] >> shift) & 255, std::max((one[i] >> shift) & 255, (two[i] >> shift) & 255)) << i;
}

// More stars than a run keeps waiting, overlapping, some at the edge and outside, plain and tinted, with a line
// drawn in the middle of the run after a flush: the frame is the one of the stars drawn one by one.
TEST_F(Stars, ARunOfStarsDrawsTheFrameOfTheStarsDrawnOneByOne) {
  load({{{64, 5}, greyone}, {{64, 6}, Tsprite{2, 1, {0x2080C0, 0x2080C0, 0x2080C0, 0x2080C0, 0x2080C0, 0x2080C0}}}});
  show_star_colours = 1;
  const auto draw = [](bool run) {
    clearframebuffer(0);
    if (run) beginstarrun();
    for (int k = 0; k < 40; ++k) {
      const float x = static_cast<float>((k * 7) % 27) - 1.5f + 0.1f * static_cast<float>(k % 5);
      const float y = static_cast<float>((k * 5) % 19) - 1.25f;
      if (k % 3 == 0)
        drawstarftinted(x, y, 128, 6, 255, 80 + k, 40);
      else
        drawstarf(x, y, 128, 5 + k % 2);
      if (k == 20) {
        if (run) flushstarrun();
        for (int x0 = 0; x0 < 24; ++x0) *raster::pixelat(x0, 7) = 0x00102030u;  // a line over what was drawn
      }
    }
    if (run) {
      const auto before = rastertest::snapshot();
      endstarrun();
      EXPECT_NE(rastertest::snapshot(), before);  // the last stars waited for the end of the run
    }
    return rastertest::snapshot();
  };
  const auto alone = draw(false);
  EXPECT_EQ(draw(true), alone);
  EXPECT_EQ(draw(false), alone);  // after the run stars are drawn at once again
}

TEST_F(Stars, ColoursOffDrawsEveryClassAsClassFive) {
  load({{{64, 5}, greyone}, {{64, 0}, Tsprite{0, 1, {0x0000FF}}}});
  show_star_colours = 0;
  drawstarf(10.0f, 5.0f, 128, 0);
  EXPECT_EQ(rgbof(10, 5), 0xFEFEFEu);
  clearframebuffer(0);
  show_star_colours = 1;
  drawstarf(10.0f, 5.0f, 128, 0);
  EXPECT_EQ(rgbof(10, 5), 0x0000FEu);
}

TEST_F(Stars, StarOutsideTheClipDrawsNothingAndReturnsItsCoreRadius) {
  load({{{64, 5}, greyone}});
  guardframe(3);
  for (const auto& [x, y] : std::vector<std::pair<float, float>>{{-5, 5}, {30, 5}, {10, -4}, {10, 40}, {1.0f, 1.0f}}) {
    EXPECT_EQ(drawstarf(x, y, 128, 5), 3);
    EXPECT_EQ(drawstarftinted(x, y, 128, 5, 255, 0, 0), 3);
  }
  EXPECT_EQ(drawstarf(std::numeric_limits<float>::quiet_NaN(), 5, 128, 5), 3);
  EXPECT_EQ(drawstarf(3e30f, 5, 128, 5), 3);
  EXPECT_TRUE(guardclean(3));
  EXPECT_EQ(rastertest::snapshot(), std::vector<std::uint32_t>(24 * 16, 0));
}

TEST_F(Stars, ClipCutsTheSpriteBox) {
  load({{{64, 5}, greyone}});
  guardframe(3);
  drawstarf(3.0f, 3.0f, 128, 5);  // centre on the corner of the clip rectangle
  EXPECT_TRUE(guardclean(3));
  EXPECT_EQ(rgbof(3, 3), 0xFEFEFEu);
  EXPECT_EQ(rgbof(4, 4), 0x313131u);
}

TEST_F(Stars, TintColoursTheBlueChannel) {
  load({{{64, 5}, Tsprite{0, 1, {0x0010C8}}}});  // blue 200, green 16, red 0
  drawstarftinted(10.0f, 5.0f, 128, 5, 255, 128, 0);
  // v = out[lin[200]] = 199; red 255 * 199 >> 8 = 198, green 128 * 199 >> 8 = 99.
  EXPECT_EQ(rgbof(10, 5), 0xC66300u);
}

TEST_F(Stars, EmptyTableDrawsNothing) {
  EXPECT_EQ(drawstarf(10.0f, 5.0f, 200, 3), 1);
  EXPECT_EQ(rastertest::snapshot(), std::vector<std::uint32_t>(24 * 16, 0));
}

TEST_F(Stars, MaxPixelKeepsTheBrighterChannelAndTheFourthByte) {
  clearframebuffer(0x7F203040);
  maxpixel(2, 2, 0x10FF35);
  EXPECT_EQ(pixel(2, 2), 0x7F20FF40u);
  maxpixelscaled(3, 3, 128, 0x60FF20);  // 128 * 0x60 / 255 = 48, 128, 16
  EXPECT_EQ(pixel(3, 3), 0x7F308040u);
  maxpixel(-1, 2, 0xFFFFFF);
  maxpixel(2, 16, 0xFFFFFF);
}

// A sprite drawn at (x, y) over the buffer as the header defines it, pixel by pixel: the profile's linear light
// at the four offsets around the pixel's sample point, weighted by the fractions and taken back to 8 bits,
// merged by the maximum (tinted: the blue channel times each tint channel). `tint` < 0: not tinted.
void drawreference(std::vector<std::uint32_t>& buffer, int width, int height, float x, float y, int brightness,
                   int cls, int tint) {
  const Tstarsprite& s = starbitmaps.at(starspriterow(brightness), starspriteclass(cls));
  const double xd = static_cast<double>(x) + 1.0, yd = static_cast<double>(y) + 1.0;
  // The integer part by truncation, a negative fraction made positive.
  long long ix = static_cast<long long>(xd), iy = static_cast<long long>(yd);
  int fx = static_cast<int>((xd - static_cast<double>(ix)) * 256.0), fy = static_cast<int>((yd - static_cast<double>(iy)) * 256.0);
  if (fx < 0) fx += 256, --ix;
  if (fy < 0) fy += 256, --iy;
  const auto lin = [&](long long u, long long v, int c) {
    const long long a = std::min(std::llabs(u), std::llabs(v)), b = std::max(std::llabs(u), std::llabs(v));
    return b > s.radius ? 0 : startables.gammalin[s.profile[4 * (b * (b + 1) / 2 + a) + c]];
  };
  const int ff = fx * fy / 256, gf = (256 - fx) * fy / 256, fg = fx * (256 - fy) / 256, gg = (256 - fx) * (256 - fy) / 256;
  for (int py = 0; py < height; ++py)
    for (int px = 0; px < width; ++px) {
      const long long j = px - ix, i = py - iy;
      std::uint32_t& d = buffer[static_cast<std::size_t>(py) * width + px];
      int value[3];
      for (int c = 0; c < 3; ++c)
        value[c] = startables.gammaout[(ff * lin(j, i, c) + gf * lin(j + 1, i, c) + fg * lin(j, i + 1, c) +
                                        gg * lin(j + 1, i + 1, c)) / 256];
      const int tints[3] = {tint & 255, (tint >> 8) & 255, (tint >> 16) & 255};
      for (int c = 0; c < 3; ++c) {
        const int v = tint < 0 ? value[c] : tints[c] * value[0] >> 8;
        const std::uint32_t old = (d >> (8 * c)) & 255;
        if (static_cast<std::uint32_t>(v) > old) d = (d & ~(255u << (8 * c))) | static_cast<std::uint32_t>(v) << (8 * c);
      }
    }
}

// Every sprite of the three built styles, in the colour classes, at sub-pixel places inside the buffer and cut by
// its edges, plain and tinted, over a background: pixel for pixel the definition.
TEST_F(Stars, BuiltSpritesDrawAsTheirProfilesResampled) {
  constexpr int width = 120, height = 90;
  usebuffer(width, height);
  show_star_colours = 1;
  unsigned seed = 12345;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFF; };
  for (int style = 0; style < 3; ++style) {
    ASSERT_EQ(createstarbitmaps(style), 0);
    for (int row = 0; row < starspriterows; row += 3)
      for (int cls : {0, 5, 13, 20}) {
        clearframebuffer(0x7F302010);
        std::vector<std::uint32_t> expected = rastertest::snapshot();
        // Inside, then across the left and top edges and the right and bottom ones.
        const float places[3][2] = {{60.0f + next() % 256 / 256.0f, 45.0f + next() % 256 / 256.0f},
                                    {2.3f + next() % 256 / 256.0f, -1.7f + next() % 256 / 256.0f},
                                    {width - 2.6f, height - 0.2f}};
        for (const auto& p : places) {
          const int tint = cls == 13 ? static_cast<int>(next() << 8 | next() % 256) & 0xFFFFFF : -1;
          if (tint < 0)
            drawstarf(p[0], p[1], 2 * row + 1, cls);
          else
            drawstarftinted(p[0], p[1], 2 * row + 1, cls, tint >> 16 & 255, tint >> 8 & 255, tint & 255);
          drawreference(expected, width, height, p[0], p[1], 2 * row + 1, cls, tint);
        }
        ASSERT_EQ(rastertest::snapshot(), expected) << "style " << style << " row " << row << " class " << cls;
      }
  }
}

// A sprite whose profile changes where it lies (a table read again over the same memory) is drawn as it is now.
TEST_F(Stars, ProfileChangedInPlaceIsDrawnAsItIsNow) {
  load({{{64, 5}, greyone}});
  drawstarf(10.0f, 5.0f, 128, 0);
  EXPECT_EQ(rgbof(9, 5), 0x636363u);
  const auto at = static_cast<std::size_t>(starbitmaps.at(64, 5).profile - starbitmaps.pool.data());
  for (int c = 0; c < 3; ++c) starbitmaps.pool[at + 4 + c] = 50;  // the axis neighbours 100 -> 50
  clearframebuffer(0);
  drawstarf(10.0f, 5.0f, 128, 0);
  EXPECT_EQ(rgbof(9, 5), 0x313131u);
  EXPECT_EQ(rgbof(10, 5), 0xFEFEFEu);
}

TEST_F(Stars, SizeIsTheRadiusOfTheClampedBrightness) {
  load({{{127, 5}, Tsprite{2, 2, std::vector<std::uint32_t>(6, 0x808080)}}, {{0, 5}, greyone}});
  EXPECT_EQ(starbitmapsize(255, 0), 2);
  EXPECT_EQ(starbitmapsize(254, 0), 2);
  EXPECT_EQ(starbitmapsize(900, 0), 2);
  EXPECT_EQ(starbitmapsize(-7, 0), 1);
}

// ---- Sprite files ------------------------------------------------------------------------------------------------------

TEST_F(Stars, FileRoundTripKeepsEveryEntry) {
  const std::map<std::pair<int, int>, Tsprite> sprites = {
      {{0, 0}, greyone}, {{127, 20}, Tsprite{2, 2, {1, 2, 3, 4, 5, 6}}}, {{40, 7}, Tsprite{1, 1, {7, 8, 9}}}};
  const std::vector<std::uint8_t> bytes = spritefile(sprites);
  ASSERT_EQ(readstarbitmaps(bytes.data(), bytes.size(), 2), 0);
  EXPECT_EQ(starbitmaps.style, 2);
  EXPECT_EQ(starbitmaps.at(127, 20).radius, 2);
  EXPECT_EQ(starbitmaps.at(40, 7).profile[8], 9);
  EXPECT_EQ(starbitmaps.pool.size(), bytes.size() - 21504 - checksumbytes);  // the headers and checksum left out
  const std::string back = encodestarbitmaps();
  EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.end()), bytes);
}

TEST_F(Stars, BrokenFilesAreRefusedAndKeepTheTable) {
  load({{{64, 5}, greyone}});
  const std::vector<std::uint8_t> good = unsealed(spritefile({}));
  const auto withradius = [&](std::uint32_t radius) {
    std::vector<std::uint8_t> v = good;
    storeu32le(v.data(), radius);
    return sealed(v);
  };
  // Damaged pixels that keep the file well formed: only the checksum tells them.
  std::vector<std::uint8_t> whitepixel = spritefile({{{64, 5}, greyone}});
  std::fill_n(whitepixel.begin() + 8, 3, 0xFF);
  std::vector<std::uint8_t> flippedbit = spritefile({{{64, 5}, greyone}});
  flippedbit[flippedbit.size() / 2] ^= 0x04;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"headers only", sealed(std::vector<std::uint8_t>(21504, 0))},
      {"last pixel missing", sealed(std::vector<std::uint8_t>(good.begin(), good.end() - 1))},
      {"a byte after the last pixel", sealed(sealed(good))},
      {"radius beyond 63", withradius(64)},
      {"negative radius", withradius(0xFFFFFFFF)},
      {"huge radius", withradius(0x40000000)},
      {"a pixel made white", whitepixel},
      {"one bit flipped", flippedbit},
      {"no checksum", good},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readstarbitmaps(c.bytes.data(), c.bytes.size(), 1), -1);
    EXPECT_EQ(starbitmaps.at(64, 5).radius, 1);
    EXPECT_EQ(starbitmaps.style, 0);
  }
}

TEST_F(Stars, CoreRadiusIsAtLeastOneAndAtMostTheLargestRadius) {
  load({{{64, 5}, Tsprite{1, 0, {1, 2, 3}}}, {{64, 6}, Tsprite{1, 9, {1, 2, 3}}}, {{64, 7}, Tsprite{1, 900, {1, 2, 3}}}});
  EXPECT_EQ(starbitmaps.at(64, 5).core, 1);
  EXPECT_EQ(starbitmaps.at(64, 6).core, 9);
  EXPECT_EQ(starbitmaps.at(64, 7).core, maxstarspriteradius);
}

// ---- Building ---------------------------------------------------------------------------------------------------------

// Sprites worked out independently: /usr/bin/python3 tests/raster/sprite_reference.py (its own profile
// tables, sampler and rules). Pixels as {blue, green, red} along the axis (0, b) and the diagonal (b, b).
struct Treferencesprite {
  int style, row, cls, radius, core;
  std::vector<std::array<int, 3>> axis, diagonal;
};
const Treferencesprite referencesprites[] = {
    {0, 40, 6, 13, 5, {{255, 255, 255}, {163, 163, 163}, {115, 115, 115}, {100, 100, 100}, {85, 85, 85}, {72, 72, 72}, {60, 60, 60}, {49, 49, 49}, {38, 38, 38}, {30, 30, 30}, {22, 22, 22}, {15, 15, 15}, {10, 10, 10}, {6, 6, 6}}, {{255, 255, 255}, {146, 146, 146}, {103, 103, 103}, {83, 83, 83}, {64, 64, 64}, {48, 48, 48}, {35, 35, 35}, {23, 23, 23}, {14, 14, 14}, {7, 7, 7}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {0, 10, 18, 2, 1, {{40, 132, 255}, {0, 37, 165}, {0, 7, 31}}, {{40, 132, 255}, {0, 27, 110}, {0, 0, 4}}},
    {1, 64, 6, 9, 8, {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {170, 170, 170}, {56, 56, 56}}, {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {251, 251, 251}, {113, 113, 113}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {2, 20, 0, 5, 2, {{255, 255, 69}, {255, 205, 8}, {231, 101, 0}, {114, 51, 0}, {51, 23, 0}, {16, 7, 0}}, {{255, 255, 69}, {139, 58, 5}, {10, 4, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {0, 0, 5, 1, 1, {{55, 55, 50}, {4, 4, 0}}, {{55, 55, 50}, {4, 4, 0}}},
};

TEST(StarBuild, SpritesMatchTheIndependentReference) {
  for (const Treferencesprite& ref : referencesprites) {
    SCOPED_TRACE("style " + std::to_string(ref.style) + " row " + std::to_string(ref.row) + " class " + std::to_string(ref.cls));
    const Tbuiltsprite s = buildstarsprite(ref.style, ref.row, spriteclasscolours[ref.cls]);
    ASSERT_EQ(s.radius, ref.radius);
    EXPECT_EQ(s.core, ref.core);
    ASSERT_EQ(s.pixels.size(), 4 * starspritepixels(s.radius));
    for (int b = 0; b <= s.radius; ++b) {
      const std::uint8_t* axis = &s.pixels[4 * static_cast<std::size_t>(b * (b + 1) / 2)];
      const std::uint8_t* diag = &s.pixels[4 * static_cast<std::size_t>(b * (b + 1) / 2 + b)];
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(axis[c], ref.axis[static_cast<std::size_t>(b)][static_cast<std::size_t>(c)]) << "axis " << b << " byte " << c;
        EXPECT_EQ(diag[c], ref.diagonal[static_cast<std::size_t>(b)][static_cast<std::size_t>(c)]) << "diagonal " << b << " byte " << c;
      }
      EXPECT_EQ(axis[3], 0);
    }
  }
}

TEST(StarBuild, SharpStarsAreDiscsOfAboutAnEighthOfRowPlusThree) {
  for (int row = 0; row < starspriterows; row += 9) {
    const Tbuiltsprite s = buildstarsprite(1, row, spriteclasscolours[6]);
    const double r = (row + 3) / 8.0;
    EXPECT_NEAR(s.radius, r, 1.0) << row;
    // Full inside the disc, fading only across its rim.
    for (int b = 0; b <= s.radius; ++b)
      for (int a = 0; a <= b; ++a) {
        const double d = std::hypot(a, b);
        const int v = s.pixels[4 * static_cast<std::size_t>(b * (b + 1) / 2 + a)];
        if (d < r - 1.5) {
          ASSERT_EQ(v, 255) << row << " " << a << "," << b;
        }
        if (d > r + 1.5) {
          ASSERT_EQ(v, 0) << row << " " << a << "," << b;
        }
      }
  }
}

TEST(StarBuild, BrighterRowsAreNeverSmaller) {
  for (int style : {0, 1, 2}) {
    int last = 0;
    for (int row = 0; row < starspriterows; row += 7) {
      const Tbuiltsprite s = buildstarsprite(style, row, spriteclasscolours[5]);
      EXPECT_GE(s.radius, last) << style << " " << row;
      last = s.radius;
    }
  }
}

TEST(StarBuild, NeutralClassHasEqualChannels) {
  for (int style : {0, 2})
    for (int row : {3, 50, 127}) {
      const Tbuiltsprite s = buildstarsprite(style, row, spriteclasscolours[6]);
      for (std::size_t i = 0; i < s.pixels.size(); i += 4) {
        ASSERT_EQ(s.pixels[i], s.pixels[i + 1]);
        ASSERT_EQ(s.pixels[i], s.pixels[i + 2]);
      }
    }
}

class StarFolders : public rastertest::FileFolders {
 protected:
  StarFolders() : FileFolders("stars") {}
  void TearDown() override {
    freestarbitmaps();
    freeflare();
    star_style = 0;
    FileFolders::TearDown();
  }
};

TEST_F(StarFolders, SpritesAreBuiltSavedAndReadBack) {
  star_style = 1;
  int questions = 0;
  platform::setquestionhandler([&](const std::string&, const std::string&) { return ++questions, false; });
  cdsearch = 1;
  std::string error;
  ASSERT_EQ(loadstarbitmaps(&error), 0) << error;
  ASSERT_TRUE(fs::exists(cachefile("star01.dat")));
  EXPECT_EQ(questions, 0);  // a missing sprite file is built, not asked for
  platform::setquestionhandler({});
  cdsearch = 0;
  const std::string built = encodestarbitmaps();
  EXPECT_EQ(fs::file_size(cachefile("star01.dat")), built.size());
  EXPECT_EQ(starbitmaps.at(127, 6).radius, 17);
  // Nothing happens while the style is loaded.
  fs::remove(cachefile("star01.dat"));
  ASSERT_EQ(loadstarbitmaps(&error), 0);
  EXPECT_FALSE(fs::exists(cachefile("star01.dat")));
  // An installed file wins over building.
  const std::vector<std::uint8_t> marked = spritefile({{{127, 6}, greyone}});
  std::ofstream(root / "prog" / "dati" / "STAR01.DAT", std::ios::binary)
      .write(reinterpret_cast<const char*>(marked.data()), static_cast<std::streamsize>(marked.size()));
  freestarbitmaps();
  ASSERT_EQ(loadstarbitmaps(&error), 0);
  EXPECT_EQ(starbitmaps.at(127, 6).radius, 1);
  // Every entry and profile as the file holds them (the table's pool holds the file's bytes).
  const std::string read = encodestarbitmaps();
  EXPECT_EQ(std::vector<std::uint8_t>(read.begin(), read.end()), marked);
  // Another style built over it, then the file's style read again: each table whole.
  star_style = 2;
  ASSERT_EQ(loadstarbitmaps(&error), 0) << error;
  EXPECT_GT(starbitmaps.at(127, 6).radius, 1);  // built, not the file's
  star_style = 1;
  ASSERT_EQ(loadstarbitmaps(&error), 0);
  const std::string again = encodestarbitmaps();
  EXPECT_EQ(std::vector<std::uint8_t>(again.begin(), again.end()), marked);
}

// A sprite file of megabytes is read into whole large pages, which come into memory in a few faults instead of one
// per small page, and the table read is the file's.
TEST_F(StarFolders, ASpriteFileIsReadIntoWholeLargePages) {
  star_style = 1;
  const Tsprite wide{16, 4, std::vector<std::uint32_t>(starspritepixels(16), 0x102030)};
  std::map<std::pair<int, int>, Tsprite> sprites;
  for (int c = 0; c < starspriteclasses; ++c)
    for (int r = 0; r < starspriterows; ++r) sprites[{r, c}] = wide;
  const std::vector<std::uint8_t> file = spritefile(sprites);
  ASSERT_GE(file.size(), platform::largepagebytes / 2);
  std::ofstream(root / "prog" / "dati" / "STAR01.DAT", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  std::string error;
  ASSERT_EQ(loadstarbitmaps(&error), 0) << error;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(starbitmaps.pool.data()) % platform::largepagebytes, 0u);
  const std::string read = encodestarbitmaps();
  EXPECT_EQ(std::vector<std::uint8_t>(read.begin(), read.end()), file);
}

// An installed sprite file with damaged pixels, or with one bit flipped, is passed over: the table is built as
// for a missing file.
TEST_F(StarFolders, DamagedPixelsOfAnInstalledFileAreNotDrawn) {
  star_style = 1;
  std::vector<std::uint8_t> white = spritefile({{{127, 6}, greyone}});
  std::fill_n(white.begin() + 8, 3, 0xFF);  // the first sprite's pixel made white
  std::vector<std::uint8_t> flipped = spritefile({{{127, 6}, greyone}});
  flipped[flipped.size() - checksumbytes - 1] ^= 0x01;
  for (const auto& bytes : {white, flipped}) {
    std::ofstream(root / "prog" / "dati" / "STAR01.DAT", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    freestarbitmaps();
    std::string error;
    ASSERT_EQ(loadstarbitmaps(&error), 0) << error;
    EXPECT_EQ(starbitmaps.at(127, 6).radius, 17);  // built, not the file's
    EXPECT_NE(starbitmaps.at(0, 0).profile[0], 0xFF);
  }
}

// A sprite file cut short in place while the program runs (what a copy over it does) changes nothing drawn: the
// table holds its own bytes, so the next frame neither stops the program (SIGBUS on a mapped page past the new
// end) nor draws anything else.
TEST_F(StarFolders, ASpriteFileCutShortUnderTheProgramChangesNothing) {
  star_style = 1;
  std::string error;
  ASSERT_EQ(loadstarbitmaps(&error), 0) << error;  // built and saved in the cache
  const fs::path file = cachefile("star01.dat");
  const std::uintmax_t whole = fs::file_size(file);
  for (const std::uintmax_t cut : {std::uintmax_t{0}, whole / 2, std::uintmax_t{21504}, whole - 1}) {
    SCOPED_TRACE(cut);
    freestarbitmaps();
    ASSERT_EQ(loadstarbitmaps(&error), 0) << error;  // read from the cache file
    const std::string before = encodestarbitmaps();
    ASSERT_EQ(before.size(), whole);
    const std::vector<std::uint8_t> kept = coretest::readbytes(file);
    fs::resize_file(file, cut);
    // The next frame reads every profile.
    EXPECT_EQ(encodestarbitmaps(), before);
    ASSERT_EQ(loadstarbitmaps(&error), 0);
    EXPECT_EQ(encodestarbitmaps(), before);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(kept.data()), static_cast<std::streamsize>(kept.size()));
  }
}

TEST_F(StarFolders, BrokenCacheIsRebuilt) {
  star_style = 1;
  fs::create_directories(cachefile("x").parent_path());
  std::ofstream(cachefile("star01.dat")) << "not sprites";
  std::string error;
  ASSERT_EQ(loadstarbitmaps(&error), 0) << error;
  EXPECT_EQ(starbitmaps.at(127, 6).radius, 17);
  EXPECT_GT(fs::file_size(cachefile("star01.dat")), 21504u);
}

// ---- Flare ----------------------------------------------------------------------------------------------------------------

// A 3 x 2 sprite on a row pitch of 4 pixels.
struct Tsmallsprite {
  std::vector<std::uint8_t> bytes;
  Ttexture texture;
  Tsmallsprite() : bytes(4 * 4 * 3, 0xEE) {
    const std::uint32_t px[2][3] = {{0x102030, 0x80FF00, 0xFFFFFF}, {0x000000, 0x7F7F7F, 0x808182}};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        for (int c = 0; c < 3; ++c) bytes[static_cast<std::size_t>(4 * (y * 4 + x) + c)] = static_cast<std::uint8_t>(px[y][x] >> (8 * c));
    texture.log2pitch = 2;
    texture.width = 3;
    texture.height = 2;
    texture.pixels = bytes.data();
  }
};

TEST_F(Stars, SpriteLevelReducesEveryChannelFirst) {
  Tsmallsprite s;
  struct Case {
    int level;
    std::uint32_t background;
    std::uint32_t want[2][3];
  } cases[] = {
      {255, 0x00000000, {{0x102030, 0x80FF00, 0xFFFFFF}, {0x000000, 0x7F7F7F, 0x808182}}},
      {0, 0x00000000, {{0, 0, 0}, {0, 0, 0}}},
      {128, 0x00000000, {{0, 0x018000, 0x808080}, {0, 0, 0x010203}}},  // s - 127
      {255, 0x55404040, {{0x55506070, 0x55C0FF40, 0x55FFFFFF}, {0x55404040, 0x55BFBFBF, 0x55C0C1C2}}},
      {999, 0x00000000, {{0x102030, 0x80FF00, 0xFFFFFF}, {0x000000, 0x7F7F7F, 0x808182}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    clearframebuffer(c.background);
    blitspritelevel(s.texture, 5, 7, c.level);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(pixel(5 + x, 7 + y), c.want[y][x]) << x << "," << y;
    EXPECT_EQ(pixel(8, 7), c.background);  // the row pitch beyond the width is not drawn
  }
}

TEST_F(Stars, SpriteBlitClips) {
  Tsmallsprite s;
  guardframe(2);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{1, 1}, {21, 5}, {5, 13}, {-2000000000, 3}, {2147483647, 3}})
    blitspritelevel(s.texture, x, y, 255);
  EXPECT_TRUE(guardclean(2));
  EXPECT_EQ(rgbof(2, 2), 0x7F7F7Fu);
}

TEST_F(StarFolders, FlareIsTheShippedSpriteOrNothing) {
  ASSERT_EQ(setbackbuffersize(300, 300), 0);
  clearframebuffer(0);
  // Missing: no flare, nothing drawn, no stop.
  EXPECT_EQ(loadflare(), -1);
  EXPECT_EQ(flaresprite.pixels, nullptr);
  drawflare(150, 150, 255);
  EXPECT_EQ(rastertest::rgbof(150, 150), 0u);
  // The data folder's flare: 256 x 256, bright in the middle, black at the edge.
  fs::copy_file(fs::path(QUILMAR_BIN_DIR) / "dati" / "flare.png", root / "prog" / "dati" / "flare.png");
  ASSERT_EQ(loadflare(), 0);
  EXPECT_EQ(flaresprite.width, 256u);
  EXPECT_EQ(flaresprite.height, 256u);
  drawflare(150, 150, 255);
  EXPECT_EQ(rastertest::rgbof(150, 150) & 0xFF00, 0xFF00u);
  EXPECT_EQ(rastertest::rgbof(22, 22), 0u);
  EXPECT_EQ(rastertest::rgbof(277, 150), 0u);
  const auto full = rastertest::snapshot();
  clearframebuffer(0);
  drawflare(150, 150, 0);
  EXPECT_EQ(rastertest::snapshot(), std::vector<std::uint32_t>(300 * 300, 0));
  freeflare();
  EXPECT_EQ(flaresprite.pixels, nullptr);
  freebackbuffer();
}

}  // namespace
