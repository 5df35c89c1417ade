// The solar-system bodies layer.
//
// Sections: helpers; outline curves; point images and symbols; disc overlays; surface names; the layer.
#include "chart/layers/planets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "chart/layers/orbits.h"
#include "chart/layers/solarsystem.h"
#include "chart/layers/skylight.h"
#include "chart/layers/solidbodies.h"
#include "chart/layers/stardiscs.h"
#include "chart/layers/stars.h"
#include "chart/layers/surface.h"
#include "chart/view/canvas.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/base/projection.h"
#include "core/base/uistrings.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/magnitudes.h"
#include "core/solarsystem/observer.h"
#include "raster/additive.h"
#include "raster/fonts.h"
#include "raster/framebuffer.h"
#include "raster/labels.h"
#include "raster/sprites.h"
#include "sky/visibility.h"

namespace {

constexpr double degree = std::numbers::pi / 180.0;
constexpr double discbrightness = 0.01;   // brightness scale of printed discs
constexpr double discfalloff = -0.0075;   // their exponent factor per 1/100 mag

// UI text indexes of the grid labels.

// The text flags of every label of the layer: additive and coverage with anti-aliased lines, coverage alone
// with solid ones.
std::uint32_t textflags(std::uint32_t rgb) {
  return rgb | (linetype == 0 ? textadditive | textcoverage : textcoverage);
}

unsigned penwidth() { return static_cast<unsigned>(linethickness > 0 ? linethickness : 1); }

ChartCanvas* canvas() { return printmode ? painterstate.printcanvas : nullptr; }

T3dvector aberrated(const T3dvector& p) { return p + aberrationvector * norm(p); }

// A camera-relative scene point, aberration-corrected, in view coordinates, with its clip code.
struct Tplaced {
  T3dvector view;
  int code = 0;
};
Tplaced place(const T3dvector& relative) {
  Tplaced r;
  r.view = aberrated(relative) * skycamera.view;
  clipcode(r.view, r.code);
  return r;
}

// One segment of an overlay in the entry's colour: a line of the frame buffer, or in print mode through the
// canvas's current pen.
void segment(const Tpixelf& a, const Tpixelf& b, const Tcolourentry& colour) {
  if (ChartCanvas* c = canvas()) {
    c->line(std::trunc(a.x), std::trunc(a.y), std::trunc(b.x), std::trunc(b.y));
    return;
  }
  drawlinefrgb(a.x, a.y, b.x, b.y, colour.red, colour.green, colour.blue, 0, linetype, penwidth());
}

void setprintpen(const Tcolourentry& colour, int width) {
  if (ChartCanvas* c = canvas()) c->setpen(Tcanvaspen{colour.rgb(), width});
}

}  // namespace

// ---- Outline curves --------------------------------------------------------------------------------------------------

void outlinecurve(const T3dvector& s, double a, double b, double c, T3dvector out[361]) {
  // A body without size has no outline but its centre.
  if (!(a > 0.0 && b > 0.0 && c > 0.0)) {
    for (int k = 0; k <= 360; ++k) out[k] = {0, 0, 0};
    return;
  }
  // n is the direction in the ellipsoid's unit-sphere image; u and w span the circle perpendicular to it.
  const T3dvector n(s.x / a, s.y / b, s.z / c);
  T3dvector u, w;
  if (s.x == 0.0 && s.z == 0.0) {
    u = {1, 0, 0};
    w = {0, 0, 1};
  } else {
    u = std::fabs(s.z) <= std::fabs(s.x) ? T3dvector(-s.z * a / (c * s.x), 0, 1) : T3dvector(1, 0, -s.x * c / (a * s.z));
    normalize(u);
    w = u % n;
    normalize(w);
  }
  for (int k = 0; k <= 360; ++k) {
    const double sk = std::sin(k * degree), ck = std::cos(k * degree);
    const T3dvector q = w * sk + u * ck;
    out[k] = {q.x * a, q.y * b, q.z * c};
  }
}

// ---- Point images and symbols ------------------------------------------------------------------------------------------

int pointbrightness(int m, int limit) {
  if (m > limit) return 0;
  const double t = (limit - m) * 0.006;
  return static_cast<int>(1.0 + 5.0 * t * (2.0 + t / 2.0));
}

