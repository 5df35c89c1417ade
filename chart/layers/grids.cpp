// Coordinate grids and their labels, and the small-field grid.
//
// Sections: drawing helpers; steps; the whole-degree path; the small-field grid; one grid; the layer.
#include "chart/layers/grids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "chart/layers/horizon.h"
#include "chart/view/camera.h"
#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "chart/view/screencoords.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/refraction.h"
#include "core/base/uistrings.h"
#include "core/solarsystem/observer.h"
#include "raster/additive.h"
#include "raster/fonts.h"
#include "raster/framebuffer.h"
#include "raster/labels.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180.0;
constexpr int unitsperdegree = 36000;       // tenths of an arcsecond
constexpr int halfturn = 6480000;
constexpr int fullturn = 12960000;
constexpr int quarterturn = 3240000;
constexpr double unitsperradian = 2062648.0624709637;
constexpr double radiansperunit = 4.848136811095359e-7;
// Segments one small-field grid may draw: far more than any screen needs, a bound for odd step choices.
constexpr long long finesegmentlimit = 200000;

// ---- Drawing helpers ----------------------------------------------------------------------------------------------

ChartCanvas* printcanvas() { return printmode ? painterstate.printcanvas : nullptr; }

// The line pattern of the grid being drawn on paper (gridlinepattern).
int gridpattern = canvaslinesolid;

// In print: the grid colour's thin pen in the grid's pattern, the label font and the text colour.
void selectprintgridpen() {
  if (ChartCanvas* canvas = printcanvas()) {
    canvas->setpen(Tcanvaspen{gridcolour, 1, gridpattern});
    canvas->setfont(printobjects.printlabelfont);
    canvas->settextcolour(gridcolour);
  }
}

unsigned penwidth() { return static_cast<unsigned>(std::max(1, static_cast<int>(linethickness))); }

// Set while a lone reference line is drawn (the meridian, an equator): its lines are obstacles of the names
// placed at the end of the frame, so that no name is cut by it. A grid's lines are not: names stand among them.
bool lineobstacles = false;

// One line in the grid colour: a pen line in print (integer end points), drawlinef on the screen.
void gridline(double x0, double y0, double x1, double y1, int drawzero = 0) {
  if (lineobstacles) {
    const bool print = printcanvas() != nullptr;
    const auto end = [print](double v) { return static_cast<float>(print ? static_cast<double>(static_cast<int>(v)) : v); };
    queuelineobstacle(end(x0), end(y0), end(x1), end(y1), 0.5f * static_cast<float>(penwidth()) + 0.5f);
  }
  if (ChartCanvas* canvas = printcanvas()) {
    canvas->line(static_cast<float>(static_cast<int>(x0)), static_cast<float>(static_cast<int>(y0)),
                 static_cast<float>(static_cast<int>(x1)), static_cast<float>(static_cast<int>(y1)));
    return;
  }
  drawlinef(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1),
            gridcolour, drawzero, linetype, penwidth());
}

// The boxes of the grid texts of this frame, [x0, x1) x [y0, y1) (emptied by drawgrids).
struct Ttextbox {
  float x0, y0, x1, y1;
};
std::vector<Ttextbox> gridtextboxes;

// The queue positions of the named bodies' labels (kind 1 with a text, ranked by magnitude before the deep-sky
// objects), gathered by drawframegrid from the labels queued before the grid.
std::vector<int> namedbodies;

void findnamedbodies() {
  namedbodies.clear();
  for (int i = 0; i < labelqueue.count; ++i) {
    const Tlabel& l = labelqueue.entries[static_cast<std::size_t>(i)];
    if (l.kind == 1 && !l.text.empty() && l.rank < labelrank_deepsky) namedbodies.push_back(i);
  }
}

// Whether a box [left, left + w) x [top, top + h) meets the disc of a named body (the square round the anchor of a
// body's name, queued with the bodies before the grids are drawn): a scale text drawn on the Sun's or Jupiter's
// disc reads as part of it.
bool meetsnamedbody(float left, float top, float w, float h) {
  for (const int i : namedbodies) {
    const Tlabel& l = labelqueue.entries[static_cast<std::size_t>(i)];
    if (left < l.anchorx + l.radiusx && l.anchorx - l.radiusx < left + w && top < l.anchory + l.radiusy &&
        l.anchory - l.radiusy < top + h)
      return true;
  }
  return false;
}

// Whether a text box [left, left + w) x [top, top + h) keeps clear of every grid text of the frame so far, with
// labelgap pixels beside them as beside a placed label, of the named bodies' discs, and of the ground when it will
// be drawn over the grids; when it does, the box is kept for the texts after it.
bool claimtextbox(float left, float top, float w, float h) {
  if (gridsunderground && groundmeetsbox(left, top, left + w, top + h)) return false;
  if (meetsnamedbody(left, top, w, h)) return false;
  if (meetsgridtext(left, top, w, h)) return false;
  gridtextboxes.push_back({left, top, left + w, top + h});
  return true;
}

