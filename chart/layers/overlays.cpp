// Overlays drawn over the sky.
//
// Sections: scale bar; compass; zenith and nadir; the Earth's shadow.
#include "chart/layers/overlays.h"

#include <array>
#include <cmath>
#include <numbers>

#include "chart/view/camera.h"
#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "chart/view/screencoords.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/uistrings.h"
#include "core/model/view.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "raster/additive.h"
#include "raster/fonts.h"
#include "raster/framebuffer.h"
#include "raster/labels.h"

namespace {

constexpr double degree = std::numbers::pi / 180;
constexpr double arcminute = degree / 60;
constexpr double arcsecond = degree / 3600;

ChartCanvas* printcanvas() { return printmode ? painterstate.printcanvas : nullptr; }
unsigned penwidth() { return static_cast<unsigned>(linethickness > 0 ? linethickness : 1); }
std::uint32_t textflags(const Tcolourentry& c) {
  return c.pixel() | textcoverage | (linetype == 0 ? textadditive : 0u);
}
float f(double v) { return static_cast<float>(v); }
float truncatedf(double v) { return static_cast<float>(static_cast<int>(v)); }

}  // namespace

// ---- Scale bar ------------------------------------------------------------------------------------------------

const Tscalelength scalelengths[scalelengthcount] = {
    {10 * degree, ui::scale10degrees, 5},
    {5 * degree, ui::scale5degrees, 5},
    {2 * degree, ui::scale2degrees, 2},
    {1 * degree, ui::scale1degree, 6},
    {30 * arcminute, ui::scale30arcminutes, 3},
    {15 * arcminute, ui::scale15arcminutes, 3},
    {10 * arcminute, ui::scale10arcminutes, 10},
    {5 * arcminute, ui::scale5arcminutes, 5},
    {2 * arcminute, ui::scale2arcminutes, 2},
    {1 * arcminute, ui::scale1arcminute, 6},
    {30 * arcsecond, ui::scale30arcseconds, 3},
    {15 * arcsecond, ui::scale15arcseconds, 3},
    {10 * arcsecond, ui::scale10arcseconds, 10},
    {5 * arcsecond, ui::scale5arcseconds, 5},
    {2 * arcsecond, ui::scale2arcseconds, 2},
    {1 * arcsecond, ui::scale1arcsecond, 10},
    {0.5 * arcsecond, ui::scale05arcsecond, 5},
    {0.2 * arcsecond, ui::scale02arcsecond, 2},
    {0.1 * arcsecond, ui::scale01arcsecond, 10},
    {0.05 * arcsecond, ui::scale005arcsecond, 5},
    {0.02 * arcsecond, ui::scale002arcsecond, 2},
    {0.01 * arcsecond, ui::scale001arcsecond, 10},
};

const Tscalelength& scalelengthfor(double pixelsperradian, double limit) {
  for (const Tscalelength& l : scalelengths)
    if (pixelsperradian * l.angle <= limit) return l;
  return scalelengths[scalelengthcount - 1];
}

void drawscalebar() {
  ChartCanvas* canvas = printcanvas();
  const Tscalelength& length = scalelengthfor(chartview.sx, canvas ? 400 : 200);
  const double a = chartview.sx * length.angle;
  const int n = length.parts;
  const Tcolourentry& colour = chartcolours[45];
  const char* text = uistring(length.text);
  if (canvas) {
    canvas->setpen({colour.rgb(), 1});
    canvas->setbrush(colour.rgb());
    canvas->setfont(printobjects.printlabelfont);
    canvas->settextcolour(colour.rgb());
    canvas->line(40, 20, 40, 40);
    double previous = 40;
    for (int j = 1; j <= n; ++j) {
      const double x = 40 + j * a / n;
      canvas->line(f(x), 20, f(x), 40);
      const Tcanvaspoint box[4] = {{f(previous), 30}, {f(x), 30}, {f(x), 40}, {f(previous), 40}};
      canvas->polygon(box, 4, j % 2 == 1);
      previous = x;
    }
    canvas->text(f(a + 50), 10, text, canvastextleft | canvastexttop);
    return;
  }
  const std::uint32_t c = colour.pixel();
  const unsigned w = penwidth();
  drawlinei(10, 3, 10, 10, c, 1, linetype, w);
  double previous = 10;
  for (int j = 1; j <= n; ++j) {
    const double x = 10 + j * a / n;
    drawlinef(f(previous), 7, f(x), 7, c, 1, linetype, w);
    if (j % 2 == 1) {
      drawlinef(f(previous), 8, f(x), 8, c, 1, linetype, w);
      drawlinef(f(previous), 9, f(x), 9, c, 1, linetype, w);
    }
    drawlinef(f(previous), 10, f(x), 10, c, 0, linetype, w);
    drawlinef(f(x), 3, f(x), 10, c, 1, linetype, w);
    previous = x;
  }
  drawtextalignf(0, chartfonts.label, f(a + 13), 1, text, textflags(colour), 0, 10);
}

