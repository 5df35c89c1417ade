#include "chart/layers/deepsky.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "chart/layers/backgroundimages.h"
#include "chart/layers/outlines.h"
#include "chart/layers/skylight.h"
#include "chart/layers/stars.h"
#include "chart/layers/texturedpoly.h"
#include "chart/view/camera.h"
#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/base/bytes.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/solarsystem/observer.h"
#include "raster/additive.h"
#include "raster/fonts.h"
#include "raster/framebuffer.h"
#include "raster/labels.h"
#include "sky/corrections.h"
#include "sky/designations.h"
#include "sky/records.h"
#include "sky/sectors.h"
#include "sky/visibility.h"

Tdeepskylayerstate deepskylayerstate;

Tdeepskyfilter framedeepskyfilter() {
  Tdeepskyswitches s;
  s.limit_mag = deepsky_limit_mag;
  // While the sky's light takes something off the limits (skylightstage) only the magnitude limit shows
  // objects: a large or faint object without magnitude drowns in a bright sky as the stars do.
  const bool brightsky = skylightstate.starlimitreduction > 0;
  s.by_size = brightsky ? 0 : deepsky_by_size;
  s.all_dark_nebulae = brightsky ? 0 : show_all_dark_nebulae;
  s.unknown_mag = brightsky ? 0 : show_unknown_mag_objects;
  s.only_types = only_selected_types;
  s.type_selected = deepsky_type_selected;
  s.only_catalogues = only_selected_catalogs;
  s.catalogue_selected = deepsky_catalog_selected;
  s.hide_big_clusters = hide_big_clusters;
  s.field = chartview.field;
  return makedeepskyfilter(s);
}

// ---- Types -----------------------------------------------------------------------------------------------------------

namespace {

enum : int { item_openclusters = 9, item_globulars = 10, item_nebulae = 11, item_darknebulae = 12, item_galaxies = 13,
             item_other = 14, item_names = 15 };

// The faint generic picture drawn under a type's symbol.
enum class Tpicture { none, galaxy, nebula, planetary };

Ttextured_polygon& pictureof(Tpicture picture) {
  switch (picture) {
    case Tpicture::galaxy: return galaxypolygon();
    case Tpicture::nebula: return nebulapolygon();
    case Tpicture::none:
    case Tpicture::planetary: break;
  }
  return planetarypolygon();
}

struct Ttypestyle {
  Tdeepskysymbol symbol;
  int colour;
  Tpicture picture;
};

Ttypestyle styleoftype(int type) {
  using S = Tdeepskysymbol;
  using P = Tpicture;
  switch (type) {
    case 5: return {S::ellipse, item_galaxies, P::galaxy};
    case 6: case 8: case 12: case 19: return {S::circlecross, item_globulars, P::galaxy};
    case 13: case 15: case 20: return {S::circle, item_openclusters, P::none};
    case 2: case 9: case 10: case 17: return {S::squarecircle, item_openclusters, P::none};
    case 1: case 7: case 11: case 18: return {S::square, item_nebulae, P::nebula};
    case 21: return {S::square, item_other, P::nebula};
    case 3: return {S::dashedcircle, item_darknebulae, P::none};
    case 16: return {S::ticks, item_other, P::planetary};
    case 22: return {S::diagonal, item_other, P::none};
    case 4: return {S::circle, item_other, P::none};
    default: return {S::diamond, item_other, P::none};
  }
}

}  // namespace

Tdeepskysymbol deepskysymboloftype(int type) { return styleoftype(type).symbol; }
int deepskycolouroftype(int type) { return styleoftype(type).colour; }
int deepskyminradius(int thickness) { return thickness >= 2 ? 5 + 5 * (thickness - 1) / 2 : 5; }

// ---- One object ---------------------------------------------------------------------------------------------------