// A grid text anchored at (x, y) by the alignment flags (raster/fonts.h; the canvas uses the same values).
// The text keeps its place: the object labels placed at the end of the frame stay off it. A text that would
// cover one drawn before it (two grids' scales crossing) is left out, as a label that finds no
// free spot is.
void gridtext(double x, double y, const char* text, int align) {
  if (ChartCanvas* canvas = printcanvas()) {
    const float px = static_cast<float>(static_cast<int>(x)), py = static_cast<float>(static_cast<int>(y));
    int w = 0, h = 0;
    canvas->measuretext(text, w, h);
    const float left = align & textcentrex ? px - static_cast<float>(w / 2) : align & textright ? px - static_cast<float>(w) : px;
    const float top = align & textcentrey ? py - static_cast<float>(h / 2) : align & textbottom ? py - static_cast<float>(h) : py;
    if (!claimtextbox(left, top, static_cast<float>(w), static_cast<float>(h))) return;
    // On paper a star's disc of ink under the text would swallow it: the text stands on the paper's colour.
    canvas->fillrect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(left) + w - 1,
                     static_cast<int>(top) + h - 1, chartcolours[colour_background].rgb());
    canvas->text(px, py, text, align);
    queuelabelobstacle(left, top, static_cast<float>(w), static_cast<float>(h));
    return;
  }
  const std::uint32_t flags = gridcolour | textcoverage | (linetype == 0 ? textadditive : 0u);
  const float x0 = static_cast<float>(x + halignoffset(align)), y0 = static_cast<float>(y + valignoffset(align));
  const Ttextextent e = textextent(chartfonts.label, text, 1);
  float left = x0, top = y0;
  measuretextf(chartfonts.label, left, top, text, 1, align);
  if (!claimtextbox(left, top, static_cast<float>(e.width), static_cast<float>(e.height))) return;
  drawtextalignf(align, chartfonts.label, x0, y0, text, flags, 1, 10);
  queuelabelobstacle(left, top, static_cast<float>(e.width), static_cast<float>(e.height));
}

// A pole's name, centred under the pole's cross at (x, y). It is not drawn in place as the scales are: it goes
// to the label placement with the object names, which keeps it off the names, the scales and the symbols other
// names keep off, moving it round the pole when its place is taken. The pole's cross does not keep other names
// off (the anchor kind never blocks).
constexpr int polenamekind = 6;
void gridpolename(double x, double y, const char* text) {
  if (ChartCanvas* canvas = printcanvas()) {
    const int align = canvas->textalign();
    canvas->settextalign(canvastextcentre);
    queuelabel(polenamekind, static_cast<float>(x), static_cast<float>(y), 7, 8, &printobjects.printlabelfont, canvas,
               text);
    canvas->settextalign(align);
    return;
  }
  const std::uint32_t flags = gridcolour | textcoverage | (linetype == 0 ? textadditive : 0u);
  // Where the text drawn in place stood: centred on x by half its advance, its top 10 pixels under the pole.
  const int w = textextent(chartfonts.label, text, 1).width;
  const float ax = static_cast<float>(x - 0.5 * w) + static_cast<float>(w >> 1);
  queuelabelfont(polenamekind, ax, static_cast<float>(y), 7, 10, textcentrex, chartfonts.label, text, flags, 1, 10, 0);
}

// A projected grid point: its clip code and, when in front, its pixel.
struct Tgridpoint {
  int code = 0;
  double x = 0, y = 0;
  bool front() const { return infront(code) != 0; }
};

Tgridpoint projectnode(const T3fvector& n) {
  Tgridpoint p;
  p.code = directiontoscreend(n, p.x, p.y, gridmatrix);
  return p;
}

Tgridpoint projectvector(const T3dvector& v) {
  Tgridpoint p;
  p.code = vectortoscreend(v, p.x, p.y, gridmatrix);
  return p;
}

// A segment between two projected points: drawn when the OR of the codes is 31 and both lie in front.
bool gridsegment(const Tgridpoint& p0, const Tgridpoint& p1) {
  if ((p0.code | p1.code) != clipinside || !p0.front() || !p1.front()) return false;
  gridline(p0.x, p0.y, p1.x, p1.y);
  return true;
}