// ---- Compass ------------------------------------------------------------------------------------------------

Tuitext compasseast() { return (mirror_view & 1) ? ui::compasswest : ui::compasseast; }
Tuitext compasswest() { return (mirror_view & 1) ? ui::compasseast : ui::compasswest; }

bool screennorth(double& u, double& v) {
  double longitude = 0, latitude = 0;
  vectortoangles(longitude, latitude, T3dvector(viewdirection), equatormatrix);
  T3dvector north;
  anglestovector(north, longitude, latitude + 0.001, equatormatrix);
  double x = 0, y = 0;
  if (!infront(vectortoscreend(north, x, y, identitymatrix))) return false;
  const double dx = x - chartview.cx, dy = y - chartview.cy, length = std::hypot(dx, dy);
  if (!(length > 1e-9)) return false;
  u = dx / length, v = dy / length;
  return true;
}

namespace {

// Where the compass stands, in print and on the screen, and how it is turned: its centre, the length of its
// long arms and the screen angle of north.
struct Tcompassplace {
  double cx, cy, arm, theta;
  // The point `r` from the centre at `angle` degrees from north, turning as east of north does on the screen.
  void along(double angle, double r, double& x, double& y) const {
    x = cx + r * std::cos(theta + angle * degree);
    y = cy + r * std::sin(theta + angle * degree);
  }
};
// False when north has no direction on the screen (no compass then).
bool compassplace(bool print, Tcompassplace& place) {
  double u = 0, v = 0;
  if (!screennorth(u, v)) return false;
  place = print ? Tcompassplace{210.5, 300.5, 150.5, 0} : Tcompassplace{60.5, 90.5, 37.5, 0};
  place.theta = std::atan2(v, u);
  return true;
}

// The compass's letters: the angle from north and the UI text.
struct Tcompassletter {
  double angle;
  Tuitext text;
};
std::array<Tcompassletter, 4> compassletters() {
  return {{{0, ui::compassnorth}, {180, ui::compasssouth}, {-90, compasseast()}, {90, compasswest()}}};
}

}  // namespace

void queuecompassobstacles() {
  ChartCanvas* canvas = printcanvas();
  Tcompassplace place;
  if (!compassplace(canvas != nullptr, place)) return;
  // The figure turns with north but never reaches beyond its long arms.
  queuelabelobstacle(f(place.cx - place.arm), f(place.cy - place.arm), f(2 * place.arm), f(2 * place.arm));
  if (canvas) canvas->setfont(printobjects.printlabelfont);
  for (const Tcompassletter& l : compassletters()) {
    double x, y;
    place.along(l.angle, 1.25 * place.arm, x, y);
    const char* text = uistring(l.text);
    if (canvas) {
      int w = 0, h = 0;
      canvas->measuretext(text, w, h);
      queuelabelobstacle(f(x) - static_cast<float>(w) / 2, f(y) - static_cast<float>(h), static_cast<float>(w),
                         static_cast<float>(h));
    } else {
      float left = f(x), top = f(y);
      const int h = measuretextf(chartfonts.label, left, top, text, 0, textcentrex | textcentrey);
      queuelabelobstacle(left, top, static_cast<float>(textextent(chartfonts.label, text, 0).width),
                         static_cast<float>(h));
    }
  }
}

