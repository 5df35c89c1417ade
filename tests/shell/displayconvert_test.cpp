// Conversions for displays of fewer colours and for night vision: palettes, dithering and error diffusion.
#include "shell/displayconvert.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Timage {
  int width, height;
  std::vector<std::uint8_t> bytes;
  Timage(int w, int h) : width(w), height(h), bytes(static_cast<std::size_t>(w) * h * 4, 0) {}
  void set(int x, int y, int red, int green, int blue) {
    std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
    p[0] = static_cast<std::uint8_t>(blue);
    p[1] = static_cast<std::uint8_t>(green);
    p[2] = static_cast<std::uint8_t>(red);
  }
  int red(int x, int y) const { return bytes[(static_cast<std::size_t>(y) * width + x) * 4 + 2]; }
  Tpixels32 pixels() { return {bytes.data(), width, height, width * 4}; }
};

TEST(DisplayConvert, TargetsByDepth) {
  struct Tcase {
    int depth, target;
  };
  for (const Tcase& c : {Tcase{1, lowdepth_16colours}, Tcase{4, lowdepth_16colours}, Tcase{8, lowdepth_256colours},
                         Tcase{14, lowdepth_256colours}, Tcase{15, lowdepth_555}, Tcase{16, lowdepth_555},
                         Tcase{24, lowdepth_none}, Tcase{32, lowdepth_none}})
    EXPECT_EQ(lowdepthtarget(c.depth), c.target) << c.depth;
}

TEST(DisplayConvert, Palettes) {
  const auto p256 = palette256();
  EXPECT_EQ(p256[0], 0u);
  EXPECT_EQ(p256[0xFF], 0xE0E0C0u);  // red 7*32, green 0x38*4, blue 0xC0
  EXPECT_EQ(p256[0x07], 0xE00000u);
  EXPECT_EQ(p256[0x38], 0x00E000u);
  EXPECT_EQ(p256[0xC0], 0x0000C0u);
  const auto p16 = palette16();
  EXPECT_EQ(p16[1], 0x800000u);
  EXPECT_EQ(p16[6], 0x008080u);
  EXPECT_EQ(p16[8], 0xC0C0C0u);
  EXPECT_EQ(p16[9], 0xFF0000u);
  EXPECT_EQ(p16[15], 0xFFFFFFu);
  EXPECT_EQ(nightpalette()[200], 0xC80000u);
}

TEST(DisplayConvert, Dither256AndTheBayerThresholds) {
  // index = blue base + green base / 4 + red base / 32.
  EXPECT_EQ(index256(255, 255, 255, 0, 0), 0xFF);
  EXPECT_EQ(index256(0x80, 0x80, 0x80, 0, 0), 0xA4);
  EXPECT_EQ(index256(0x90, 0x90, 0x90, 0, 0), 0xED);  // threshold 0 below both fractions: rounded up
  EXPECT_EQ(index256(0x90, 0x90, 0x90, 1, 0), 0xA4);  // threshold 8: not below either fraction
  // Over a 4 x 4 tile the mean blue equals the value to within the fraction's truncation.
  for (int blue = 0; blue < 0xC0; blue += 7) {
    int sum = 0;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) sum += static_cast<int>(palette256()[index256(blue, 0, 0, x, y)] & 0xFF);
    EXPECT_NEAR(sum / 16.0, blue, 3.0) << blue;
  }
}

TEST(Dither555, Words) {
  EXPECT_EQ(pixel555(255, 255, 255, 0, 0), 0x7FFF);
  EXPECT_EQ(pixel555(8, 8, 8, 0, 0), 0x0421);
  EXPECT_EQ(pixel555(0, 0, 12, 0, 0), 16 * 128);  // red 12: base 8, fraction 4 above threshold 0: up to 16
  EXPECT_EQ(pixel555(0, 0, 12, 1, 1), 16 * 128);  // threshold 1 < 4
  EXPECT_EQ(pixel555(0, 0, 10, 0, 1), 8 * 128);   // threshold 3 > 2
}