namespace {

// What one frame's walk keeps at hand.
struct Tframe {
  Tdeepskyfilter filter;
  bool pictures = false;   // the picture pass
  bool symbols = false;
  ChartCanvas* canvas = nullptr;  // print
  int m0 = 5;
  std::uint32_t labelflags = 0;
  int alpha = 0;           // opacity of the pictures (picture pass)
};

// Lines and figures of the symbols, on the screen or the print canvas; every vertex moved by half a pixel. A pen
// for `obstacles` draws nothing: it queues its lines as obstacles of the names (queuelineobstacle), which the
// name of label position `owner` (-1: none) does not keep off.
struct Tpen {
  const Tframe& f;
  std::uint32_t rgb;
  bool obstacles = false;
  int owner = -1;
  float fix(double v) const { return f.canvas ? static_cast<float>(std::round(v + 0.5)) : static_cast<float>(v + 0.5); }
  // Half the width of the lines: every pixel a line may touch.
  static float halfwidth() { return 0.5f * static_cast<float>(linetype != 0 ? std::max(1, static_cast<int>(linethickness)) : 1) + 0.5f; }
  void line(double x0, double y0, double x1, double y1, int zero = 0) const {
    if (obstacles) return queuelineobstacle(fix(x0), fix(y0), fix(x1), fix(y1), halfwidth(), owner);
    if (f.canvas) return f.canvas->line(fix(x0), fix(y0), fix(x1), fix(y1));
    drawlinef(fix(x0), fix(y0), fix(x1), fix(y1), rgb, zero, linetype, static_cast<unsigned>(linethickness));
  }
  void polyline(const std::vector<Tcanvaspoint>& points, bool closed) const {
    if (obstacles) {
      for (std::size_t i = 1; i < points.size(); ++i)
        queuelineobstacle(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, halfwidth(), owner);
      if (closed && points.size() > 2)
        queuelineobstacle(points.back().x, points.back().y, points[0].x, points[0].y, halfwidth(), owner);
      return;
    }
    if (f.canvas) return f.canvas->polygon(points.data(), static_cast<int>(points.size()), false);
    // The symbols' figures have a few corners: one polyline through them (and back to the first when closed).
    constexpr std::size_t most = 8;
    float xy[2 * (most + 1)];
    if (points.size() > most) {
      for (std::size_t i = 1; i < points.size(); ++i)
        drawlinef(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, rgb, 0, linetype, static_cast<unsigned>(linethickness));
      if (closed && points.size() > 2)
        drawlinef(points.back().x, points.back().y, points[0].x, points[0].y, rgb, 0, linetype, static_cast<unsigned>(linethickness));
      return;
    }
    std::size_t n = 0;
    for (const Tcanvaspoint& p : points) xy[2 * n] = p.x, xy[2 * n + 1] = p.y, ++n;
    if (closed && points.size() > 2) xy[2 * n] = points[0].x, xy[2 * n + 1] = points[0].y, ++n;
    drawpolylinef(xy, static_cast<int>(n), rgb, 0, linetype, static_cast<unsigned>(linethickness));
  }
  void circle(double X, double Y, int r, bool dashed) const {
    if (obstacles) dashed = false;  // the gaps of a dashed circle belong to the symbol
    if (f.canvas && !dashed && !obstacles) return f.canvas->ellipse(fix(X), fix(Y), static_cast<float>(r), static_cast<float>(r), false);
    const int n = std::max(1, f.canvas && !obstacles ? 9 * r / 5 : 4 * r);
    const int k = std::max(2, 360 / n);
    const bool table = degreesincos.cos[0] == 1.0;  // the store's table of whole degrees, once loaded
    const auto point = [&](int t, double& x, double& y) {
      const double a = t * 0.017453292519943295;
      const double c = table ? degreesincos.cos[t] : std::cos(a), sn = table ? degreesincos.sin[t] : std::sin(a);
      x = X + r * c, y = Y - r * sn;
    };
    if (!f.canvas || obstacles) {
      // On the screen each run of lines drawn one after the other (the whole circle, or the dashes' pairs) is
      // one polyline: at most 181 points (k >= 2).
      float xy[2 * 182];
      int count = 0;
      const auto add = [&](double x, double y) {
        xy[2 * count] = fix(x), xy[2 * count + 1] = fix(y);
        ++count;
      };
      const auto flush = [&] {
        if (obstacles)
          for (int i = 1; i < count; ++i)
            queuelineobstacle(xy[2 * i - 2], xy[2 * i - 1], xy[2 * i], xy[2 * i + 1], halfwidth(), owner);
        else if (count >= 2)
          drawpolylinef(xy, count, rgb, 0, linetype, static_cast<unsigned>(linethickness));
        count = 0;
      };
      double px = X + r, py = Y;
      int i = 0;
      for (int t = k; t < 360; t += k, ++i) {
        double x, y;
        point(t, x, y);
        if (!dashed || (i & 2)) {
          if (count == 0) add(px, py);
          add(x, y);
        } else {
          flush();
        }
        px = x, py = y;
      }
      if (count == 0) add(px, py);
      add(X + r, Y);
      flush();
      return;
    }
    double px = X + r, py = Y;
    int i = 0;
    for (int t = k; t < 360; t += k, ++i) {
      double x, y;
      point(t, x, y);
      if (!dashed || (i & 2)) line(px, py, x, y);
      px = x, py = y;
    }
    line(px, py, X + r, Y);
  }
  void square(double X, double Y, int r) const {
    std::vector<Tcanvaspoint> p{{fix(X - r), fix(Y - r)}, {fix(X + r), fix(Y - r)}, {fix(X + r), fix(Y + r)}, {fix(X - r), fix(Y + r)}};
    polyline(p, true);
  }
};

// The figure of a symbol other than the galaxy's ellipse, radius r, ticks m long.
void drawshape(const Tpen& pen, Tdeepskysymbol symbol, double X, double Y, int r, int m) {
  switch (symbol) {
    case Tdeepskysymbol::square: pen.square(X, Y, r); break;
    case Tdeepskysymbol::squarecircle: pen.square(X, Y, r); pen.circle(X, Y, r, false); break;
    case Tdeepskysymbol::circle: pen.circle(X, Y, r, false); break;
    case Tdeepskysymbol::dashedcircle: pen.circle(X, Y, r, true); break;
    case Tdeepskysymbol::circlecross:
      pen.circle(X, Y, r, false);
      pen.line(X - r + 1, Y, X + r - 1, Y, 1);
      if (pen.f.canvas) {
        pen.line(X, Y - r + 1, X, Y + r - 1, 1);
      } else {
        pen.line(X, Y - r + 1, X, Y - 1, 1);
        pen.line(X, Y + 1, X, Y + r - 1, 1);
      }
      break;
    case Tdeepskysymbol::ticks:
      pen.circle(X, Y, r, false);
      pen.line(X, Y - r - m, X, Y - r);
      pen.line(X, Y + r + m, X, Y + r);
      pen.line(X - r - m, Y, X - r, Y);
      pen.line(X + r + m, Y, X + r, Y);
      break;
    case Tdeepskysymbol::diagonal:
      pen.circle(X, Y, r, false);
      pen.line(X - r, Y - r, X + r, Y + r, 1);
      break;
    default: {
      std::vector<Tcanvaspoint> p{{pen.fix(X - r), pen.fix(Y)}, {pen.fix(X), pen.fix(Y - r)}, {pen.fix(X + r), pen.fix(Y)}, {pen.fix(X), pen.fix(Y + r)}};
      pen.polyline(p, true);
      break;
    }
  }
}

// Whether every line of a symbol that reaches `reach` pixels from (X, Y) lies beyond one edge of the clip
// rectangle, where the line clipping would drop each of them (thin lines only: a thick pen draws beside its
// segment).
bool beyondclip(double X, double Y, double reach) {
  if (linetype != 0 && static_cast<unsigned>(linethickness) >= 2) return false;
  const double e = reach + 2.0;
  return X + e < rasterclip.xmin || X - e > rasterclip.xmax || Y + e < rasterclip.ymin || Y - e > rasterclip.ymax;
}

// A symbol's figure as obstacles of the names, drawn at (X, Y) and reaching `reachx` and `reachy` pixels from there
// across and down: a small one whole, as the square round the anchor of a name keeps the other names off it (an object
// with a name of its own has that square already), a large one by its lines, whose inside the names may use.
// `owner` is the label position of the object's own name (-1: it has none), which stands beside its figure.
template <class F>
void queuesymbolobstacles(const Tframe& f, double X, double Y, double reachx, double reachy, int owner, F figure) {
  constexpr double small = 25;  // as the anchors of kinds 1 and 3
  if (reachx < small && reachy < small) {
    if (owner < 0)
      queueboxobstacle(static_cast<float>(X - reachx), static_cast<float>(Y - reachy), static_cast<float>(2 * reachx + 1),
                       static_cast<float>(2 * reachy + 1));
    return;
  }
  figure(Tpen{f, 0, true, owner});
}

void queuedeepskylabel(const Tframe& f, int kind, double x, double y, float rx, float ry, const std::string& text) {
  const std::uint32_t colour = chartcolours[item_names].rgb();
  if (!f.canvas) {
    queuelabelfont(kind, static_cast<float>(x), static_cast<float>(y), rx, ry, 1, chartfonts.label, text.c_str(),
                   colour | f.labelflags, 1, 10, 50, labelrank_deepsky);
    return;
  }
  f.canvas->settextcolour(colour);
  queuelabel(kind, static_cast<float>(x), static_cast<float>(y), rx, ry, &printobjects.printlabelfont, f.canvas, text.c_str(),
             labelrank_deepsky);
}

// The fading of an object's picture (0.1..1), or 0 when it has none to draw: the tests of the picture pass
// that do not need the object's size on the screen.
double picturefade(const Tframe& f, const std::uint8_t* record, const std::uint8_t* size, int type, int magnitude) {
  if (!size) return 0;
  if ((recordmask(record) >> deepsky_vistaneflag) & 1u) return 0;
  const Ttypestyle style = styleoftype(type);
  if (style.picture == Tpicture::none || f.alpha <= 0) return 0;
  const T3fvector A = loadf3le(size), B = loadf3le(size + 12), P = recordposition(record);
  const double area = length(A) * length(B) / norm2(P);
  if (!(area > 0) || !std::isfinite(area)) return 0;
  const double fade = std::min(1.0, std::sqrt(0.002 * std::pow(10.0, -0.004 * magnitude) / area));
  return fade > 0.1 ? fade : 0;
}

// Draws the picture of an object whose picturefade is `fade` (> 0) when its axes on the screen (squared: D1,
// D2) are large enough.
void drawpicture(const Tframe& f, const std::uint8_t* record, const std::uint8_t* size, int type, int row, int offset,
                 double fade, double D1, double D2) {
  if (D1 < 0.2 || D2 < 0.2) return;
  const Ttypestyle style = styleoftype(type);
  const T3fvector A = loadf3le(size), B = loadf3le(size + 12), P = recordposition(record);
  Ttextured_polygon& picture = pictureof(style.picture);
  if (!picture.loaded()) return;
  const T3fvector corners[4] = {P - A, P - B, P + A, P + B};
  picture.SetCorners(corners);
  picture.polygon.alpha = static_cast<int>(f.alpha * fade);
  picture.polygon.colourmode = vistanecolourmode();
  picture.Draw(j2000matrix, nullptr);
  ++deepskylayerstate.objectsdrawn;
  if (deepskylayerstate.drawnobjects)
    deepskylayerstate.drawnobjects->push_back({row, offset, 0, 0, Tdeepskysymbol::none, "", picture.polygon.alpha});
}

// Draws one object of a row; may set one of the two stop flags (the record lies in [record, end)).
void drawdeepskyobject(const Tframe& f, const std::uint8_t* record, const std::uint8_t* end, int row, int offset,
                       bool& stopmag, bool& stopsize) {
  const int magnitude = deepskyrecordmagnitude(record);
  if (magnitude > f.filter.limit_mag && !stopmag) {
    stopmag = true;
    return;
  }
  const int type = deepskyrecordtype(record);
  T3dvector p = T3dvector(recordposition(record)) - skycamera.position;
  p += aberrationvector * length(p);
  const double d = length(p);
  if (!(d > 0) || !std::isfinite(d)) return;  // the observer stands at the object
  const T3dvector v = p * skycamera.view;
  const std::uint8_t* size = deepskyfield(record, deepsky_size, end);
  const double s = size ? deepskyhalfsize(loadf3le(size), d) : 0.0;
  const Tdeepskyverdict verdict = deepskyverdict(f.filter, {type, magnitude, recordmask(record), s}, f.pictures);
  if (verdict.smaller && stopmag && !stopsize) {
    stopsize = true;
    return;
  }
  if (!verdict.shown) return;
  if (!deepskyinviewcone(v.z / d, s, cornercos)) return;
  int code = 0;
  clipcode(v, code);
  if (!infront(code)) return;

  // The picture pass projects the object's axes only for an object that has a picture to draw.
  const double fade = f.pictures ? picturefade(f, record, size, type, magnitude) : 0;
  if (f.pictures && !(fade > 0)) return;

  const int m = f.canvas ? 12 : f.m0;
  const double q = 4.0 * f.m0 * f.m0;
  const Tpixeld c = projectd(v);
  Tpixeld P1 = c, P2 = c, P3 = c, P4 = c;
  if (size) {
    const T3dvector a = T3dvector(loadf3le(size)) * skycamera.view, b = T3dvector(loadf3le(size + 12)) * skycamera.view;
    P1 = projectd(v - a), P2 = projectd(v - b), P3 = projectd(v + a), P4 = projectd(v + b);
  }
  const double D1 = (P3.x - P1.x) * (P3.x - P1.x) + (P3.y - P1.y) * (P3.y - P1.y);
  const double D2 = (P4.x - P2.x) * (P4.x - P2.x) + (P4.y - P2.y) * (P4.y - P2.y);
  if (f.pictures) return drawpicture(f, record, size, type, row, offset, fade, D1, D2);
  if (!f.symbols) return;

  const Ttypestyle style = styleoftype(type);
  std::string label;
  if (deepsky_labels) label = deepskydesignation(record, end, designation_label, "", row, offset, deepsky_labels);
  const std::uint32_t rgb = chartcolours[style.colour].rgb();
  const double X = c.x, Y = c.y;
  auto told = [&](Tdeepskysymbol symbol) {
    ++deepskylayerstate.objectsdrawn;
    if (deepskylayerstate.drawnobjects) deepskylayerstate.drawnobjects->push_back({row, offset, X, Y, symbol, label, -1});
  };

  // Outline.
  if (const std::uint8_t* o = deepskyfield(record, deepsky_outline, end); o && size && (D1 >= q || D2 >= q)) {
    const std::int32_t n = loadi32le(o);
    ensureoutlines();
    if (n >= 0 && n < outlinecount()) {
      std::int32_t word = static_cast<std::int32_t>(rgb);
      if (type == deepskytype_darknebula) word |= outlinedashed;
      drawoutline(n, word);
      if (!label.empty() && outlinestate.labely > -100)
        queuedeepskylabel(f, 5, outlinestate.labelx, outlinestate.labely, 2, 2, label);
      if (!painterstate.outline_editor_mode) return told(Tdeepskysymbol::none);
    }
  }

  if (f.canvas) f.canvas->setpen(Tcanvaspen{rgb, 2});
  const Tpen pen{f, rgb};
  if (style.symbol == Tdeepskysymbol::ellipse) {
    const bool big = size && (D1 >= q || D2 >= q);
    if (!big) {
      if (f.canvas) f.canvas->ellipse(pen.fix(X), pen.fix(Y), static_cast<float>(m), static_cast<float>(3 * m / 5), false);
      else if (!beyondclip(X, Y, m)) drawellipsepoly(static_cast<float>(X + 0.5), static_cast<float>(Y + 0.5), static_cast<float>(m), static_cast<float>(3 * m / 5), rgb, linetype, static_cast<unsigned>(linethickness));
      if (!label.empty()) queuedeepskylabel(f, 1, X, Y, static_cast<float>(m), static_cast<float>(3 * m / 5), label);
      else queueboxobstacle(static_cast<float>(X - m), static_cast<float>(Y - 3 * m / 5), static_cast<float>(2 * m + 1),
                            static_cast<float>(2 * (3 * m / 5) + 1));
      return told(Tdeepskysymbol::ellipse);
    }
    Tpixeld a{P1.x - X, P1.y - Y}, b{P2.x - X, P2.y - Y};
    const int k = std::max(2, 360 / static_cast<int>(std::trunc(std::sqrt(D1 + D2) + 4)));
    std::vector<Tcanvaspoint> points;
    for (int t = 0; t < 360 && points.size() < 360; t += k) {
      const double w = t * 0.017453292519943295;
      points.push_back({pen.fix(X + a.x * std::cos(w) + b.x * std::sin(w)), pen.fix(Y + a.y * std::cos(w) + b.y * std::sin(w))});
    }
    const double reachx = std::fabs(a.x) + std::fabs(b.x), reachy = std::fabs(a.y) + std::fabs(b.y);
    if (f.canvas || !beyondclip(X, Y, std::max(reachx, reachy)))
      pen.polyline(points, true);
    const int self = labelqueue.count;  // the position of the name queued next
    if (!label.empty()) {
      if (f.canvas && D1 < 160.0 * f.m0 * f.m0 && D2 < 160.0 * f.m0 * f.m0) {
        const float r = static_cast<float>(std::trunc(std::sqrt(std::max(D1, D2)) / 2));
        queuedeepskylabel(f, 1, X, Y, r, r, label);
      } else {
        if (a.y < 0) a = {-a.x, -a.y};
        if (b.y < 0) b = {-b.x, -b.y};
        const double w = a.y == 0 && b.y == 0 ? 0.0 : std::atan2(b.y, a.y);
        queuedeepskylabel(f, 5, X + a.x * std::cos(w) + b.x * std::sin(w), Y + a.y * std::cos(w) + b.y * std::sin(w), 2, 2, label);
      }
    }
    queuesymbolobstacles(f, X, Y, reachx, reachy, labelqueue.count > self ? self : -1,
                         [&](const Tpen& obstacles) { obstacles.polyline(points, true); });
    return told(Tdeepskysymbol::ellipse);
  }

  int r = m;
  if (size) r = std::max(m, static_cast<int>(std::sqrt(std::trunc((D1 + D2) / 8))));
  if (f.canvas || !beyondclip(X, Y, r + m)) drawshape(pen, style.symbol, X, Y, r, m);
  const int self = labelqueue.count;
  if (!label.empty()) queuedeepskylabel(f, f.canvas ? 1 : 3, X, Y, static_cast<float>(r), static_cast<float>(r), label);
  const int reach = style.symbol == Tdeepskysymbol::ticks ? r + m : r;
  queuesymbolobstacles(f, X, Y, reach, reach, labelqueue.count > self ? self : -1,
                       [&](const Tpen& obstacles) { drawshape(obstacles, style.symbol, X, Y, r, m); });
  told(style.symbol);
}

// The frame's constants of the walk.
Tframe makeframe() {
  Tframe f;
  f.filter = deepskylayerstate.filter;
  f.pictures = show_deepsky_images && deepsky_image_pass;
  f.symbols = show_deepsky_symbols != 0;
  f.canvas = printmode ? painterstate.printcanvas : nullptr;
  f.m0 = deepskyminradius(linethickness);
  f.labelflags = linetype ? textcoverage : textcoverage | textadditive;
  f.alpha = f.pictures ? backgroundimagealpha() : 0;
  return f;
}

int deepskylevel(const Tdeepskyfilter& filter) {
  if (filter.by_size || filter.all_dark_nebulae || filter.unknown_mag) return sectorlevelcount - 1;
  return std::clamp(filter.limit_mag / 100, 0, sectorlevelcount - 1);
}

// Per sector, the records the second pass may draw (those without magnitude and the dark nebulae), found by
// one walk of the sector's block and kept while the block stays the same: the second pass then reads these
// instead of walking every record beyond the magnitude-ordered part again in every frame.
struct Tsecondpass {
  const std::uint8_t* data = nullptr;  // the block the list was made from, and the files it was read from
  std::size_t size = 0;
  std::uint64_t filekey = 0;
  bool made = false;
  std::vector<std::int32_t> records;  // offset and end offset of each, in block order
};
std::vector<Tsecondpass> secondpass;

const std::vector<std::int32_t>& secondpassrecords(int row) {
  if (secondpass.size() != static_cast<std::size_t>(sectorcount)) secondpass.assign(static_cast<std::size_t>(sectorcount), {});
  Tsecondpass& e = secondpass[static_cast<std::size_t>(row)];
  const std::span<const std::uint8_t> block = sectordeepsky(row);
  if (e.made && e.data == block.data() && e.size == block.size() && e.filekey == sectorstore.filekey) return e.records;
  e.records.clear();
  e.data = block.data();
  e.size = block.size();
  e.filekey = sectorstore.filekey;
  e.made = true;
  const std::uint8_t* begin = block.data();
  const std::uint8_t* end = begin + block.size();
  for (const std::uint8_t* r = begin; r < end;) {
    const std::ptrdiff_t n = deepskyrecordlength(r, end);
    if (n <= 0) break;  // the walk of the pass ends here too
    if (deepskyrecordmagnitude(r) >= deepskynomagnitude || deepskyrecordtype(r) == deepskytype_darknebula) {
      e.records.push_back(static_cast<std::int32_t>(r - begin));
      e.records.push_back(static_cast<std::int32_t>(r - begin + n));
    }
    r += n;
  }
  return e.records;
}

// Whether `offset` is a corrected record of the sector (the pairs are ascending by their first value).
bool corrected(const std::int32_t* pairs, int offset) {
  if (!pairs) return false;
  for (; pairs[0] != -1 && pairs[0] <= offset; pairs += 2)
    if (pairs[0] == offset) return true;
  return false;
}

}  // namespace

