// Plots the background of the H-R diagram "dati\hrdiagram.png" from the Hipparcos stars of the sky package: a
// 520 x 520 RGB picture whose plot area 60..460 (both ways) spans the colour index B-V from -0.5 (left) to 2.0
// (right) and the absolute magnitude from -10 (top) to +15 (bottom), 160 pixels per magnitude of colour and 16 per
// magnitude of brightness, as the diagram window places the Sun and the star on it. Each star with a parallax
// measured to better than 10 per cent adds a small spot of its own colour; the density is shown on a logarithmic
// scale over a black background. The window draws the axes, ticks and texts over it.
//
// The catalogue stores B-V in steps of 4/127 mag (5 pixels of the plot): each star is spread evenly over the
// width of two steps around its value (a fixed pseudo-random place from its HIP number), so that the steps do not
// show as columns. The step at B-V 0.004 holds four times as many stars as its neighbours: the stars whose
// colour index is not known are stored there, and that step is left out (its neighbours' spread fills it).
//
// Usage: hrdiagramgen --sources FILE --out FILE.png
//   --sources: the data build's "skydata-sources.txt", whose "sky" line names the folder of the star catalogue
//              files (stars_*.cat, hip_plx_err.dat). When that file or the folder is missing (the catalogue
//              package could not be fetched), the picture is written empty (black) and the reason printed.
// Exit codes: 0 written, 1 the picture cannot be written, 2 bad arguments.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/wholefile.h"
#include "datagen/skydata/starcatalogue.h"
#include "datagen/skydata/textfiles.h"