// A chain of one-degree segments through the nodes `count` + 1 nodes long; node(i) gives node i. Returns the
// last segment's screen vector and end point, and whether it was drawn.
struct Tchainend {
  bool drawn = false;
  Tgridpoint last;
  double dx = 0, dy = 0;
};
template <class Tnode>
Tchainend gridchain(int count, Tnode node) {
  Tchainend end;
  Tgridpoint previous = projectnode(node(0));
  for (int i = 1; i <= count; ++i) {
    const Tgridpoint p = projectnode(node(i));
    end.drawn = gridsegment(previous, p);
    end.dx = p.x - previous.x;
    end.dy = p.y - previous.y;
    end.last = p;
    previous = p;
  }
  return end;
}

// The direction class of a segment's screen vector: 2 when flat, 0 when steep, 1 between.
int directionclass(double dx, double dy) {
  if (dx == 0 && dy == 0) return 2;
  if (dx < 0) dx = -dx, dy = -dy;
  if (dy < 0) {
    const double t = dx;
    dx = -dy;
    dy = t;
  }
  if (dx > 1.7 * dy) return 2;
  if (1.7 * dx < dy) return 0;
  return 1;
}

// Anchors of the grid labels by direction class.
int latitudeanchor(int cls) {
  return cls == 0 ? 0 : cls == 1 ? textcentrey : textbottom;  // left and top / middle / bottom
}
int longitudeanchor(int cls) {
  return textright | (cls == 0 ? textbottom : cls == 1 ? textcentrey : 0);  // right and bottom / middle / top
}

// A screen vector made rightward and scaled to length 7 ((7, 0) for a zero vector).
void tickvector(double& dx, double& dy) {
  if (dx < 0) dx = -dx, dy = -dy;
  const double n = std::hypot(dx, dy);
  if (!(n > 0)) {
    dx = 7, dy = 0;
    return;
  }
  dx *= 7 / n;
  dy *= 7 / n;
}

// Horizontal anchor of a tick label by its offset d.
int tickanchor(double d) { return d >= 3 ? 0 : d >= -3 ? textcentrex : textright; }

// The pixels per radian of arc at the centre of the view.
double pixelsperradian() { return chartview.sx > 0 ? chartview.sx : 1.0; }

}  // namespace

// ---- Steps ---------------------------------------------------------------------------------------------------------

double latitudetarget(double h) { return 15.0 * h; }

double longitudetarget(double h, double latitude, int latitudestep) {
  const double k = std::cos(latitude) * (1 - 0.2 * h) + 0.2 * h;
  const double sphi = static_cast<double>(latitudestep) / unitsperdegree;
  return (15.0 * h / k + sphi / k) / 2;
}

int latitudestepunits(double s) {
  if (s > 25) return 30 * unitsperdegree;
  if (s > 10) return 15 * unitsperdegree;
  if (s > 3) return 5 * unitsperdegree;
  if (s > 1.5) return 2 * unitsperdegree;
  if (s > 50.0 / 60.0) return unitsperdegree;
  if (s * 36000 < 1.5) return 1;
  if (s * 36000 < 3) return 2;
  if (s * 36000 < 10) return 5;
  if (s * 3600 < 1.5) return 10;
  if (s * 3600 < 3) return 20;
  if (s * 3600 < 10) return 50;
  if (s * 3600 < 25) return 150;
  if (s * 3600 < 50) return 300;
  if (s * 60 < 1.5) return 600;
  if (s * 60 < 3) return 1200;
  if (s * 60 < 10) return 3000;
  if (s * 60 < 25) return 9000;
  return 18000;
}

int longitudestepunits(double l, bool hours) {
  if (!hours) return latitudestepunits(l);
  if (4 * l > 3) {
    if (l > 25) return 30 * unitsperdegree;
    if (l > 10) return 15 * unitsperdegree;
    if (l > 3) return 5 * unitsperdegree;
    if (l > 1.5) return 2 * unitsperdegree;
    return unitsperdegree;
  }
  if (l * 24000 < 6) return 3;
  if (l * 24000 < 15) return 15;
  if (l * 24000 < 35) return 30;
  if (l * 24000 < 75) return 75;
  if (l * 240 < 1.5) return 150;
  if (l * 240 < 3) return 300;
  if (l * 240 < 10) return 750;
  if (l * 240 < 25) return 2250;
  if (l * 240 < 50) return 4500;
  if (4 * l < 1.5) return 9000;
  return 18000;
}

// ---- The whole-degree path ---------------------------------------------------------------------------------------

