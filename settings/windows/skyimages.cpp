// The pictures of settings/skypictures.h as Qt images (see settings/windows/skyimages.h).
#include "settings/windows/skyimages.h"

QImage toqimage(const Tskypicture& picture) {
  if (picture.empty()) return {};
  QImage image(picture.width, picture.height, QImage::Format_RGB32);
  for (int y = 0; y < picture.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < picture.width; ++x) line[x] = 0xFF000000u | picture.at(x, y);
  }
  return image;
}