void drawcompass() {
  ChartCanvas* canvas = printcanvas();
  Tcompassplace place;
  if (!compassplace(canvas != nullptr, place)) return;
  const Tcolourentry& colour = chartcolours[46];
  const double arm = place.arm;
  if (canvas) {
    canvas->setpen({colour.rgb(), 1});
    for (double angle : {0.0, 90.0}) {
      double x0, y0, x1, y1;
      place.along(angle, arm, x0, y0);
      place.along(angle + 180, arm, x1, y1);
      canvas->line(f(x0), f(y0), f(x1), f(y1));
    }
  } else {
    const std::uint32_t c = colour.pixel();
    const unsigned w = penwidth();
    // The four arms through the centre (two long, two short diagonals), then from each tip to the two inner
    // points that flank it: the inner points lie 25 degrees either side of the long arms.
    for (int k = 0; k < 4; ++k) {
      const double r = k % 2 == 0 ? 37.5 : 18.5;
      double x0, y0, x1, y1;
      place.along(45.0 * k, r, x0, y0);
      place.along(45.0 * k + 180, r, x1, y1);
      drawlinef(f(x0), f(y0), f(x1), f(y1), c, 1, linetype, w);
    }
    static constexpr double inner[9] = {-25, 25, 65, 115, 155, 205, 245, 295, 335};
    for (int k = 0; k < 8; ++k) {
      double tx, ty, ax, ay, bx, by;
      place.along(45.0 * k, k % 2 == 0 ? 37.5 : 18.5, tx, ty);
      place.along(inner[k], 6.5, ax, ay);
      place.along(inner[k + 1], 6.5, bx, by);
      drawlinef(f(tx), f(ty), f(ax), f(ay), c, 1, linetype, w);
      drawlinef(f(tx), f(ty), f(bx), f(by), c, 1, linetype, w);
    }
  }
  // The letters at 1.25 arm lengths: east is 90 degrees from north the way (v, -u) turns.
  const std::array<Tcompassletter, 4> letters = compassletters();
  if (canvas) {
    canvas->setfont(printobjects.printlabelfont);
    canvas->settextcolour(colour.rgb());
  }
  for (const auto& l : letters) {
    double x, y;
    place.along(l.angle, 1.25 * arm, x, y);
    if (canvas)
      canvas->text(f(x), f(y), uistring(l.text), canvastextcentre | canvastextbottom);
    else
      drawtextalignf(textcentrex | textcentrey, chartfonts.label, f(x), f(y), uistring(l.text), textflags(colour), 0, 10);
  }
}

// ---- Zenith and nadir ----------------------------------------------------------------------------------------

int zenithmarkkind(double& x, double& y, double& u, double& v) {
  const auto onscreen = [&](const T3dvector& frame) {
    const int code = vectortoscreend(frame * horizonmatrix, x, y, identitymatrix);
    return infront(code) && x >= rasterclip.xmin && x < rasterclip.xmin + rasterclip.width && y >= rasterclip.ymin &&
           y < rasterclip.ymin + rasterclip.height;
  };
  if (onscreen(T3dvector(0, -1, 0))) return zenithmark_nadir;
  if (onscreen(T3dvector(0, 1, 0))) return zenithmark_zenith;
  // The arrow: towards the point just above the view centre, from the centre to the border.
  u = v = 0;
  double longitude = 0, latitude = 0;
  vectortoangles(longitude, latitude, T3dvector(viewdirection), horizonmatrix);
  T3dvector up;
  anglestovector(up, longitude, latitude + 0.001, horizonmatrix);
  double px = 0, py = 0;
  if (infront(vectortoscreend(up, px, py, identitymatrix))) {
    const double dx = px - chartview.cx, dy = py - chartview.cy, length = std::hypot(dx, dy);
    if (length > 1e-9) u = dx / length, v = dy / length;
  }
  const double reach = 2.0 * (rasterclip.width + rasterclip.height);
  float x0 = static_cast<float>(chartview.cx), y0 = static_cast<float>(chartview.cy);
  float x1 = f(chartview.cx + reach * u), y1 = f(chartview.cy + reach * v);
  int flag = 0;
  cliplinef(&x0, &y0, &x1, &y1, &flag);
  x = x1, y = y1;
  return zenithmark_arrow;
}

void drawzenithmark() {
  double x = 0, y = 0, u = 0, v = 0;
  const int kind = zenithmarkkind(x, y, u, v);
  const Tcolourentry& colour = chartcolours[17];
  ChartCanvas* canvas = printcanvas();
  const std::uint32_t c = colour.pixel();
  const unsigned w = penwidth();
  if (kind != zenithmark_arrow) {
    const char* text = uistring(kind == zenithmark_zenith ? ui::zenithlabel : ui::nadirlabel);
    if (canvas) {
      const double r = kind == zenithmark_zenith ? 25 : 20, offset = kind == zenithmark_zenith ? 20 : 17;
      canvas->setpen({colour.rgb(), 1});
      canvas->setfont(printobjects.printlabelfont);
      canvas->settextcolour(colour.rgb());
      canvas->ellipse(f(x), f(y), f(r), f(r), false);
      canvas->text(f(x + offset), f(y + offset), text, canvastextleft | canvastexttop);
      return;
    }
    // An octagon of radius 5 around the point.
    constexpr double k = 3.5355;
    const double ox[9] = {5, k, 0, -k, -5, -k, 0, k, 5}, oy[9] = {0, k, 5, k, 0, -k, -5, -k, 0};
    for (int i = 0; i < 8; ++i) drawlinef(f(x + ox[i]), f(y + oy[i]), f(x + ox[i + 1]), f(y + oy[i + 1]), c, 0, linetype, w);
    drawtextalignf(0, chartfonts.label, f(x + 5), f(y + 5), text, textflags(colour), 0, 10);
    return;
  }
  if (u == 0 && v == 0) return;
  const double l = canvas ? 100 : 37;
  const double sx = x - l * u, sy = y - l * v;              // shaft start
  const double tx = x - 0.2 * l * u, ty = y - 0.2 * l * v;  // tip
  const double bx = x - 0.4 * l * u, by = y - 0.4 * l * v;  // between the barbs
  const double px = 0.15 * l * v, py = -0.15 * l * u;       // half the barbs' spread
  const double lx = x - 1.2 * l * u, ly = y - 1.2 * l * v;  // the text
  const char* text = uistring(ui::zenithlabel);
  if (canvas) {
    canvas->setpen({colour.rgb(), 2});
    canvas->setfont(printobjects.printlabelfont);
    canvas->settextcolour(colour.rgb());
    canvas->line(truncatedf(sx), truncatedf(sy), truncatedf(tx), truncatedf(ty));
    canvas->line(truncatedf(tx), truncatedf(ty), truncatedf(bx + px), truncatedf(by + py));
    canvas->line(truncatedf(tx), truncatedf(ty), truncatedf(bx - px), truncatedf(by - py));
    canvas->text(f(lx), f(ly), text, canvastextcentre | canvastextbottom);
    return;
  }
  const auto line = [&](double x0, double y0, double x1, double y1) {
    drawlinei(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1), c, 1, linetype, w);
  };
  line(sx, sy, tx, ty);
  line(tx, ty, bx + px, by + py);
  line(tx, ty, bx - px, by - py);
  drawtextalignf(textcentrex | textcentrey, chartfonts.label, f(lx), f(ly), text, textflags(colour), 0, 10);
}