void drawgridlines(int a, int b, const Tgridoptions& o) {
  const bool refr = o.refracted;
  const int seedlon = gridstate.seedlongitude;
  const int seedlat = std::clamp(gridstate.seedlatitude, 2 * b - 90, 90 - 2 * b);
  const double offset = 1.5 * linethickness / pixelsperradian();
  char text[48];
  // Meridians, with the labels of their cells.
  for (int B = 0; B < 360; B += a) {
    for (int P = 0; P < 180; P += b) {
      if (!gridcell(B, P) && !gridcell(B, P + b)) continue;
      Tchainend end;
      if (o.line3 && (B == 0 || B == 180)) {
        for (const double d : {offset, -offset}) {
          end = gridchain(b, [&](int i) {
            T3fvector n;
            gridnodeoffset(B, P + i, n, refr, d, 0);
            return n;
          });
        }
      } else {
        end = gridchain(b, [&](int i) {
          T3fvector n;
          gridnode(B, P + i, n, refr);
          return n;
        });
      }
      if (!o.labels || !end.last.front() || end.last.code != clipinside) continue;
      const int cls = directionclass(end.dx, end.dy);
      if (B == seedlon) {
        const int lat = o.poledistance ? 180 - P - b : P + b - 90;
        std::snprintf(text, sizeof text, " %d\xB0", lat);
        gridtext(end.last.x, end.last.y, text, latitudeanchor(cls));
      }
      if (P + b == seedlat + 90) {
        if (o.hours) {
          if (a >= 15)
            std::snprintf(text, sizeof text, "%dh ", B / 15);
          else
            std::snprintf(text, sizeof text, "%dh%02dm ", B / 15, (B % 15) * 4);
        } else {
          std::snprintf(text, sizeof text, "%d\xB0 ", o.signedlongitudes && B > 180 ? B - 360 : B);
        }
        gridtext(end.last.x, end.last.y, text, longitudeanchor(cls));
      }
    }
  }
  // Parallels, the poles excluded.
  const double latoffset = offset / degree;
  for (int P = b; P < 180; P += b) {
    for (int C = 0; C < 360; C += a) {
      if (!gridcell(C, P) && !gridcell((C + a) % 360, P)) continue;
      if (o.line2 && P == 90) {
        for (const double d : {latoffset, -latoffset})
          gridchain(a, [&](int i) {
            T3fvector n;
            interpolategridnode(C + i, 90 + d, n, refr);
            return n;
          });
      } else {
        gridchain(a, [&](int i) {
          T3fvector n;
          gridnode((C + i) % 360, P, n, refr);
          return n;
        });
      }
    }
  }
}

void drawequatorline(int a, const Tgridoptions& o) {
  selectprintgridpen();
  char text[48];
  for (int e = 0; e < 360; e += a) {
    if (!gridcell(e, 90) && !gridcell((e + a) % 360, 90)) continue;
    const Tchainend end = gridchain(a, [&](int i) {
      T3fvector n;
      gridnode((e + i) % 360, 90, n, o.refracted);
      return n;
    });
    if (!o.labels || end.last.code != clipinside) continue;
    double dx = end.dx, dy = end.dy;
    tickvector(dx, dy);
    if (o.hours) dx = -dx, dy = -dy;
    const double x = end.last.x, y = end.last.y;
    if (printcanvas())
      gridline(x + dy, y - dx, x - dy, y + dx);
    else
      gridline(x + dy, y - dx, x - dy, y + dx, 1);
    const int d = (e + a) % 360;
    if (!o.hours)
      std::snprintf(text, sizeof text, "%d\xB0", d);
    else if (a > 14)
      std::snprintf(text, sizeof text, "%dh", d / 15);
    else
      std::snprintf(text, sizeof text, "%dh%02dm", d / 15, (d % 15) * 4);
    gridtext(x + dy, y - dx, text, tickanchor(dy) | (o.hours ? 0 : textbottom));
  }
}

void drawmeridianline(int b, const Tgridoptions& o) {
  selectprintgridpen();
  char text[48];
  for (const int lon : {0, 180}) {
    for (int s = 0; s < 180; s += b) {
      // Up from the south pole along longitude 0, then down again along longitude 180.
      const int start = lon == 0 ? s : 180 - s;
      const int step = lon == 0 ? 1 : -1;
      if (!gridcell(lon, start)) continue;
      const Tchainend end = gridchain(b, [&](int i) {
        T3fvector n;
        gridnode(lon, start + step * i, n, o.refracted);
        return n;
      });
      if (!o.labels || end.last.code != clipinside) continue;
      double dx = end.dx, dy = end.dy;
      tickvector(dx, dy);
      const double x = end.last.x, y = end.last.y;
      gridline(x + dy, y - dx, x - dy, y + dx, 1);
      const int k = start + step * b;
      if (lon == 0 && k == 180)
        std::snprintf(text, sizeof text, "90\xB0");
      else
        std::snprintf(text, sizeof text, lon == 0 ? "%d\xB0" "c" : "%d\xB0", k - 90);
      gridtext(x + dy, y - dx, text, tickanchor(dy) | textbottom);
    }
  }
}

