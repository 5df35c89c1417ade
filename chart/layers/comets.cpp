// The asteroids and comets layers.
#include "chart/layers/comets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "chart/layers/backgroundimages.h"
#include "chart/layers/charttextures.h"
#include "chart/layers/planets.h"
#include "chart/layers/skylight.h"
#include "chart/layers/solarsystem.h"
#include "chart/layers/stardiscs.h"
#include "chart/layers/stars.h"
#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/orbits.h"
#include "raster/additive.h"
#include "raster/fonts.h"
#include "raster/labels.h"
#include "raster/sprites.h"
#include "sky/visibility.h"

namespace {

constexpr double au = 149597870660.0;  // metres
constexpr double discbrightness = 0.01, discfalloff = -0.0075;

ChartCanvas* canvas() { return printmode ? painterstate.printcanvas : nullptr; }
unsigned penwidth() { return static_cast<unsigned>(linethickness > 0 ? linethickness : 1); }
std::uint32_t textflags(std::uint32_t rgb) {
  return rgb | (linetype == 0 ? textadditive | textcoverage : textcoverage);
}

// Where a minor body is this frame.
struct Tplace {
  T3dvector view;       // aberration-corrected, view coordinates
  int code = 0;
  double xf = 0, yf = 0;  // projected when in front
  int x = 0, y = 0;
};

Tplace placebody(const Tminorbody& body) {
  Tplace p;
  T3dvector d = body.position - skycamera.position;
  d += aberrationvector * norm(d);
  p.view = d * skycamera.view;
  clipcode(p.view, p.code);
  if (infront(p.code)) {
    const Tpixeld s = projectd(p.view);
    p.xf = s.x, p.yf = s.y;
    p.x = static_cast<int>(s.x), p.y = static_cast<int>(s.y);
  }
  return p;
}

// A star-like point in the entry's colour. Returns its radius.
int drawpoint(const Tplace& p, int m, int brightness, const Tcolourentry& colour) {
  if (ChartCanvas* cv = canvas()) {
    (void)cv;
    const double b = std::exp((m - star_limit_mag) * discfalloff) * discbrightness * 10.0;
    return drawstardisc(p.x, p.y, static_cast<int>(1000.0 * b), colour.red, colour.green, colour.blue);
  }
  return drawstarftinted(static_cast<float>(p.xf), static_cast<float>(p.yf), brightness, 6, colour.red, colour.green,
                         colour.blue);
}

// The diamond of half-size h (screen 5, print 10) around (x, y) in the entry's colour.
void drawdiamond(int x, int y, int h, const Tcolourentry& colour) {
  if (ChartCanvas* cv = canvas()) {
    cv->setpen(Tcanvaspen{colour.rgb(), 2});
    const Tcanvaspoint points[5] = {{static_cast<float>(x - h), static_cast<float>(y)},
                                    {static_cast<float>(x), static_cast<float>(y - h)},
                                    {static_cast<float>(x + h), static_cast<float>(y)},
                                    {static_cast<float>(x), static_cast<float>(y + h)},
                                    {static_cast<float>(x - h), static_cast<float>(y)}};
    cv->polyline(points, 5);
    return;
  }
  const std::uint32_t c = colour.rgb();
  drawlinei(x - h, y, x, y - h, c, 0, linetype, penwidth());
  drawlinei(x, y - h, x + h, y, c, 0, linetype, penwidth());
  drawlinei(x + h, y, x, y + h, c, 0, linetype, penwidth());
  drawlinei(x, y + h, x - h, y, c, 0, linetype, penwidth());
}

// The name of a minor body below its symbol, clearance max(r, 5) (print 10).
void queuename(const Tminorbody& body, int x, int y, int r, const Tcolourentry& colour) {
  if (ChartCanvas* cv = canvas()) {
    const float c = static_cast<float>(std::max(r, 10));
    cv->settextcolour(colour.rgb());
    cv->settextalign(canvastextcentre);
    queuelabel(0, static_cast<float>(x), static_cast<float>(y), c, c, &printobjects.printlabelfont, cv, body.name);
    return;
  }
  const float c = static_cast<float>(std::max(r, 5));
  queuelabelfont(0, static_cast<float>(x), static_cast<float>(y), c, c, 1, chartfonts.label, body.name,
                 textflags(colour.rgb()), 1, 10, 50);
}

bool hidden(const Tminorbody& body, std::int32_t todeepsky) {
  return !body.shown || (todeepsky && body.magnitude > deepsky_limit_mag);
}

// The per-object twinkle seed: the low 32-bit word of the epoch's bits.
int twinkleseed(const Tminorbody& body) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &body.epoch, sizeof bits);
  return static_cast<int>(static_cast<std::uint32_t>(bits));
}