std::uint32_t bodypointcolour(const Tbody& body, bool realcolours, std::uint32_t fallback) {
  if (!realcolours) return fallback & 0xFFFFFFu;
  const std::int64_t top = std::max({body.colour[0], body.colour[1], body.colour[2]});
  if (top <= 0) return fallback & 0xFFFFFFu;
  std::uint32_t rgb = 0;
  for (int k = 0; k < 3; ++k)
    rgb = rgb << 8 | static_cast<std::uint32_t>(std::clamp<std::int64_t>(body.colour[k] * 255 / top, 0, 255));
  return rgb;
}

int surfacelevel(double rx) { return rx < 40.0 ? 0 : static_cast<int>(rx / 150.0 + 1.0); }

bool surfacefeaturesnamed(int index, const T3dvector& relative, double rx) {
  if (index == bodysun) return true;  // it shines by itself
  const T3dvector tosun = -(relative + skycamera.position);  // the Sun at the origin
  const double lr = length(relative), ls = length(tosun);
  if (!(lr > 0 && ls > 0)) return false;
  // The lit part seen from here is 2 rx k wide, k = (1 + cos i) / 2 the lit fraction at phase angle i.
  constexpr double minimumlitwidth = 10.0;  // pixels: a label's height
  return rx * (1.0 + (tosun * (-relative)) / (ls * lr)) >= minimumlitwidth;
}

bool surfacefeaturelit(int index, const T3dvector& relative, const T3dvector& turned) {
  if (index == bodysun) return true;
  const T3dvector centre = relative + skycamera.position;  // the Sun at the origin
  if (!(turned * (-centre) > 0.0)) return false;
  // On our Moon the Earth's umbra is night too: no name on the dark Moon of a total eclipse.
  const T3dvector* earth = bodytable[bodyearth].position;
  return index != bodymoon || !earth || earthshadowsunlight(T3dvector(0, 0, 0), *earth, centre + turned) > 0.0;
}