void drawtablegrid(int a, int b, const Tgridoptions& o) {
  cleargridcells();
  floodgridcells(gridstate.seedlongitude, gridstate.seedlatitude + 90, a, b, o.refracted);
  if (o.grid) {
    drawgridlines(a, b, o);
    return;
  }
  if (o.line2) drawequatorline(a, o);
  if (o.line3) drawmeridianline(b, o);
}

void drawgridpoles(const char* north, const char* south) {
  for (const float y : {1.0f, -1.0f}) {
    const char* text = y > 0 ? north : south;
    const Tgridpoint p = projectnode(T3fvector(0.0f, y, 0.0f));
    if (p.code != clipinside) continue;
    if (ChartCanvas* canvas = printcanvas()) {
      canvas->line(static_cast<float>(p.x - 7), static_cast<float>(p.y), static_cast<float>(p.x + 7),
                   static_cast<float>(p.y));
      canvas->line(static_cast<float>(p.x), static_cast<float>(p.y - 7), static_cast<float>(p.x),
                   static_cast<float>(p.y + 7));
    } else {
      gridline(p.x - 7, p.y, p.x - 0.5, p.y);
      gridline(p.x + 0.5, p.y, p.x + 7, p.y);
      gridline(p.x, p.y - 7, p.x, p.y + 7);
    }
    if (text && *text) gridpolename(p.x, p.y, text);
  }
}

// ---- The small-field grid ---------------------------------------------------------------------------------------

int finesubstep(int a) {
  if (a <= 2) return 1;
  return std::min(a % 2 ? a : a / 2, unitsperdegree);
}

namespace {

// n tenths of an arcsecond (n >= 0) in degrees to the precision of a step: "d\xB0", "d\xB0mm'",
// "d\xB0mm'ss\"" or "d\xB0mm'ss\".t", with the sign in front.
std::string degreestext(const char* sign, long long n, int step) {
  const long long d = n / unitsperdegree, m = n / 600 % 60, s = n / 10 % 60;
  char text[64];
  if (step >= unitsperdegree)
    std::snprintf(text, sizeof text, "%s%lld\xB0", sign, d);
  else if (step >= 600)
    std::snprintf(text, sizeof text, "%s%lld\xB0%02lld'", sign, d, m);
  else if (step >= 10)
    std::snprintf(text, sizeof text, "%s%lld\xB0%02lld'%02lld\"", sign, d, m, s);
  else
    std::snprintf(text, sizeof text, "%s%lld\xB0%02lld'%02lld\".%lld", sign, d, m, s, n % 10);
  return text;
}

}  // namespace

std::string finelatitudelabel(int value, int b) {
  return " " + degreestext(value < 0 ? "-" : "", std::llabs(static_cast<long long>(value)), b);
}

std::string finelongitudelabel(long long value, int a, bool hours, bool signedlongitudes) {
  long long n = ((value + 2LL * fullturn) % fullturn + fullturn) % fullturn;
  const char* sign = "";
  if (signedlongitudes && n > halfturn) n -= fullturn;
  if (n < 0) sign = "-", n = -n;
  if (!hours) return degreestext(sign, n, a) + " ";
  const long long h = n / 540000, m = n / 9000 % 60, s = n / 150 % 60;
  char text[64];
  if (a >= 540000)
    std::snprintf(text, sizeof text, "%s%lldh ", sign, h);
  else if (a >= 9000)
    std::snprintf(text, sizeof text, "%s%lldh%02lldm ", sign, h, m);
  else if (a >= 150)
    std::snprintf(text, sizeof text, "%s%lldh%02lldm%02llds ", sign, h, m, s);
  else if (a >= 15)
    std::snprintf(text, sizeof text, "%s%lldh%02lldm%02llds.%01lld ", sign, h, m, s, n / 15 % 10);
  else
    std::snprintf(text, sizeof text, "%s%lldh%02lldm%02llds.%02lld ", sign, h, m, s, n * 2 / 3 % 100);
  return text;
}

namespace {

long long floordiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
long long roundmultiple(long long v, long long step) {
  return step * static_cast<long long>(std::floor(static_cast<double>(v) / step + 0.5));
}

// The grid-frame direction of a longitude and latitude in units.
T3dvector unitpoint(long long longitude, long long latitude) {
  const double l = static_cast<double>(longitude) * radiansperunit, b = static_cast<double>(latitude) * radiansperunit;
  const double c = std::cos(b);
  return {c * std::cos(l), std::sin(b), c * std::sin(l)};
}

Tgridpoint projectunits(long long longitude, long long latitude) { return projectvector(unitpoint(longitude, latitude)); }

// A point moved by d radians along the eastward tangent (meridian copies) or in latitude (equator copies).
Tgridpoint projecteastoffset(long long longitude, long long latitude, double d) {
  T3dvector v;
  gridpointoffset(static_cast<double>(longitude) * radiansperunit, static_cast<double>(latitude) * radiansperunit, v, d,
                  0);
  return projectvector(v);
}

}  // namespace