template <typename F>
void eachrecord(Tminorbodylist& first, Tminorbodylist& second, F f) {
  for (Tminorbody& b : first.records) f(b);
  for (Tminorbody& b : second.records) f(b);
}

}  // namespace

Tcometsize cometsize(double h, double k, double rh) {
  Tcometsize s;
  if (!(rh > 1e-6) || !std::isfinite(rh) || !std::isfinite(h) || !std::isfinite(k)) return s;
  const double mc = h + 2.5 * k * std::log10(rh);
  const double tail = std::pow(10.0, (-0.0075 * mc - 0.19) * mc + 2.1) * 1e9 * (1.0 - std::pow(10.0, -4.0 * rh)) *
                      (1.0 - std::pow(10.0, -2.0 * rh));
  double coma = std::pow(10.0, (-0.0033 * mc - 0.07) * mc + 3.25) * 500000.0 * (1.0 - std::pow(10.0, -2.0 * rh)) *
                (1.0 - std::pow(10.0, -rh));
  if (!std::isfinite(tail) || !std::isfinite(coma)) return s;
  if (0.01 * tail > coma) coma = 0.01 * tail;
  s.tail = tail, s.coma = coma;
  return s;
}

// ---- Symbols ----------------------------------------------------------------------------------------------------------

void drawasteroidsymbol(int x, int y, const Tcolourentry& colour) {
  if (ChartCanvas* cv = canvas()) {
    drawdiamond(x, y, 10, colour);
    cv->line(static_cast<float>(x - 10), static_cast<float>(y), static_cast<float>(x + 10), static_cast<float>(y));
    cv->line(static_cast<float>(x), static_cast<float>(y - 10), static_cast<float>(x), static_cast<float>(y + 10));
    return;
  }
  drawdiamond(x, y, 5, colour);
  drawhlinew(x - 4, y, x + 4, colour.rgb(), linetype, penwidth());
  drawlinei(x, y - 4, x, y + 4, colour.rgb(), 1, linetype, penwidth());
}

void drawcometsymbol(int x, int y, const Tcolourentry& colour) { drawdiamond(x, y, printmode ? 10 : 5, colour); }

// ---- Asteroids ------------------------------------------------------------------------------------------------------

void drawasteroid(Tminorbody& body) {
  if (hidden(body, asteroids_to_deepsky_mag)) return;
  const Tplace p = placebody(body);
  if (p.code != clipinside) return;
  int m = body.magnitude;
  if (!printmode && star_twinkling && animating == 1) {
    const double s = twinklenoise(currentjd * 86400.0, twinkleseed(body));
    const double s2 = std::min(s * s, 2.5);
    m = twinklemagnitude(m, s2, twinklejitter());
  }
  const Tcolourentry& colour = chartcolours[colour_asteroids];
  const double t = std::max(0.0, (star_limit_mag - m) * 0.006);
  const int r = drawpoint(p, m, static_cast<int>(1.0 + 5.0 * t * (2.0 + t / 2.0)), colour);
  if (!(minor_body_flags & 4)) return;
  drawasteroidsymbol(p.x, p.y, colour);
  queuename(body, p.x, p.y, r, chartcolours[colour_asteroidnames]);
}

void drawasteroids() { eachrecord(asteroidlist, situationasteroids, [](Tminorbody& b) { drawasteroid(b); }); }

// ---- Comets -------------------------------------------------------------------------------------------------------------

