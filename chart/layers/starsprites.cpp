// Star sprites as pictures and texts as coverage bitmaps.
#include "chart/layers/starsprites.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "chart/view/canvas.h"
#include "raster/sprites.h"

// Unfolds star sprites into square pictures and turns bitmap-font text into coverage bytes. The
// sprite table holds one octant packed as a triangle; starspriteimage mirrors it around the centre
// pixel and drawstarbitmapdc puts the result on a canvas. For text, textbitmapsize and
// rendertextbitmap walk the string by the same rules, so the size measured first is the room the
// second walk needs.
Tspriteimage starspriteimage(int brightness, int cls, bool night) {
  Tspriteimage image;
  if (!starbitmaps.loaded) return image;
  const Tstarsprite& s = starbitmaps.at(std::clamp(brightness, 0, 255) / 2, starspriteclass(cls));
  if (!s.profile || s.radius < 0) return image;
  const int r = s.radius;
  image.side = 2 * r + 1;
  image.peak = s.core;
  image.pixels.assign(static_cast<std::size_t>(image.side) * image.side * 4, 0);
  for (int v = -r; v <= r; ++v)
    for (int u = -r; u <= r; ++u) {
      const int a = std::min(std::abs(u), std::abs(v)), b = std::max(std::abs(u), std::abs(v));
      // The larger distance b chooses the row of the triangle and the smaller a the place in it: u
      // = -3, v = 2 gives b = 3, a = 2, so texel 3 x 4 / 2 + 2 = 8, at byte 32.
      const std::uint8_t* p = s.profile + 4 * (static_cast<std::size_t>(b) * (b + 1) / 2 + a);
      std::uint8_t* q = &image.pixels[4 * (static_cast<std::size_t>(v + r) * image.side + (u + r))];
      q[0] = night ? 0 : p[0];
      q[1] = night ? 0 : p[1];
      q[2] = p[2];
    }
  return image;
}

int drawstarbitmapdc(ChartCanvas& canvas, int x, int y, int brightness, int cls, bool night) {
  const Tspriteimage image = starspriteimage(brightness, cls, night);
  // Without a picture nothing is drawn and the core radius is reported as 1.
  if (image.side == 0) return 1;
  const int r = image.side / 2;
  canvas.image(x - r, y - r, image.side, image.side, image.pixels.data(), image.side, image.side, image.side * 4);
  return image.peak;
}

int bitmaplineheight(const Tbitmapfont& font) {
  int h = 0;
  for (std::uint32_t i = 0; i < font.count; ++i) h = std::max(h, static_cast<int>(font.glyphs[i].height));
  return h;
}

void textbitmapsize(const Tbitmapfont& font, const char* text, int& width, int& height) {
  // Lines of the text and their extents.
  const int lineheight = bitmaplineheight(font);
  int w = 0, x = 0, lines = 1;
  for (const char* p = text ? text : ""; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '\n') {
      ++lines;
      x = 0;
      continue;
    }
    // Glyph 0 is character 32. A character outside the font takes no width; rendertextbitmap has
    // to skip the same ones, or its pen would leave the measured box.
    if (c < 32 || c - 32u >= font.count) continue;
    x += static_cast<int>(font.glyphs[c - 32].width);
    w = std::max(w, x);
  }
  width = std::max(1, w);
  height = std::max(1, lines * lineheight);
}

std::vector<std::uint8_t> rendertextbitmap(const Tbitmapfont& font, const char* text, int& width, int& height) {
  textbitmapsize(font, text, width, height);
  const int lineheight = bitmaplineheight(font);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height, 0);
  int pen = 0, top = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '\n') {
      pen = 0;
      top += lineheight;
      continue;
    }
    if (c < 32 || c - 32u >= font.count) continue;
    const Tbitmapglyph& g = font.glyphs[c - 32];
    for (std::uint32_t row = 0; row < g.height; ++row)
      for (std::uint32_t col = 0; col < g.width; ++col) {
        const int px = pen + static_cast<int>(col), py = top + static_cast<int>(row);
        if (px >= width || py >= height || !g.bits) continue;
        // A glyph row is stored one byte longer than the glyph is wide, hence the step of width +
        // 1.
        if (g.bits[row * (g.width + 1) + col]) bytes[static_cast<std::size_t>(py) * width + px] = 127;
      }
    pen += static_cast<int>(g.width);
  }
  return bytes;
}
