// The artificial satellites layer.
#include "chart/layers/satellites.h"

#include "chart/layers/solarsystem.h"
#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/solarsystem/artsat.h"
#include "core/solarsystem/observer.h"
#include "raster/additive.h"
#include "raster/fonts.h"
#include "raster/labels.h"

void drawsatellitecross(int x, int y, bool inshadow) {
  const Tcolourentry& colour = chartcolours[colour_satellites];
  if (ChartCanvas* cv = printmode ? painterstate.printcanvas : nullptr) {
    cv->setpen(Tcanvaspen{colour.rgb(), 2});
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (!inshadow) {
      cv->line(fx, fy - 10, fx, fy + 10);
      cv->line(fx - 10, fy, fx + 10, fy);
      return;
    }
    cv->line(fx, fy - 10, fx, fy - 7);
    cv->line(fx, fy + 10, fx, fy + 7);
    cv->line(fx - 10, fy, fx - 7, fy);
    cv->line(fx + 10, fy, fx + 7, fy);
    return;
  }
  const std::uint32_t c = colour.rgb();
  const unsigned w = static_cast<unsigned>(linethickness > 0 ? linethickness : 1);
  if (!inshadow) {
    drawhlinew(x - 4, y, x + 4, c, linetype, w);
    drawlinei(x, y - 4, x, y + 4, c, 1, linetype, w);
    return;
  }
  drawhlinew(x - 4, y, x - 3, c, linetype, w);
  drawhlinew(x + 3, y, x + 4, c, linetype, w);
  drawlinei(x, y - 4, x, y - 3, c, 1, linetype, w);
  drawlinei(x, y + 3, x, y + 4, c, 1, linetype, w);
}

void drawsatellites() {
  const Tcolourentry& names = chartcolours[colour_satellitenames];
  ChartCanvas* cv = printmode ? painterstate.printcanvas : nullptr;
  noteoutdatedelements(currentjd);
  const double jdutc = tttoutcjd(currentjd);
  for (int i = 0; i < satellitecount; ++i) {
    const Tsatellite& s = satellitelist[i];
    if (elementsoutdatedutc(s, jdutc)) continue;  // no valid place at this time
    const T3dvector v = (s.position - skycamera.position) * skycamera.view;
    int code = 0;
    clipcode(v, code);
    if (code != clipinside) continue;
    const Tpixel p = project(v);
    drawsatellitecross(p.x, p.y, s.inshadow != 0);
    // The name goes to the label placement, under the cross when that place is free: it keeps off the other
    // names, the centre cross and the scales, and the cross keeps the other names off.
    const auto x = static_cast<float>(p.x), y = static_cast<float>(p.y);
    if (cv) {
      cv->settextcolour(names.rgb());
      cv->settextalign(canvastextcentre);
      queuelabel(0, x, y, 10, 10, &printobjects.printlabelfont, cv, s.name);
      continue;
    }
    const std::uint32_t flags = names.rgb() | (linetype == 0 ? textadditive | textcoverage : textcoverage);
    queuelabelfont(0, x, y, 5, 5, textcentrex, chartfonts.label, s.name, flags, 1, 10, 0);
  }
}

void satellitesstage(int) { drawsatellites(); }
