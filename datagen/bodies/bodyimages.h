// Images of the body generator: float RGBA pictures read from PNG and JPEG maps, sampled on the sphere, reduced
// to 256-colour palettes and written in the program's formats (".cel", 8-bit TGA, 32-bit PNG).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bodygen {

// A picture of floats 0..1 per channel, rows top-down.
struct Timage {
  int width = 0, height = 0;
  std::vector<std::array<float, 4>> pixels;  // red, green, blue, alpha (1 opaque)
  std::array<float, 4>& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const std::array<float, 4>& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool empty() const { return pixels.empty(); }
};
Timage makeimage(int width, int height, std::array<float, 4> fill = {0, 0, 0, 1});

// Reads a PNG or a JPEG (by the file's extension). An empty image when it cannot be read.
Timage readimage(const std::string& path);

// Fills the holes of a map: connected patches (x wraps around) of pixels darker than `threshold` in
// luminance and of at most `maxarea` pixels, with a rim of two pixels around them (blurred by compression),
// take ring by ring from their edge inwards the mean of their filled neighbours. Larger dark regions are left
// as they are. Returns the pixels filled.
std::size_t fillholes(Timage& image, float threshold, std::size_t maxarea);

// Bilinear sample at (x, y) in pixels (pixel centres at + 0.5); x wraps around the width, y is clamped.
std::array<float, 4> sample(const Timage& image, double x, double y);
// The sample of an equirectangular map at east longitude and latitude (radians): longitude -180 degrees at the
// left edge, north at the top.
std::array<float, 4> samplemap(const Timage& image, double longitude, double latitude);

// A 256-colour palette (8-bit red, green, blue) and an image of its indices.
struct Tpalette {
  std::array<std::array<std::uint8_t, 3>, 256> colour{};
};
struct Tindexed {
  int width = 0, height = 0;
  std::vector<std::uint8_t> index;
  Tpalette palette;
};
// Median-cut palette of the colours of `images` in entries first..last (inclusive); the other entries are left
// black. Entries are sorted by brightness, so the last one is the brightest.
Tpalette makepalette(const std::vector<const Timage*>& images, int first, int last);
// The nearest entry in first..last of each pixel.
Tindexed quantize(const Timage& image, const Tpalette& palette, int first, int last);
// Grey levels as indices with a grey palette.
Tindexed greyindices(const Timage& image);

// Writers; false on failure (nothing is left behind).
bool writecel(const std::string& path, const Tindexed& image);
bool writegreytga(const std::string& path, int width, int height, const std::vector<std::uint8_t>& grey);
// 32-bit RGBA PNG (alpha 255 opaque).
bool writepng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);
// Whole-file text writer.
bool writetext(const std::string& path, const std::string& text);

// Linear sRGB helpers.
inline float luminance(const std::array<float, 4>& c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

}  // namespace bodygen