void drawfinegrid(int a, int b, const Tgridoptions& o) {
  if (a <= 0 || b <= 0) return;
  selectprintgridpen();
  // The corners and the centre of the screen in the grid frame.
  const int w = rasterclip.width, h = rasterclip.height;
  const int px[5] = {0, w, 0, w, w / 2}, py[5] = {0, 0, h, h, h / 2};
  T3dvector corner[5];
  double lon[5], lat[5];
  for (int i = 0; i < 5; ++i) {
    screentovector(corner[i], px[i], py[i], gridmatrix);
    lon[i] = std::atan2(corner[i].z, corner[i].x);
    lat[i] = std::atan2(corner[i].y, std::sqrt(corner[i].x * corner[i].x + corner[i].z * corner[i].z));
  }
  for (int i = 1; i < 4; ++i) {
    while (lon[i] - lon[0] > pi) lon[i] -= 2 * pi;
    while (lon[i] - lon[0] < -pi) lon[i] += 2 * pi;
  }
  double lonmin = *std::min_element(lon, lon + 4), lonmax = *std::max_element(lon, lon + 4);
  double latmin = *std::min_element(lat, lat + 4), latmax = *std::max_element(lat, lat + 4);
  // The pole on the side of the first corner: in view, or parallels bulging towards it between the corners.
  const bool north = corner[0].y > 0;
  const T3dvector pole(0, north ? 1 : -1, 0);
  const double half = anglebetween(corner[0], corner[3]) / 2;
  double nearest = pi;
  for (int i = 0; i < 4; ++i) nearest = std::min(nearest, anglebetween(pole, corner[i]));
  const double d = nearest - half;
  bool poleinview = d <= half;
  if (!poleinview) {
    const double bulge = d - std::sqrt(d * d - half * half);
    if (north) {
      latmax += bulge;
      poleinview = latmax >= pi / 2;
    } else {
      latmin -= bulge;
      poleinview = latmin <= -pi / 2;
    }
  }
  if (poleinview) {
    (north ? latmax : latmin) = north ? pi / 2 : -pi / 2;
    lonmin = 0;
    lonmax = 2 * pi;
  }
  // Integer ranges.
  const auto units = [](double r) { return static_cast<long long>(std::floor(r * unitsperradian)); };
  long long lo = a * floordiv(units(lonmin), a) - a;
  long long hi = a * floordiv(units(lonmax), a) + a;
  if (hi - lo >= fullturn) hi = lo + fullturn - 1;
  long long blo = b * floordiv(units(latmin) - 1, b) - b;
  long long bhi = b * floordiv(units(latmax), b) + b;
  blo = std::clamp<long long>(blo, -quarterturn, quarterturn);
  bhi = std::clamp<long long>(bhi, -quarterturn, quarterturn);
  const long long centrelon = roundmultiple(static_cast<long long>(lon[4] * unitsperradian), a);
  long long centrelat = roundmultiple(static_cast<long long>(lat[4] * unitsperradian), b);
  centrelat = std::clamp<long long>(centrelat, 2LL * b - quarterturn, quarterturn - 2LL * b);
  // Which reference lines cross the range.
  bool meridian = o.line3;
  if ((lo < 0) == (hi < 0) && lo / halfturn == hi / halfturn) meridian = false;
  const bool equator = o.line2 && ((blo <= 0 && bhi >= 0) || blo == bhi);
  if (!o.grid && !meridian && !equator) return;

  const double offset = 1.5 * linethickness / pixelsperradian();
  long long budget = finesegmentlimit;
  // Meridians.
  if (o.grid) {
    for (long long L = lo; L <= hi && budget > 0; L += a, --budget) {
      if (meridian && L % halfturn == 0) {
        for (const double dd : {offset, -offset})
          gridsegment(projecteastoffset(L, blo, dd), projecteastoffset(L, bhi, dd));
      } else {
        gridsegment(projectunits(L, blo), projectunits(L, bhi));
      }
    }
  } else if (meridian) {
    for (const long long L : {0LL, static_cast<long long>(halfturn)})
      gridsegment(projectunits(L, blo), projectunits(L, bhi));
  }
  // Parallels, with the labels.
  const long long s = finesubstep(a);
  const double latitudeoffset = offset;  // radians of latitude for the thick equator
  for (long long M = blo; M <= bhi && budget > 0; M += b) {
    for (long long Q = lo; Q < hi && budget > 0; Q += s, --budget) {
      const Tgridpoint p0 = projectunits(Q, M), p1 = projectunits(Q + s, M);
      bool drawn = false;
      if (M == 0 && equator) {
        if (!o.grid) {
          drawn = gridsegment(p0, p1);
        } else {
          for (const double dd : {latitudeoffset, -latitudeoffset}) {
            const long long m = static_cast<long long>(std::llround(dd * unitsperradian));
            gridsegment(projectunits(Q, M + m), projectunits(Q + s, M + m));
          }
          drawn = (p0.code | p1.code) == clipinside && p0.front() && p1.front();
        }
      } else if (o.grid) {
        drawn = gridsegment(p0, p1);
      } else {
        drawn = (p0.code | p1.code) == clipinside && p0.front() && p1.front();
      }
      if (!o.labels || !drawn) continue;
      const int cls = directionclass(p1.x - p0.x, p1.y - p0.y);
      double dx = p1.x - p0.x, dy = p1.y - p0.y;
      tickvector(dx, dy);
      const bool atcentre = ((Q - centrelon) % fullturn) == 0;
      const bool onmeridian = meridian && Q % halfturn == 0;
      if ((o.grid && atcentre) || onmeridian) {
        std::string text = finelatitudelabel(static_cast<int>(o.poledistance ? quarterturn - M : M), b);
        if (o.grid && atcentre) {
          gridtext(p0.x, p0.y, text.c_str(), latitudeanchor(cls));
        } else if (!o.grid && onmeridian && !(M == quarterturn && Q == 0)) {
          if (dy > 0) dx = -dx, dy = -dy;
          if (Q % fullturn == 0) text += "c";
          gridline(p0.x + dx, p0.y + dy, p0.x - dx, p0.y - dy, 1);
          gridtext(p0.x + dx, p0.y + dy, text.c_str(), tickanchor(dx) | textbottom);
        }
      }
      if (Q % a == 0 && ((o.grid && ((M - centrelat) % fullturn) == 0) || (!o.grid && equator && M == 0))) {
        const std::string text = finelongitudelabel(Q, a, o.hours, o.signedlongitudes);
        if (o.grid) {
          gridtext(p0.x, p0.y, text.c_str(), longitudeanchor(cls));
        } else {
          double ex = dx, ey = dy;
          if (o.hours) ex = -ex, ey = -ey;
          gridline(p0.x + ey, p0.y - ex, p0.x - ey, p0.y + ex, 1);
          gridtext(p0.x + ey, p0.y - ex, text.c_str(), tickanchor(ey) | (o.hours ? 0 : textbottom));
        }
      }
    }
  }
}