// ---- The Earth's shadow ------------------------------------------------------------------------------------------

bool earthshadowcone(Tshadowsection& cone) {
  const T3dvector* earth = bodytable[bodyearth].position;
  const T3dvector* moon = bodytable[bodymoon].position;
  const T3dvector* sun = bodytable[bodysun].position;
  if (!earth || !moon || !sun) return false;
  const T3dvector s = *earth - *sun, m = *moon - *earth;
  const double distance = std::sqrt(norm2(s)), moondistance = std::sqrt(norm2(m));
  constexpr double r = earthshadowradius, rs = sunshadowradius;
  if (!(distance > rs + r) || !(moondistance > 0)) return false;
  const T3dvector c = s * (1 + moondistance / distance);
  cone.centre[0] = c.x, cone.centre[1] = c.y, cone.centre[2] = c.z;
  // Tangents of the half angles of the two cones.
  const double t = -(rs - r) / std::sqrt(distance * distance - (rs - r) * (rs - r));
  const double tp = (rs + r) / std::sqrt(distance * distance - (rs + r) * (rs + r));
  cone.umbra = moondistance * t + r * std::sqrt(t * t + 1);
  cone.penumbra = moondistance * tp + r * std::sqrt(tp * tp + 1);
  return true;
}

void drawearthshadow() {
  Tshadowsection cone;
  if (!earthshadowcone(cone)) return;
  const T3dvector* earth = bodytable[bodyearth].position;
  const T3dvector* sun = bodytable[bodysun].position;
  T3dvector axis = *earth - *sun;
  normalize(axis);
  T3dvector radial = T3dvector(0, 1, 0) % axis;
  if (norm2(radial) == 0) radial = T3dvector(1, 0, 0) % axis;
  normalize(radial);
  T3x3matrix turn;
  turn.SetRotation(axis, degree);
  const T3dvector centre(cone.centre[0], cone.centre[1], cone.centre[2]);
  const Tcolourentry& colour = chartcolours[40];
  ChartCanvas* canvas = printcanvas();
  if (canvas) canvas->setpen({colour.rgb(), 2});
  const std::uint32_t c = colour.pixel();
  const unsigned w = penwidth();
  struct Tend {
    double x = 0, y = 0;
    int code = 0;
  } previous[2];
  for (int step = 0; step <= 360; ++step) {
    for (int circle = 0; circle < 2; ++circle) {
      T3dvector p = centre + radial * (circle == 0 ? cone.umbra : cone.penumbra) - skycamera.position;
      p += aberrationvector * std::sqrt(norm2(p));
      const T3dvector view = p * skycamera.view;
      Tend e;
      clipcode(view, e.code);
      if (infront(e.code)) {
        const Tpixeld px = projectd(view);
        e.x = px.x, e.y = px.y;
      }
      const Tend& a = previous[circle];
      if (step > 0 && (a.code | e.code) == clipinside && infront(a.code) && infront(e.code)) {
        if (canvas)
          canvas->line(truncatedf(a.x), truncatedf(a.y), truncatedf(e.x), truncatedf(e.y));
        else
          drawlinef(f(a.x), f(a.y), f(e.x), f(e.y), c, 0, linetype, w);
      }
      previous[circle] = e;
    }
    radial = radial * turn;
  }
}