void drawdeepskysymbol(Tdeepskysymbol symbol, double x, double y, int r, std::uint32_t rgb) {
  Tframe f;
  f.m0 = deepskyminradius(linethickness);
  const Tpen pen{f, rgb};
  if (symbol == Tdeepskysymbol::ellipse) {
    drawellipsepoly(static_cast<float>(x + 0.5), static_cast<float>(y + 0.5), static_cast<float>(r),
                    static_cast<float>(3 * r / 5), rgb, linetype, static_cast<unsigned>(linethickness));
    return;
  }
  if (symbol != Tdeepskysymbol::none) drawshape(pen, symbol, x, y, r, f.m0);
}

// ---- Rows ---------------------------------------------------------------------------------------------------------------

void drawdeepskysector(int row) {
  const Tframe f = makeframe();
  if (f.canvas) f.canvas->setfont(printobjects.printlabelfont);
  std::span<const std::uint8_t> block;
  const std::int32_t* corrections = nullptr;
  if (row == -2) {
    block = deepskycorrections.records;
  } else {
    if (row < 0 || row >= sectorcount || sectorstore.headers.size() != static_cast<std::size_t>(sectorcount)) return;
    const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(row)];
    block = sectordeepsky(row);
    const std::int32_t wanted = std::max(0, h.deepskylevelbytes[deepskylevel(f.filter)]);
    if (block.size() > static_cast<std::size_t>(wanted)) block = block.first(static_cast<std::size_t>(wanted));
    corrections = deepskycorrections.sectorpairs(row);
  }
  if (!(f.symbols || deepsky_image_pass) || !show_deepsky || block.empty()) return;
  const std::uint8_t* begin = block.data();
  const std::uint8_t* end = begin + block.size();

  if (row == -2) {
    for (const std::uint8_t* p = begin; p < end;) {
      const std::ptrdiff_t n = deepskyrecordlength(p, end);
      if (n <= 0) break;
      bool stopmag = true, stopsize = true;
      drawdeepskyobject(f, p, end, row, static_cast<int>(p - begin), stopmag, stopsize);
      p += n;
    }
    return;
  }

  // Pass 1: by magnitude down to the limit.
  bool stopmag = false, stopsize = false;
  const std::int32_t* cursor = corrections;
  const std::uint8_t* p = begin;
  while (p < end) {
    const std::ptrdiff_t n = deepskyrecordlength(p, end);
    if (n <= 0) break;
    const int offset = static_cast<int>(p - begin);
    if (cursor) {
      while (cursor[0] != -1 && cursor[0] < offset) cursor += 2;
      if (cursor[0] == offset) {
        cursor += 2;
        p += n;
        continue;
      }
    }
    drawdeepskyobject(f, p, end, row, offset, stopmag, stopsize);
    if (stopmag) break;
    p += n;
  }
  const int pass1end = static_cast<int>(p - begin);

  // Pass 2: the objects without magnitude and the dark nebulae.
  const Tdeepskyfilter& filter = f.filter;
  const bool pass2 = filter.unknown_mag || filter.all_dark_nebulae;
  int pass2start = pass1end;
  if (static_cast<std::size_t>(row) < sectorstore.deepskymagbytes.size() && sectorstore.deepskymagbytes[static_cast<std::size_t>(row)] > 0)
    pass2start = std::max(pass1end, static_cast<int>(sectorstore.deepskymagbytes[static_cast<std::size_t>(row)]));
  auto pass2draws = [&](const std::uint8_t* r) {
    return (filter.unknown_mag && deepskyrecordmagnitude(r) >= deepskynomagnitude) ||
           (filter.all_dark_nebulae && deepskyrecordtype(r) == deepskytype_darknebula);
  };
  if (pass2) {
    // The records of the list that lie wholly inside the block drawn: a record that crosses its end stops the
    // walk of the block, and every later one lies beyond that end.
    const std::vector<std::int32_t>& list = secondpassrecords(row);
    const auto first = std::lower_bound(list.begin(), list.end(), pass2start);
    for (auto it = first + (first - list.begin()) % 2; it != list.end(); it += 2) {
      if (static_cast<std::size_t>(it[1]) > block.size()) break;
      const int offset = it[0];
      const std::uint8_t* r = begin + offset;
      if (pass2draws(r) && !corrected(corrections, offset)) {
        bool a = true, b = true;
        drawdeepskyobject(f, r, end, row, offset, a, b);
      }
    }
  }

  // Pass 3: by decreasing apparent size.
  if (!filter.by_size) return;
  const std::int32_t* order = deepskyorder(row);
  if (!order) return;
  stopmag = true;
  stopsize = false;
  for (; *order != -1; ++order) {
    const int offset = *order;
    if (offset < pass1end || static_cast<std::size_t>(offset) >= block.size()) continue;
    const std::uint8_t* r = begin + offset;
    if (deepskyrecordlength(r, end) <= 0) continue;
    if (pass2 && offset >= pass2start && pass2draws(r)) continue;
    if (corrected(corrections, offset)) continue;
    drawdeepskyobject(f, r, end, row, offset, stopmag, stopsize);
    if (stopsize) break;
  }
}

