// Star discs on the frame buffer and in print.
#include "chart/layers/stardiscs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/framestate.h"
#include "raster/additive.h"
#include "raster/labels.h"

namespace {

// The budget ring k can take: 64 x 2^k - 1 (64-bit: the rings of a huge brightness go past 2^31).
std::int64_t ringcapacity(int k) { return (std::int64_t{64} << k) - 1; }

// A filled print disc centred at (x, y) in the colour; the corners truncated toward zero.
void printdisc(int x, int y, double r, std::uint32_t colour) {
  ChartCanvas* canvas = painterstate.printcanvas;
  // Written as a negated test so that a NaN radius also draws nothing; a zero radius still leaves
  // the caller a label offset of 1.
  if (!canvas || !(r > 0)) return;
  canvas->setpen(Tcanvaspen{colour, 1});
  canvas->setbrush(colour);
  // Truncating the corners can shift the disc by half a unit: x = 10 with r = 2.6 gives corners 7
  // and 12, so centre 9.5 and radius 2.5.
  const float x0 = static_cast<float>(std::trunc(x - r)), x1 = static_cast<float>(std::trunc(x + r));
  const float y0 = static_cast<float>(std::trunc(y - r)), y1 = static_cast<float>(std::trunc(y + r));
  canvas->ellipse((x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2, true);
}

int printradius(double r) { return std::max(1, static_cast<int>(r)); }

std::uint32_t rgbword(int red, int green, int blue) {
  // The clamp keeps a channel above 255 or below 0 from spilling into its neighbours' bytes.
  const auto c = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  return c(red) << 16 | c(green) << 8 | c(blue);
}

}  // namespace

double printdiscradius(double brightness) {
  if (!(brightness > 1)) return 0.0;
  const double l = std::log(brightness);
  // The cube keeps faint stars small: brightness 1000 gives about 4.4, and the limit is reached
  // near 980,000.
  return std::min(l * l * l / 75.0, static_cast<double>(printdiscmax));
}

int drawstardisc(int x, int y, int brightness, int red, int green, int blue) {
  if (printmode) {
    const double r = printdiscradius(brightness);
    printdisc(x, y, r, rgbword(red, green, blue));
    return printradius(r);
  }
  addpixelrgb(x, y, red, green, blue);
  // For 300 the budget is 269: ring 1 takes 127 at weight 31, ring 2 the other 142 at weight 17,
  // and 3 is returned. A negative brightness leaves a negative budget and no rings.
  std::int64_t budget = std::int64_t{brightness} - std::clamp(brightness, 0, 31);
  int k = 1;
  for (; budget > 0; ++k) {
    const std::int64_t n = std::max<std::int64_t>(0, std::min(budget, ringcapacity(k)));
    budget -= n;
    // A full ring weighs 31 at every k; a remainder below 2^(k + 1) weighs 0, yet its ring still
    // counts in the returned radius.
    const std::int64_t w = n >> (k + 1);
    drawcircleaargb(x, y, k, static_cast<int>(red * w >> 8), static_cast<int>(green * w >> 8),
                    static_cast<int>(blue * w >> 8));
  }
  return k;
}

int drawstardiscrgb(int x, int y, int red, int green, int blue) {
  if (printmode) {
    const int m = std::max({red, green, blue});
    if (m <= 0) return 1;
    // MulDiv: the product rounded to the nearest integer.
    const auto scale = [m](int c) { return static_cast<int>(std::lround(static_cast<double>(c) * 255.0 / m)); };
    int r = scale(red), g = scale(green), b = scale(blue);
    const Tcolourentry& background = chartcolours[colour_background];
    const int light = (background.red >= 128) + (background.green >= 128) + (background.blue >= 128);
    if (light >= 2) {
      // For 1000, 800, 500 the scaled colour 255, 204, 128 becomes 127, 76, 0.
      const int least = std::min({r, g, b});
      r -= least, g -= least, b -= least;
    }
    const double radius = printdiscradius(m);
    printdisc(x, y, radius, rgbword(r, g, b));
    return printradius(radius);
  }
  std::int64_t budget[3] = {red, green, blue};
  int centre[3];
  for (int c = 0; c < 3; ++c) {
    centre[c] = static_cast<int>(std::clamp<std::int64_t>(budget[c], 0, 31));
    budget[c] -= centre[c];
  }
  addpixelrgb(x, y, centre[0], centre[1], centre[2]);
  int k = 1;
  for (; budget[0] > 0 || budget[1] > 0 || budget[2] > 0; ++k) {
    int share[3];
    for (int c = 0; c < 3; ++c) {
      // The lower bound gives a spent or negative channel a share of 0 while the others go on, so
      // the outer rings take the hue of the strongest channel.
      const std::int64_t n = std::max<std::int64_t>(0, std::min(budget[c], ringcapacity(k)));
      budget[c] -= n;
      share[c] = static_cast<int>(n >> (k + 1));
    }
    drawcircleaargb(x, y, k, share[0], share[1], share[2]);
  }
  return k;
}