TEST(Dither16, LevelsAndErrorDiffusion) {
  struct Tcase {
    int red, green, blue, index;
  };
  for (const Tcase& c : {Tcase{0, 0, 0, 0}, Tcase{255, 255, 255, 15}, Tcase{255, 0, 0, 9}, Tcase{200, 0, 0, 9},
                         Tcase{140, 140, 140, 7}, Tcase{100, 0, 90, 1}, Tcase{100, 0, 96, 5}, Tcase{0, 200, 90, 10}}) {
    Timage image(1, 1);
    image.set(0, 0, c.red, c.green, c.blue);
    std::uint8_t index = 99;
    convert16colours(image.pixels(), &index, 1);
    EXPECT_EQ(index, c.index) << c.red << "," << c.green << "," << c.blue;
  }
  // Row 0 runs right to left: pixel 1 (red 100 -> level 128, error -28) gives (-28 + 1) / 2 = -13 to pixel 0.
  Timage image(2, 1);
  image.set(0, 0, 90, 0, 0);
  image.set(1, 0, 100, 0, 0);
  std::uint8_t out[2] = {99, 99};
  convert16colours(image.pixels(), out, 2);
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(image.red(0, 0), 77);
  EXPECT_EQ(out[0], 0);
  // Row 1 runs left to right: its error halves go right (floor) and below-left.
  Timage two(2, 3);
  two.set(0, 1, 100, 0, 0);  // level 128, error -28: right gets -14, below-left none (x = 0)
  two.set(1, 1, 50, 0, 0);
  std::uint8_t grid[6];
  convert16colours(two.pixels(), grid, 2);
  EXPECT_EQ(two.red(1, 1), 36);
}

TEST(DisplayConvert, NightIsTheWeightedGreyInRed) {
  Timage image(2, 1);
  image.set(0, 0, 0x20, 0x30, 0x40);  // (64 + 96 + 32) / 4 = 48
  image.set(1, 0, 255, 255, 255);
  std::uint8_t out[2];
  convertnight(image.pixels(), out, 2);
  EXPECT_EQ(out[0], 48);
  EXPECT_EQ(out[1], 255);
}

// A row of many pixels gives each pixel's (blue + 2 green + red) / 4, the same alone or among others: every level
// of each channel against every fourth level of the other two, the row's length not a multiple of 16.
TEST(DisplayConvert, NightOfARowIsNightOfEachPixel) {
  std::vector<std::uint8_t> bytes;
  for (int r = 0; r < 256; r += 4)
    for (int g = 0; g < 256; g += 4)
      for (int b = 0; b < 256; ++b) {
        bytes.push_back(static_cast<std::uint8_t>(b));
        bytes.push_back(static_cast<std::uint8_t>(g));
        bytes.push_back(static_cast<std::uint8_t>(r));
        bytes.push_back(static_cast<std::uint8_t>(255 - b));
      }
  const int width = static_cast<int>(bytes.size() / 4) - 5;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) + 1, 0xAB);
  convertnight(Tpixels32{bytes.data(), width, 1, width * 4}, out.data(), width);
  int wrong = 0;
  for (int x = 0; x < width; ++x) {
    const std::uint8_t* p = &bytes[static_cast<std::size_t>(4 * x)];
    wrong += out[static_cast<std::size_t>(x)] != (p[0] + 2 * p[1] + p[2]) / 4;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(out.back(), 0xAB);
}

// Indices become their table's words, row by row through both strides (padding bytes and words untouched), rows
// starting on and off 16-byte boundaries.
TEST(DisplayConvert, IndicesExpandThroughTheTable) {
  std::uint32_t table[256];
  for (std::uint32_t i = 0; i < 256; ++i) table[i] = 0xFF000000u | (i * 0x10305u & 0xFFFFFFu);
  constexpr int width = 23, height = 3, srcstride = 24, dststride = 4 * 25;
  std::vector<std::uint8_t> src(srcstride * height, 0xEE);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      src[static_cast<std::size_t>(y * srcstride + x)] = static_cast<std::uint8_t>(51 * x + 85 * y);
  std::vector<std::uint32_t> dst(dststride / 4 * height, 0x12345678u);
  expandindices(src.data(), srcstride, width, height, table, dst.data(), dststride);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < dststride / 4; ++x)
      EXPECT_EQ(dst[static_cast<std::size_t>(y * dststride / 4 + x)],
                x < width ? table[(51 * x + 85 * y) & 255] : 0x12345678u) << x << "," << y;
}

}  // namespace
