// Draws the bright-object flare "dati\flare.png": a 256 x 256 RGB sprite centred on pixel (128, 128)
// with a bright core, a soft glow, four diffraction spikes along the axes, four fainter ones along the
// diagonals and a faint ring. Everything fades to black before the sprite's edge, so the sprite adds no
// seam when it is added to the sky.
//
// Usage: makeflare <output.png>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/wholefile.h"

namespace {

constexpr int side = 256;
constexpr double centre = 128.0;
constexpr double edge = 126.0;  // radius where everything has faded to 0, pixels

// Brightness 0..1+ at the offsets (dx, dy) from the centre, pixels.
double intensity(double dx, double dy, double& ringpart) {
  const double r = std::hypot(dx, dy);
  ringpart = 0.0;
  if (r >= edge) return 0.0;
  const double window = (1 - (r / edge) * (r / edge)) * (1 - (r / edge) * (r / edge));
  const double core = std::exp(-(r / 5.0) * (r / 5.0));
  const double glow = 1.0 / (1.0 + (r / 14.0) * (r / 14.0));
  // Spikes: a thin Gaussian across each ray, fading along it.
  const auto spike = [&](double across, double length) {
    return std::exp(-(across / 1.1) * (across / 1.1)) * std::pow(std::max(0.0, 1 - r / length), 2.0);
  };
  const double axes = spike(std::fabs(dx), 120.0) + spike(std::fabs(dy), 120.0);
  const double diagonals = spike(std::fabs(dx - dy) / std::sqrt(2.0), 70.0) + spike(std::fabs(dx + dy) / std::sqrt(2.0), 70.0);
  ringpart = 0.07 * std::exp(-((r - 62.0) / 5.0) * ((r - 62.0) / 5.0));
  return window * (1.3 * core + 0.55 * glow + 0.5 * axes + 0.25 * diagonals + ringpart);
}

// Writes the RGB rows; false when libpng reports an error (it jumps back here).
bool writepng(std::FILE* f, const png_byte* pixels) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (int y = 0; y < side; ++y) png_write_row(png, pixels + static_cast<std::size_t>(y) * side * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makeflare <output.png>\n");
    return 2;
  }
  std::vector<png_byte> pixels(static_cast<std::size_t>(side) * side * 3);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      double ring = 0;
      const double v = intensity(x - centre, y - centre, ring);
      // Warm white light with a bluish ring.
      const double rgb[3] = {v - ring * 0.5, v * 0.95, v * 0.86 + ring * 0.5};
      png_byte* p = &pixels[(static_cast<std::size_t>(y) * side + x) * 3];
      for (int c = 0; c < 3; ++c) p[c] = static_cast<png_byte>(std::clamp(rgb[c] * 255.0, 0.0, 255.0));
    }

  const std::string path = argv[1];
  if (writefileatomically(path, [&](std::FILE* f) { return writepng(f, pixels.data()); }) != 0) {
    std::fprintf(stderr, "makeflare: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
