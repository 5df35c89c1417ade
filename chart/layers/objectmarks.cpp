// The object marks on the chart (see chart/layers/objectmarks.h).
#include "chart/layers/objectmarks.h"

#include <cmath>

#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/base/projection.h"
#include "core/solarsystem/observer.h"
#include "raster/additive.h"
#include "raster/fonts.h"
#include "raster/framebuffer.h"
#include "raster/labels.h"
#include "sky/positions.h"

namespace {

// The negative-mode colour of a mark: each byte 255 minus half the sum of the other two.
std::uint32_t negativecolour(std::uint32_t c) {
  const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  const auto byte = [](int other1, int other2) { return static_cast<std::uint32_t>(255 - (other1 + other2) / 2); };
  return (byte(g, b) << 16) | (byte(r, b) << 8) | byte(r, g);
}

void drawscreenmark(const TObjMark& mark, float x, float y) {
  const std::uint32_t c = (negativemode ? negativecolour(static_cast<std::uint32_t>(mark.colour))
                                        : static_cast<std::uint32_t>(mark.colour)) & 0xFFFFFFu;
  const unsigned width = static_cast<unsigned>(linethickness > 0 ? linethickness : 1);
  const auto line = [&](float x0, float y0, float x1, float y1, int drawzero = 1) {
    drawlinef(x0, y0, x1, y1, c, drawzero, linetype, width);
  };
  const std::int32_t s = mark.shape;
  if (s & markshape_hticks) line(x - 15, y, x - 5, y), line(x + 5, y, x + 15, y);
  if (s & markshape_vticks) line(x, y - 15, x, y - 5), line(x, y + 5, x, y + 15);
  if (s & markshape_circle) drawcirclef(x, y, 10.0f, c, linetype, width);
  if (s & markshape_bigcircle) drawcirclef(x, y, 15.0f, c, linetype, width);
  if (s & markshape_square) {
    line(x - 10, y - 10, x + 10, y - 10, 0);
    line(x + 10, y - 10, x + 10, y + 10, 0);
    line(x + 10, y + 10, x - 10, y + 10, 0);
    line(x - 10, y + 10, x - 10, y - 10, 0);
  }
  if (s & markshape_hchevrons) {
    line(x - 5, y, x - 9, y - 4), line(x - 5, y, x - 9, y + 4);
    line(x + 5, y, x + 9, y - 4), line(x + 5, y, x + 9, y + 4);
  }
  if (s & markshape_vchevrons) {
    line(x, y - 5, x - 4, y - 9), line(x, y - 5, x + 4, y - 9);
    line(x, y + 5, x - 4, y + 9), line(x, y + 5, x + 4, y + 9);
  }
  if (!mark.text.empty()) {
    // Added coverage with additive lines, plain coverage with solid ones.
    const std::uint32_t flags = c | (linetype == 0 ? 0x06000000u : 0x04000000u);
    queuelabelfont(0, x, y, 20, 20, 6, chartfonts.label, mark.text.c_str(), flags, 1, 10, 50);
  }
}

void drawprintmark(ChartCanvas& canvas, const TObjMark& mark, double fx, double fy) {
  const std::uint32_t pen =
      averagecolor(static_cast<std::uint32_t>(mark.colour), chartcolours[colour_telescope].rgb()) & 0xFFFFFFu;
  canvas.setpen(Tcanvaspen{pen, 1});
  const float x = std::trunc(static_cast<float>(fx)), y = std::trunc(static_cast<float>(fy));
  const std::int32_t s = mark.shape;
  if (s & markshape_hticks) canvas.line(x - 45, y, x - 15, y), canvas.line(x + 15, y, x + 45, y);
  if (s & markshape_vticks) canvas.line(x, y - 45, x, y - 15), canvas.line(x, y + 15, x, y + 45);
  if (s & markshape_circle) canvas.ellipse(x, y, 30, 30, false);
  if (s & markshape_bigcircle) canvas.ellipse(x, y, 45, 45, false);
  if (s & markshape_square) {
    const Tcanvaspoint square[4] = {{x - 30, y - 30}, {x + 30, y - 30}, {x + 30, y + 30}, {x - 30, y + 30}};
    canvas.polygon(square, 4, false);
  }
  // The layers after this one draw with the chart's print pen.
  canvas.setpen(printobjects.printpen);
}

}  // namespace

void drawobjectmark(const TObjMark& mark) {
  const Object& object = mark.object;
  if (!object.valid()) return;
  T3dvector d;
  if (!objectposition(object, d, true)) return;
  // The observer's aberration for what the position gives geometrically (surface features carry it already;
  // constellation labels and artificial satellites are drawn where they are).
  switch (object.kind) {
    case Objectkind::star:
    case Objectkind::deepsky:
    case Objectkind::body:
    case Objectkind::asteroid:
    case Objectkind::comet:
      d += length(d) * aberrationvector;
      break;
    default:
      break;
  }
  const T3dvector v = d * skycamera.view;
  int code = 0;
  clipcode(v, code);
  if (!infront(code) || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return;
  const Tpixeld p = projectd(v);
  if (p.x < rasterclip.xmin - 50 || p.x > rasterclip.xmax + 50 || p.y < rasterclip.ymin - 50 ||
      p.y > rasterclip.ymax + 50)
    return;
  if (printmode) {
    if (painterstate.printcanvas) drawprintmark(*painterstate.printcanvas, mark, p.x, p.y);
    return;
  }
  drawscreenmark(mark, static_cast<float>(p.x), static_cast<float>(p.y));
}

void drawobjectmarks() {
  for (const TObjMark& mark : objectmarks) drawobjectmark(mark);
}