namespace {

// The symbol of a body: a square in the half-tone of the planets' colour and the background, framed by
// four lines in the planets' colour. Returns the label clearance.
int drawsymbol(int x, int y) {
  const Tcolourentry& c = chartcolours[colour_planets];
  const std::uint32_t h = averagecolor(c.rgb(), chartcolours[colour_background].rgb());
  const int hr = (h >> 16) & 255, hg = (h >> 8) & 255, hb = h & 255;
  if (ChartCanvas* cv = canvas()) {
    cv->setpen(Tcanvaspen{c.rgb(), 2});
    cv->setbrush(h);
    cv->ellipse(static_cast<float>(x), static_cast<float>(y), 7.0f, 7.0f, true);
    return 7;
  }
  const unsigned w = penwidth();
  fillrectrgb(x - 2, y - 2, x + 2, y + 2, hr, hg, hb, linetype, w);
  drawhlinewrgb(x - 2, y - 3, x + 2, c.red, c.green, c.blue, linetype, w);
  drawhlinewrgb(x - 2, y + 3, x + 2, c.red, c.green, c.blue, linetype, w);
  drawlineirgb(x - 3, y - 2, x - 3, y + 2, c.red, c.green, c.blue, 0, linetype, w);
  drawlineirgb(x + 3, y - 2, x + 3, y + 2, c.red, c.green, c.blue, 0, linetype, w);
  return 3;
}

// The star-like image of a body of magnitude m. Returns the label clearance.
int drawpointimage(const Tbody& body, double xf, double yf, int m) {
  const Tcolourentry& entry = chartcolours[colour_planets];
  const std::uint32_t rgb = bodypointcolour(body, entry.option != 0, entry.rgb());
  const int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
  if (printmode) {
    const double k = discbrightness * 10.0;
    const double brightness = std::exp((std::max(m, -1000) - star_limit_mag) * discfalloff) * k;
    return drawstardisc(static_cast<int>(xf), static_cast<int>(yf), static_cast<int>(1000.0 * brightness), r, g, b);
  }
  return drawstarftinted(static_cast<float>(xf), static_cast<float>(yf), pointbrightness(m, star_limit_mag), 6, r,
                         g, b);
}

// ---- Disc overlays ---------------------------------------------------------------------------------------------------

// What the overlays of one body work with.
struct Tdisc {
  int index = 0;
  T3dvector relative;        // body centre - camera, scene metres
  const T3x3matrix* orientation = nullptr;
  double a = 0, b = 0, c = 0;  // radii as drawn (enlarged with the disc)
  double rx = 0;             // disc radius, pixels
};

// Draws a closed body-fixed curve: segments between in-front neighbours whose end faces the observer when
// `facing`, in the entry's colour.
void drawoutline(const Tdisc& d, const T3x3matrix& frame, const T3dvector (&curve)[361], bool facing,
                 const Tcolourentry& colour) {
  Tpixelf previous{0, 0};
  bool havepoint = false;
  for (int k = 0; k <= 360; ++k) {
    const T3dvector q = curve[k] * frame;
    const T3dvector p = aberrated(d.relative + q);
    const T3dvector v = p * skycamera.view;
    int code = 0;
    clipcode(v, code);
    if (!infront(code)) {
      havepoint = false;
      continue;
    }
    const Tpixelf point = projectdf(v);
    if (havepoint && k > 0 && (!facing || q * p < 0.0)) segment(previous, point, colour);
    previous = point;
    havepoint = true;
  }
}

void drawterminator(const Tdisc& d) {
  T3dvector curve[361];
  outlinecurve(*d.orientation * (-(d.relative + skycamera.position)), d.a, d.b, d.c, curve);
  const Tcolourentry& colour = chartcolours[colour_terminator];
  setprintpen(colour, 2);
  drawoutline(d, *d.orientation, curve, true, colour);
}

void drawlimb(const Tdisc& d) {
  T3dvector curve[361];
  outlinecurve(*d.orientation * (-d.relative), d.a, d.b, d.c, curve);
  const Tcolourentry& colour = chartcolours[colour_planetlimb];
  setprintpen(colour, 2);
  drawoutline(d, *d.orientation, curve, false, colour);
}

// A grid label at once, in the planet names' colour.
void gridlabel(const Tpixelf& at, Tuitext text) {
  const Tcolourentry& colour = chartcolours[colour_planetnames];
  const char* s = uistring(text);
  if (ChartCanvas* cv = canvas()) {
    cv->settextcolour(colour.rgb());
    cv->setfont(printobjects.printlabelfont);
    cv->text(std::trunc(at.x), std::trunc(at.y), s, canvastextleft | canvastexttop);
    return;
  }
  drawtextalign(0, chartfonts.label, static_cast<int>(at.x), static_cast<int>(at.y), s, textflags(colour.rgb()), 1,
                10);
}

// One grid curve: points(L) body-fixed for loop angle L = 0, step, ... <= 360; `colourat` picks the entry of
// the segment ending at L; `atend` is told of every drawn segment's end.
template <typename Points, typename Colour, typename End>
void gridcurve(const Tdisc& d, const T3x3matrix& frame, int step, Points points, Colour colourat, End atend,
               Tpixelf& last, int& lastcode, double& lastfacing) {
  Tpixelf previous{0, 0};
  int previouscode = 0;
  const Tcolourentry* current = nullptr;
  for (int l = 0; l <= 360; l += step) {
    const T3dvector q = points(l) * frame;
    const T3dvector p = aberrated(d.relative + q);
    const T3dvector v = p * skycamera.view;
    int code = 0;
    clipcode(v, code);
    Tpixelf point = previous;
    if (infront(code)) point = projectdf(v);
    const double facing = q * p;
    if (l > 0 && (code | previouscode) == clipinside && infront(code & previouscode) && facing < 0.0) {
      const Tcolourentry& colour = colourat(l);
      if (&colour != current && canvas()) {
        setprintpen(colour, 1);
        current = &colour;
      }
      segment(previous, point, colour);
      atend(l, point);
    }
    previous = point;
    previouscode = code;
    last = point, lastcode = code, lastfacing = facing;
  }
}

void drawgrid(const Tdisc& d) {
  const T3x3matrix& frame = d.index == bodyjupiter ? jupitermatrices[2] : *d.orientation;
  const int latstep = d.rx <= 20 ? 90 : d.rx <= 80 ? 30 : 10;
  const int lonstep = d.rx <= 20 ? 10 : 5;
  const Tcolourentry& grid = chartcolours[colour_planetgrid];
  const Tcolourentry& equator = chartcolours[colour_planetequator];
  Tpixelf last{0, 0};
  int lastcode = 0;
  double lastfacing = 0;
  for (int phi = -90; phi <= 90; phi += latstep) {
    const double sp = std::sin(phi * degree), cp = std::cos(phi * degree);
    auto points = [&](int l) {
      return T3dvector(d.a * std::sin(l * degree) * cp, d.b * sp, d.c * std::cos(l * degree) * cp);
    };
    const Tcolourentry& colour = phi == 0 ? equator : grid;
    gridcurve(
        d, frame, lonstep, points, [&](int) -> const Tcolourentry& { return colour; },
        [&](int l, const Tpixelf& at) {
          if (phi == 0 && d.rx > 20 && l % 90 == 0) gridlabel(at, ui::planetlongitudelabels + (l / 90 - 1));
        },
        last, lastcode, lastfacing);
    if (d.rx > 80 && (phi == 90 || phi == -90) && lastcode != 0 && lastfacing <= 0.0)
      gridlabel(last, phi == 90 ? ui::planetnorthlabel : ui::planetsouthlabel);
  }
  for (int m = -90; m <= 90; m += latstep) {
    const double sm = std::sin(m * degree), cm = std::cos(m * degree);
    auto points = [&](int l) {
      const double cl = std::cos(l * degree);
      return T3dvector(d.a * cm * cl, d.b * std::sin(l * degree), d.c * sm * cl);
    };
    gridcurve(
        d, frame, lonstep, points,
        [&](int l) -> const Tcolourentry& { return m == 0 && (l < 91 || l > 270) ? equator : grid; },
        [](int, const Tpixelf&) {}, last, lastcode, lastfacing);
  }
}

// ---- Surface names -------------------------------------------------------------------------------------------------------

void drawsurfacenames(const Tdisc& d) {
  const int level = surfacelevel(d.rx);
  if (level == 0 || d.index >= surfacebodies) return;
  if (!surfacefeaturesnamed(d.index, d.relative, d.rx)) return;
  ensuresurfacefeatures();
  const Tcolourentry& colour = chartcolours[colour_planetnames];
  ChartCanvas* cv = canvas();
  if (cv) {
    cv->setpen(Tcanvaspen{colour.rgb(), 1});
    cv->settextcolour(colour.rgb());
    cv->settextalign(canvastextcentre);
  }
  for (const Tsurfacefeature& f : surfacefeatures[d.index]) {
    if (f.level > level) break;
    const T3dvector v = T3dvector(f.position) * *d.orientation;
    const T3dvector w = T3dvector(tofloat(v + d.relative));
    if (!(v * w < 0.0)) continue;  // on the far side
    if (!surfacefeaturelit(d.index, d.relative, v)) continue;  // in the night of its body
    const Tplaced at = place(w);
    if (at.code != clipinside) continue;
    const Tpixeld p = projectd(at.view);
    const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    if (cv) {
      cv->line(static_cast<float>(x - 3), static_cast<float>(y), static_cast<float>(x + 3), static_cast<float>(y));
      cv->line(static_cast<float>(x), static_cast<float>(y - 3), static_cast<float>(x), static_cast<float>(y + 3));
      queuelabel(0, static_cast<float>(x), static_cast<float>(y), 5, 5, &printobjects.printlabelfont, cv,
                 f.name.c_str());
      continue;
    }
    const std::uint32_t c = colour.rgb();
    drawlinef(static_cast<float>(x - 3), static_cast<float>(y), static_cast<float>(x + 3), static_cast<float>(y), c, 1,
              linetype, penwidth());
    drawlinef(static_cast<float>(x), static_cast<float>(y - 3), static_cast<float>(x), static_cast<float>(y + 3), c, 1,
              linetype, penwidth());
    queuelabelfont(0, static_cast<float>(x), static_cast<float>(y), 5, 5, 1, chartfonts.label, f.name.c_str(),
                   textflags(c), 1, 10, 50);
  }
}

// ---- The layer -----------------------------------------------------------------------------------------------------------

bool detailoptions() { return planet_option_28 || show_planet_terminator || show_planet_limb || show_planet_grid; }

void drawbody(int i) {
  Tbody& body = bodytable[i];
  if (!body.detailsvisible || !body.position) return;
  // The Sun with its centre behind the Moon (marked occulted) still shows round it: it is not a faint body.
  const bool sunbehind = i == bodysun && body.magnitude == magnitudeocculted;
  if (planets_to_star_mag && body.magnitude > star_limit_mag && !sunbehind) return;
  if (i == observer_body && !observer_in_space) return;
  const T3dvector relative = *body.position - skycamera.position;
  const Tplaced at = place(relative);
  if (!infront(at.code)) return;
  const Tpixeld pf = projectd(at.view);
  const double xf = pf.x, yf = pf.y;
  const int x = static_cast<int>(xf), y = static_cast<int>(yf);
  // Apparent radii in pixels, grown with an enlarged 3-D disc.
  const double s = projectionscale(at.view);
  double rx = body.radius[0] * s * chartview.sx, ry = body.radius[0] * s * chartview.sy;
  double enlargement = 1.0;
  if (enlarged_bodies && bodymodelindex(i) >= 0) enlargement = bodynodeenlargement(bodymodelindex(i));
  rx *= enlargement, ry *= enlargement;
  // The eye at the body's centre (or on the projection's singular plane): no disc to draw.
  if (!std::isfinite(rx) || !std::isfinite(ry)) return;
  if (!(x >= rasterclip.xmin - rx && x <= rasterclip.xmax + rx && y >= rasterclip.ymin - ry &&
        y <= rasterclip.ymax + ry))
    return;
  checkoccultations(i);
  checksatelliteshadow(i);
  // A body behind a nearer body's disc shows neither its point nor its name (the Sun's rim still shows).
  if (body.magnitude == magnitudeocculted && i != bodysun) return;
  int r = 1;
  const float threshold = !printmode                           ? pointthresholdscreen
                          : (i == bodysun || i == bodymoon) ? outlinethresholdprint
                                                            : pointthresholdprint;
  // Our Moon in the Earth's shadow is as faint as the light it gets.
  const int magnitude = i == bodymoon ? eclipsedmoonmagnitude(body.magnitude, moonlight) : body.magnitude;
  const bool shaped = body.orientation && body.radius[0] > 0 && body.radius[1] > 0 && body.radius[2] > 0;
  const auto disc = [&] {
    Tdisc d;
    d.index = i;
    d.relative = relative;
    d.orientation = body.orientation;
    d.a = body.radius[0] * enlargement, d.b = body.radius[1] * enlargement, d.c = body.radius[2] * enlargement;
    d.rx = rx;
    return d;
  };
  if (rx < threshold || !detailoptions()) {
    int m = magnitude;
    if (!printmode && rx > 0.5) m = static_cast<int>(m + 350.0 * (rx - 0.5));
    // With the sky simulated the Sun and our own Moon are shown by the sky and the 3-D bodies.
    const bool simulated = (i == bodysun || (i == bodymoon && observer_body == bodyearth)) &&
                           chartcolours[colour_background].option && !observer_in_space && !printmode;
    if (planet_option_27 == 0)
      r = drawsymbol(x, y);
    else if (!(planets_to_star_mag && m > star_limit_mag) && !simulated)
      r = drawpointimage(body, xf, yf, m);
  } else if (shaped) {
    const Tdisc d = disc();
    if (show_planet_terminator && i != bodysun && i != bodypluto) drawterminator(d);
    if (show_planet_limb) drawlimb(d);
    if (show_planet_grid) drawgrid(d);
    if (show_surface_names) drawsurfacenames(d);
    if (r < ry) r = static_cast<int>(ry);
  }
  // On paper the Sun's disc (the 3-D body's) is as white as the paper: its outline shows where it stands, and
  // its name stands outside it.
  if (printmode && i == bodysun && rx >= threshold && shaped) {
    if (!(detailoptions() && show_planet_limb)) drawlimb(disc());
    if (r < ry) r = static_cast<int>(ry);
  }
  if (!show_planet_names || !body.name) return;
  const Tcolourentry& names = chartcolours[colour_planetnames];
  const float rank = static_cast<float>(magnitude) / 100.0f;  // placed among the stars by brightness
  if (ChartCanvas* cv = canvas()) {
    cv->settextcolour(names.rgb());
    cv->settextalign(canvastextcentre);
    queuelabel(1, static_cast<float>(xf), static_cast<float>(yf), static_cast<float>(r), static_cast<float>(r),
               &printobjects.printlabelfont, cv, body.name, rank);
    return;
  }
  queuelabelfont(1, static_cast<float>(xf), static_cast<float>(yf), static_cast<float>(r), static_cast<float>(r), 1,
                 chartfonts.label, body.name, textflags(names.rgb()), 1, 10, 50, rank);
}

}  // namespace

void drawplanets() {
  if (orbit_flags || show_outer_orbits) drawplanetorbits();
  for (int i = 0; i < bodycount; ++i)
    if (i != bodybarycentre) drawbody(i);
}

void planetsstage(int) { drawplanets(); }