namespace {

// The unit vector of a x b, or false when they are parallel.
bool unitcross(const T3dvector& a, const T3dvector& b, T3dvector& out) {
  out = a % b;
  if (!(norm2(out) > 0.0)) return false;
  normalize(out);
  return true;
}

void drawcomettextures(const Tminorbody& body, const Tcometsize& size) {
  const int alpha = backgroundimagealpha();
  if (alpha == 0) return;
  const T3dvector c = T3dvector(tofloat(body.position - skycamera.position));
  const T3dvector& camera = skycamera.position;
  // A reference axis that is not along the line of sight.
  T3dvector axis = std::fabs(camera.x + camera.z) >= std::fabs(camera.y) ? T3dvector(0, 1, 0) : T3dvector(0, 0, 1);
  T3dvector u, w;
  if (!unitcross(c, axis, u) && !unitcross(c, axis = T3dvector(1, 0, 0), u)) return;
  if (!unitcross(u, c, w)) return;
  const Tcolourentry& vistane = chartcolours[colour_vistane];
  const std::int32_t mode = vistane.option == 0 ? static_cast<std::int32_t>(0x1000000u | vistane.rgb()) : 2;
  Tskyquad quad;
  quad.colourmode = mode;
  quad.alpha = alpha;
  const double b = size.coma;
  if (charttextures.coma.pixels) {
    const T3dvector corners[4] = {c - b * u, c - b * w, c + b * u, c + b * w};
    for (int k = 0; k < 4; ++k) quad.corner[k] = tofloat(corners[k]);
    quad.texture = &charttextures.coma;
    quad.palette = charttextures.comapalette.data();
    drawskyquad(quad);
  }
  // The tail points away from the Sun as the observer sees it; seen end-on it has no extent.
  T3dvector n, tv;
  if (!charttextures.tail.pixels || !unitcross(c, body.position, n) || !unitcross(n, c, tv)) return;
  const double a = size.tail;
  const T3dvector corners[4] = {c - 0.1 * a * n - 0.01 * a * tv, c + 0.1 * a * n - 0.01 * a * tv,
                                c + 0.1 * a * n + 0.99 * a * tv, c - 0.1 * a * n + 0.99 * a * tv};
  for (int k = 0; k < 4; ++k) quad.corner[k] = tofloat(corners[k]);
  quad.texture = &charttextures.tail;
  quad.palette = charttextures.tailpalette.data();
  drawskyquad(quad);
}

// The tail line: 20 steps in view space from the head to the tail's end.
void drawtailline(const Tminorbody& body, const Tplace& head, double tail) {
  T3dvector direction = body.position;
  normalize(direction);
  T3dvector end = body.position + tail * direction - skycamera.position;
  end += aberrationvector * norm(end);
  end = end * skycamera.view;
  const Tcolourentry& colour = chartcolours[colour_comettails];
  ChartCanvas* cv = canvas();
  if (cv) cv->setpen(Tcanvaspen{colour.rgb(), 2});
  Tpixel previous{head.x, head.y};
  int previouscode = head.code;
  for (int k = 1; k <= 20; ++k) {
    const T3dvector v = head.view + (end - head.view) * (k / 20.0);
    int code = 0;
    clipcode(v, code);
    Tpixel point = previous;
    if (infront(code)) point = project(v);
    if ((code | previouscode) == clipinside && infront(previouscode)) {
      if (cv)
        cv->line(static_cast<float>(previous.x), static_cast<float>(previous.y), static_cast<float>(point.x),
                 static_cast<float>(point.y));
      else
        drawlineirgb(previous.x, previous.y, point.x, point.y, colour.red, colour.green, colour.blue, 0, linetype,
                     penwidth());
    }
    previous = point;
    previouscode = code;
  }
}

}  // namespace

void drawcomet(Tminorbody& body, int mode) {
  if (hidden(body, comets_to_deepsky_mag)) return;
  const Tplace p = placebody(body);
  if (!infront(p.code)) return;
  const bool symbols = (minor_body_flags & 2) != 0, pictures = (minor_body_flags & 1) != 0;
  const int m = body.magnitude;
  int r = 0;
  if (p.code == clipinside && m <= star_limit_mag && mode != 2 && !symbols && !printmode)
    r = drawpoint(p, m, pointbrightness(m, star_limit_mag), chartcolours[colour_comets]);
  if (p.code == clipinside && symbols && mode != 2) {
    drawcometsymbol(p.x, p.y, chartcolours[colour_comets]);
    queuename(body, p.x, p.y, r, chartcolours[colour_cometnames]);
  }
  if (!pictures && !symbols) return;
  const Tcometsize size = cometsize(body.absolutemagnitude, body.slope, norm(body.position) / au);
  if (pictures && mode != 1) drawcomettextures(body, size);
  if (symbols && mode != 2) drawtailline(body, p, size.tail);
}

void drawcomets(int mode) {
  eachrecord(cometlist, situationcomets, [mode](Tminorbody& b) { drawcomet(b, mode); });
}

void asteroidsstage(int) { drawasteroids(); }
void cometsstage(int pass) { drawcomets(pass); }
