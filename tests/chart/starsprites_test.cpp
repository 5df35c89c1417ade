// Star sprites as whole pictures and texts as coverage bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "chart/layers/starsprites.h"
#include "chart/view/canvas.h"
#include "raster/fonts.h"
#include "raster/sprites.h"

namespace {

// A sprite table whose every entry is one octant of radius 1: centre (10, 20, 200), axis (5, 6, 100),
// diagonal (1, 2, 50) as blue, green, red.
class Sprites : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = show_star_colours;
    show_star_colours = 1;
    const std::uint8_t octant[] = {10, 20, 200, 0, 5, 6, 100, 0, 1, 2, 50, 0};
    starbitmaps.pool.assign(octant, octant + sizeof octant);
    for (Tstarsprite& s : starbitmaps.entries) s = {1, 1, starbitmaps.pool.data()};
    starbitmaps.loaded = true;
  }
  void TearDown() override {
    freestarbitmaps();
    show_star_colours = saved;
  }
  int saved = 0;
};

TEST_F(Sprites, TheOctantMirroredEightWays) {
  const Tspriteimage image = starspriteimage(255, 3, false);
  ASSERT_EQ(image.side, 3);
  const auto px = [&](int x, int y, int c) { return image.pixels[4 * (static_cast<std::size_t>(y) * 3 + x) + c]; };
  EXPECT_EQ(px(1, 1, 2), 200);  // centre
  for (const auto& [x, y] : {std::pair{0, 1}, {2, 1}, {1, 0}, {1, 2}}) EXPECT_EQ(px(x, y, 2), 100);
  for (const auto& [x, y] : {std::pair{0, 0}, {2, 0}, {0, 2}, {2, 2}}) EXPECT_EQ(px(x, y, 2), 50);
  EXPECT_EQ(px(0, 1, 0), 5);
  // Night vision keeps the red channel only.
  const Tspriteimage night = starspriteimage(255, 3, true);
  EXPECT_EQ(night.pixels[4 * 4 + 2], 200);
  EXPECT_EQ(night.pixels[4 * 4 + 1], 0);
  EXPECT_EQ(night.pixels[4 * 4 + 0], 0);
  // On a canvas: one picture centred on the point.
  RecordingCanvas canvas;
  EXPECT_EQ(drawstarbitmapdc(canvas, 50, 60, 300, 3, false), 1);
  const auto images = canvas.named("image");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].values[0], 49);
  EXPECT_EQ(images[0].values[1], 59);
  EXPECT_EQ(images[0].values[2], 3);
}

TEST(TextBitmaps, CoverageOfAText) {
  // A font of two glyphs: ' ' (2 x 3, empty) and '!' (1 x 3, rows set, empty, set).
  std::vector<Tglyphimage> glyphs(2);
  glyphs[0] = {2, 3, std::vector<std::uint8_t>(6, 0)};
  glyphs[1] = {1, 3, {127, 0, 127}};
  Tbitmapfont font;
  ASSERT_EQ(makefont(font, glyphs), 0);
  int w = 0, h = 0;
  const auto bytes = rendertextbitmap(font, "! !", w, h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  ASSERT_EQ(bytes.size(), 12u);
  const std::vector<std::uint8_t> expected = {127, 0, 0, 127, 0, 0, 0, 0, 127, 0, 0, 127};
  EXPECT_EQ(bytes, expected);
  // Two lines; an empty text is still one pixel.
  rendertextbitmap(font, "!\n!", w, h);
  EXPECT_EQ(h, 6);
  rendertextbitmap(font, "", w, h);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 3);
  freefont(font);
}

}  // namespace