// ---- One grid ------------------------------------------------------------------------------------------------------

T3x3matrix trueeclipticframe() {
  const double e = meanobliquity + nutation.obliquity;
  const double c = std::cos(e), s = std::sin(e);
  // Ecliptic coordinates to those of the true equator (rows dotted with the vector), then into the scene.
  const T3x3matrix a(1, 0, 0, 0, c, s, 0, -s, c);
  T3x3matrix m;
  for (int j = 0; j < 3; ++j)
    for (int l = 0; l < 3; ++l) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += equatormatrix.m[3 * j + k] * a.m[3 * k + l];
      m.m[3 * j + l] = sum;
    }
  return m;
}

namespace {

// The matrix whose columns are the camera rows X, Y, Z, after the permutation of a screen grid: row i of the
// result holds component i of the three axes that the grid's x, y and z become.
T3x3matrix screenframe(int xaxis, int yaxis, int zaxis) {
  const T3x3matrix& v = skycamera.view;
  T3x3matrix m;
  for (int i = 0; i < 3; ++i) {
    m.m[3 * i + 0] = v.m[3 * xaxis + i];
    m.m[3 * i + 1] = v.m[3 * yaxis + i];
    m.m[3 * i + 2] = v.m[3 * zaxis + i];
  }
  return m;
}

}  // namespace

// Frame A: (x, y, z) -> z X + x Y + y Z. Frame B: (x, y, z) -> z X + y Y + x Z.
T3x3matrix polarscreenframe() { return screenframe(1, 2, 0); }
T3x3matrix rectangularscreenframe() { return screenframe(2, 1, 0); }