void preparedeepskysector(int s) {
  if (s < 0 || s >= sectordepthstart[3] || sectorstore.headers.size() != static_cast<std::size_t>(sectorcount)) return;
  const Tsectorheader& h = sectorstore.headers[static_cast<std::size_t>(s)];
  const int level = std::max(1, deepskylevel(deepskylayerstate.filter));
  // Only sectors that can show part of the screen: the data of a sector loaded for an earlier view stays in
  // memory, and walking it would cost as much as drawing it (objects large enough to reach the screen from a
  // sector out of view lie in the shallow depths, whose sectors are large).
  if (!h.visible) return;
  if (h.deepskylevel < level) ensuresector(s, 0, level);
  drawdeepskysector(s);
}

namespace {

// This thread's processor time, nanoseconds (the figure a loaded machine does not inflate).
std::int64_t threadcpuns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

void drawdeepsky() {
  const std::int64_t t0 = readtimestamp(), c0 = threadcpuns();
  deepskylayerstate.filter = framedeepskyfilter();
  deepskylayerstate.objectsdrawn = 0;
  if (sectorstore.headers.size() == static_cast<std::size_t>(sectorcount)) {
    const int deepest = std::clamp(deepestsectordepth, 0, 2);
    for (int s = 0; s < sectordepthstart[deepest + 1]; ++s) preparedeepskysector(s);
    drawdeepskysector(-2);
  }
  deepskylayerstate.ns += readtimestamp() - t0;
  deepskylayerstate.cpuns += threadcpuns() - c0;
  deepskylayerstate.objectscounted += deepskylayerstate.objectsdrawn;
}

void resetdeepskylayer() {
  deepskylayerstate.reset();
  secondpass.clear();
  resetoutlines();
  resetbackgroundimages();
}
