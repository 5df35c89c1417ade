// The pictures of the star styles (see settings/windows/stylepictures.h).
#include "settings/windows/stylepictures.h"

#include <QImage>

#include <algorithm>

#include "raster/sprites.h"
#include "widgets/bitmaps.h"

namespace {

// A star of the picture: centre, sprite row (brightness / 2) and colour class.
struct Tpicturestar {
  int x, y, row, cls;
};
constexpr Tpicturestar kStars[] = {
    {20, 18, 46, 5}, {47, 10, 34, 2}, {45, 31, 30, 14}, {8, 33, 22, 5}, {56, 21, 16, 8},
    {29, 35, 12, 5}, {7, 6, 18, 11}, {33, 5, 10, 5},
};

// Puts a built sprite into the picture at (cx, cy), channel by channel the brighter value, as the chart merges
// its stars. The sprite holds one octant: the pixel at offsets (u, v) is entry b (b + 1) / 2 + a with
// a = min(|u|, |v|), b = max(|u|, |v|).
void putsprite(QImage& image, const Tbuiltsprite& sprite, int cx, int cy) {
  const int r = sprite.radius;
  for (int v = -r; v <= r; ++v) {
    const int y = cy + v;
    if (y < 0 || y >= image.height()) continue;
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int u = -r; u <= r; ++u) {
      const int x = cx + u;
      if (x < 0 || x >= image.width()) continue;
      const int a = std::min(std::abs(u), std::abs(v)), b = std::max(std::abs(u), std::abs(v));
      const std::uint8_t* px = &sprite.pixels[4 * static_cast<std::size_t>(b * (b + 1) / 2 + a)];
      const QRgb old = line[x];
      line[x] = qRgb(std::max<int>(qRed(old), px[2]), std::max<int>(qGreen(old), px[1]),
                     std::max<int>(qBlue(old), px[0]));
    }
  }
}

QImage stylepicture(int style) {
  QImage image(starstylepicturewidth, starstylepictureheight, QImage::Format_RGB32);
  image.fill(qRgb(0, 0, 0));
  for (const Tpicturestar& s : kStars) putsprite(image, buildstarsprite(style, s.row, spriteclasscolours[s.cls]), s.x, s.y);
  return image;
}

}  // namespace

void registerstarstylepictures() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int style = 0; style < 3; ++style) {
    // Drawn once: the sprites of a style take a moment to build.
    registerbitmap(starstylepictures[style], [style] {
      static QImage pictures[3];
      if (pictures[style].isNull()) pictures[style] = stylepicture(style);
      return pictures[style];
    });
  }
}