void drawframegrid(const T3x3matrix& frame, int colourentry, const char* north, const char* south,
                   const Tgridoptions& o) {
  // The view centre in the frame.
  T3dvector c = frame * T3dvector(viewdirection);
  const double n = length(c);
  double clon = std::fabs(c.x) <= 0.001 && std::fabs(c.z) <= 0.001 ? 0.0 : std::atan2(c.z, c.x);
  if (clon < 0) clon += 2 * pi;
  const double clat = n > 0 ? std::asin(std::clamp(c.y / n, -1.0, 1.0)) : 0.0;
  gridstate.centrelongitude = clon;
  gridstate.centrelatitude = clat;
  // Steps.
  const double h = chartview.hx;
  const int b = latitudestepunits(latitudetarget(h));
  const int a = longitudestepunits(longitudetarget(h, clat, b), o.hours);
  // The seed node.
  const double astep = a >= unitsperdegree ? static_cast<double>(a / unitsperdegree) : 0.5;
  const double bstep = b >= unitsperdegree ? static_cast<double>(b / unitsperdegree) : 0.5;
  int seedlon = static_cast<int>(roundtostep(clon / degree, astep)) % 360;
  if (seedlon < 0) seedlon += 360;
  gridstate.seedlongitude = seedlon;
  gridstate.seedlatitude = std::clamp(static_cast<int>(roundtostep(clat / degree, bstep)), -90, 90);
  // Colour.
  gridcolour = (printmode ? printcolours : screencolours)[static_cast<std::size_t>(colourentry)].rgb();
  gridpattern = gridlinepattern(colourentry);
  if (ChartCanvas* canvas = printcanvas()) {
    canvas->setpen(Tcanvaspen{gridcolour, 1, gridpattern});
    canvas->settextcolour(gridcolour);
  }
  gridmatrix = frame;
  findnamedbodies();
  if (o.grid || o.line2 || o.line3) {
    lineobstacles = !o.grid;
    if (a > 0.99 * unitsperdegree && b > 0.99 * unitsperdegree)
      drawtablegrid(a / unitsperdegree, b / unitsperdegree, o);
    else
      drawfinegrid(a, b, o);
    lineobstacles = false;
  }
  if (north && south) drawgridpoles(north, south);
}

// ---- The layer -----------------------------------------------------------------------------------------------------

int gridlinepattern(int colourentry) {
  switch (colourentry) {
    case colour_eclipticgrid: return canvaslinedashed;
    case colour_altazgrid: return canvaslinedashdotted;
    case colour_galacticgrid: return canvaslinedotted;
    default: return canvaslinesolid;
  }
}

void forgetgridtexts() { gridtextboxes.clear(); }

bool meetsgridtext(float left, float top, float w, float h) {
  constexpr auto gap = static_cast<float>(labelgap);
  for (const Ttextbox& b : gridtextboxes)
    if (left < b.x1 + gap && b.x0 - gap < left + w && top < b.y1 && b.y0 < top + h) return true;
  return false;
}

bool gridsunderground = false;

void drawgrids() {
  gridtextboxes.clear();
  if (gridsunderground) buildhorizonsegments();
  const bool labels = show_grid_labels != 0;
  if (equatorial_lines) {
    Tgridoptions o;
    o.grid = equatorial_lines & 1;
    o.line2 = equatorial_lines & 2;
    o.hours = true;
    o.labels = labels;
    drawframegrid(equatormatrix, colour_equatorialgrid, uistring(ui::northcelestialpole), uistring(ui::southcelestialpole), o);
  }
  if (show_ecliptic_grid || show_ecliptic) {
    Tgridoptions o;
    o.grid = show_ecliptic_grid;
    o.line2 = show_ecliptic;
    o.labels = labels;
    drawframegrid(trueeclipticframe(), colour_eclipticgrid, uistring(ui::northeclipticpole), uistring(ui::southeclipticpole), o);
  }
  if (show_galactic_grid || show_galactic_equator) {
    Tgridoptions o;
    o.grid = show_galactic_grid;
    o.line2 = show_galactic_equator;
    o.labels = labels;
    drawframegrid(galacticmatrix, colour_galacticgrid, uistring(ui::northgalacticpole), uistring(ui::southgalacticpole), o);
  }
  if (!observer_absolute) {
    Tgridoptions o;
    o.refracted = refraction_on != 0;
    o.labels = labels;
    if (show_altaz_grid & altazgrid_shown) {
      o.grid = true;
      o.line3 = show_meridian;
      drawframegrid(horizonmatrix, colour_altazgrid, nullptr, nullptr, o);
    } else if (show_meridian) {
      o.line3 = true;
      drawframegrid(horizonmatrix, colour_altazgrid, nullptr, nullptr, o);
    }
  }
  if (screen_overlays & overlay_polargrid) {
    Tgridoptions o;
    o.grid = true;
    o.signedlongitudes = true;
    o.poledistance = true;
    o.labels = labels;
    drawframegrid(polarscreenframe(), colour_centrecross, nullptr, nullptr, o);
  }
  if (screen_overlays & overlay_rectangulargrid) {
    Tgridoptions o;
    o.grid = true;
    o.signedlongitudes = true;
    o.labels = labels;
    drawframegrid(rectangularscreenframe(), colour_centrecross, nullptr, nullptr, o);
  }
}

void drawgridsstage(int) { drawgrids(); }