namespace {

constexpr int side = 520;
constexpr int plotorigin = 60;       // pixel of B-V -0.5 and of absolute magnitude -10
constexpr double colourscale = 160;  // pixels per magnitude of B-V
constexpr double magnitudescale = 16;  // pixels per magnitude
constexpr long unknowncolourstep = 16;  // the B-V step (value 16 x 4 / 127 - 0.5) of the unknown colour indexes

// A fixed place in -1..1 for a star: from its HIP number, mixed (a 32-bit integer hash).
double spread(std::int32_t hip) {
  std::uint32_t h = static_cast<std::uint32_t>(hip);
  h ^= h >> 16;
  h *= 0x7feb352dU;
  h ^= h >> 15;
  h *= 0x846ca68bU;
  h ^= h >> 16;
  return h / 2147483647.5 - 1.0;
}

// The colour of a star of colour index bv (a smooth run from blue-white through white and yellow to red).
void starcolour(double bv, double rgb[3]) {
  struct Stop {
    double bv, r, g, b;
  };
  static constexpr Stop stops[] = {{-0.4, 0.61, 0.70, 1.00}, {0.0, 0.79, 0.84, 1.00}, {0.4, 1.00, 0.96, 0.92},
                                   {0.65, 1.00, 0.93, 0.80}, {1.0, 1.00, 0.82, 0.60}, {1.5, 1.00, 0.67, 0.40},
                                   {2.0, 1.00, 0.52, 0.30}};
  const int n = static_cast<int>(std::size(stops));
  if (bv <= stops[0].bv) bv = stops[0].bv;
  if (bv >= stops[n - 1].bv) bv = stops[n - 1].bv;
  for (int i = 0; i + 1 < n; ++i) {
    if (bv > stops[i + 1].bv) continue;
    const double t = (bv - stops[i].bv) / (stops[i + 1].bv - stops[i].bv);
    rgb[0] = stops[i].r + t * (stops[i + 1].r - stops[i].r);
    rgb[1] = stops[i].g + t * (stops[i + 1].g - stops[i].g);
    rgb[2] = stops[i].b + t * (stops[i + 1].b - stops[i].b);
    return;
  }
  rgb[0] = stops[n - 1].r, rgb[1] = stops[n - 1].g, rgb[2] = stops[n - 1].b;
}

bool writepng(std::FILE* f, const std::vector<png_byte>& pixels) {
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
  for (int y = 0; y < side; ++y) png_write_row(png, pixels.data() + static_cast<std::size_t>(y) * side * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The star folder named by the "sky" line of the sources file; empty when there is none.
std::string starfolder(const std::string& sources) {
  std::ifstream in(sources);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("sky ", 0) == 0) return line.substr(4);
  return {};
}

// Light and colour sums per pixel.
struct Tplot {
  std::vector<double> weight = std::vector<double>(static_cast<std::size_t>(side) * side, 0.0);
  std::vector<double> colour = std::vector<double>(static_cast<std::size_t>(side) * side * 3, 0.0);
  int stars = 0;

  void add(double bv, double absolute) {
    const double x = plotorigin + (bv + 0.5) * colourscale;
    const double y = plotorigin + (absolute + 10) * magnitudescale;
    if (x < plotorigin || x > side - plotorigin || y < plotorigin || y > side - plotorigin) return;
    double rgb[3];
    starcolour(bv, rgb);
    // A spot of about a pixel and a half: weights over the 3 x 3 pixels around it.
    const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int px = cx + dx, py = cy + dy;
        if (px < 0 || px >= side || py < 0 || py >= side) continue;
        const double d2 = (px - x) * (px - x) + (py - y) * (py - y);
        const double w = std::exp(-d2 / 0.8);
        const std::size_t i = static_cast<std::size_t>(py) * side + static_cast<std::size_t>(px);
        weight[i] += w;
        for (int c = 0; c < 3; ++c) colour[3 * i + c] += w * rgb[c];
      }
    ++stars;
  }

  std::vector<png_byte> pixels() const {
    std::vector<png_byte> out(static_cast<std::size_t>(side) * side * 3, 0);
    double most = 0;
    for (double w : weight) most = std::max(most, w);
    if (most <= 0) return out;
    const double scale = std::log1p(most);
    for (std::size_t i = 0; i < weight.size(); ++i) {
      if (weight[i] <= 0) continue;
      // Logarithmic density, with a floor so that a lone star still shows.
      const double level = std::min(1.0, 0.25 + 0.75 * std::log1p(weight[i]) / scale);
      for (int c = 0; c < 3; ++c)
        out[3 * i + c] = static_cast<png_byte>(std::clamp(colour[3 * i + c] / weight[i] * level * 255.0, 0.0, 255.0));
    }
    return out;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string sources, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--sources") == 0) sources = argv[i + 1];
    else if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
    else break;
  }
  if (out.empty() || argc != 5) {
    std::fprintf(stderr, "usage: hrdiagramgen --sources FILE --out FILE.png\n");
    return 2;
  }

  Tplot plot;
  const std::string folder = starfolder(sources);
  if (folder.empty()) {
    std::printf("hrdiagramgen: no star catalogue named in %s: the diagram's background stays empty\n",
                sources.c_str());
  } else {
    const auto errors = readparallaxerrors(folder + "hip_plx_err.dat");
    for (const char* name : {"stars_0_0v0_8.cat", "stars_1_0v0_8.cat", "stars_2_0v0_8.cat"}) {
      Tcataloguefile file;
      std::string error;
      if (readcataloguefile(folder + name, file, error) != 0) {
        std::printf("hrdiagramgen: %s: %s\n", name, error.c_str());
        continue;
      }
      for (const Tcataloguestar& s : file.stars) {
        if (s.hip == 0 || s.parallax <= 0) continue;
        const auto e = errors.find(s.hip);
        if (e == errors.end() || e->second > 0.1 * s.parallax) continue;
        const long step = std::lround((s.colourindex + 0.5) * 127 / 4);
        if (step == unknowncolourstep) continue;
        // The stored V is truncated to its 0.05-mag step: the middle of the step.
        const double v = s.vmagnitude + 0.025;
        const double absolute = v + 5 + 5 * std::log10(s.parallax / 1000.0);
        plot.add(s.colourindex + spread(s.hip) * 4 / 127, absolute);
      }
    }
    std::printf("hrdiagramgen: %d stars plotted\n", plot.stars);
  }
  const std::vector<png_byte> pixels = plot.pixels();
  if (writefileatomically(out, [&](std::FILE* f) { return writepng(f, pixels); }) != 0) {
    std::fprintf(stderr, "hrdiagramgen: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
