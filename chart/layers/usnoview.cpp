// The USNO-A row of the stars layer (see chart/layers/usnoview.h).
#include "chart/layers/usnoview.h"

#include "chart/view/screencoords.h"
#include "core/base/frames.h"
#include "platform/platform.h"
#include "raster/framebuffer.h"
#include "sky/usno.h"

std::span<const std::uint8_t> usnofieldforview(int) {
  if (rasterclip.width <= 0 || rasterclip.height <= 0) return usnostars();
  const int xs[4] = {0, rasterclip.width, 0, rasterclip.width};
  const int ys[4] = {0, 0, rasterclip.height, rasterclip.height};
  Tradec corners[4];
  for (int i = 0; i < 4; ++i) screentoangles(corners[i].ra, corners[i].dec, xs[i], ys[i], j2000matrix);
  if (!platform::frameinprogress()) {
    loadusnofield(corners);
    return usnostars();
  }
  // In the window's frame nothing waits for the files: the frame draws the field it has, and the window loads
  // the new one after it, with its progress window.
  if (!usnofieldcovers(corners)) {
    usnofield.loadwanted = true;
    for (int i = 0; i < 4; ++i) usnofield.wanted[i] = {corners[i].ra, corners[i].dec};
  }
  return usnostars();
}
