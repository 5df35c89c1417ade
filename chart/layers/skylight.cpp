// The Sun, the Moon and the light of a chart frame.
//
// Sections: geometry; light terms; the stage; corona and flare.
#include "chart/layers/skylight.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "chart/layers/charttextures.h"
#include "chart/layers/overlays.h"
#include "chart/layers/skysurfaces.h"
#include "chart/layers/solarsystem.h"
#include "chart/layers/texturedpoly.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/base/refraction.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/magnitudes.h"
#include "core/solarsystem/observer.h"
#include "raster/bodyrender.h"
#include "raster/labels.h"
#include "raster/sprites.h"
#include "sky/visibility.h"

constinit Tskylightstate skylightstate;

namespace {

constexpr double pi = std::numbers::pi;

// A scene vector in view coordinates (the rows of the camera).
T3dvector toview(const T3dvector& v) { return v * skycamera.view; }

// The unit direction of v as floats, and its length.
T3fvector unitf(const T3dvector& v, double& length) {
  length = norm(v);
  if (!(length > 0.0)) return {0.0f, 0.0f, 0.0f};
  return tofloat(v * (1.0 / length));
}

double clamp01(double x) { return x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0; }

}  // namespace

// ---- Geometry --------------------------------------------------------------------------------------------------------

double discoverlapfraction(double rs, double rm, double d) {
  if (!(rs > 0.0) || !(rm >= 0.0) || !(d >= 0.0) || !std::isfinite(rs) || !std::isfinite(rm) || !std::isfinite(d))
    return 0.0;
  if (!(rs + rm > d)) return 0.0;
  // One disc wholly inside the other (equal concentric discs included: d = 0 is never a lens).
  if (std::fabs(rm - rs) >= d) return rs <= rm ? 1.0 : (rm / rs) * (rm / rs);
  // The lens: the segment of each circle beyond the common chord, on unit circles of segment height h.
  const double a = (rs * rs - rm * rm + d * d) / (2.0 * d);  // from the covered disc's centre to the chord
  const double hs = std::clamp((rs - a) / rs, 0.0, 2.0);
  const double hm = std::clamp((a + rm - d) / rm, 0.0, 2.0);
  auto segment = [](double h) { return std::acos(1.0 - h) - (1.0 - h) * std::sqrt(h * (2.0 - h)); };
  return std::clamp((segment(hs) + segment(hm) * (rm * rm) / (rs * rs)) / pi, 0.0, 1.0);
}

void calcsunmoongeometry() {
  Tsunmoonview& v = sunmoonview;
  const T3dvector camera = skycamera.position;
  double sundistance = 0.0, moondistance = 0.0, zenithlength = 0.0;
  v.sun = unitf(toview(-camera), sundistance);
  v.sunradius = sundistance > 0.0 ? static_cast<float>(sunradiusmetres / sundistance) : 0.0f;
  v.zenith = unitf(toview(matrixcolumn(horizonmatrix, 1)), zenithlength);
  const T3dvector* moon = bodytable[bodymoon].position;
  v.moon = unitf(toview((moon ? *moon : T3dvector(0, 0, 0)) - camera), moondistance);
  v.moonradius = moondistance > 0.0 ? static_cast<float>(moonradiusmetres / moondistance) : 0.0f;
  v.sunaltitude = static_cast<float>(v.zenith * v.sun);
  v.chord = static_cast<float>(length(v.moon % v.sun));
  v.cosine = static_cast<float>(v.sun * v.moon);
  eclipsefraction = v.cosine > 0.0f ? static_cast<float>(discoverlapfraction(v.sunradius, v.moonradius, v.chord)) : 0.0f;
  const T3dvector* sun = bodytable[bodysun].position;
  const T3dvector* earth = bodytable[bodyearth].position;
  moonlight = moon && earth ? static_cast<float>(moonsunlight(sun ? *sun : T3dvector(0, 0, 0), *earth, *moon, camera))
                            : 1.0f;
}

double moonsunlight(const T3dvector& sun, const T3dvector& earth, const T3dvector& moon, const T3dvector& camera) {
  // Two axes across the line of sight to the Moon (from the Earth when the camera gives none).
  T3dvector sight = moon - camera;
  if (!(norm(sight) > moonradiusmetres)) sight = moon - earth;
  if (!(norm(sight) > moonradiusmetres) || !std::isfinite(norm(sight)) || !std::isfinite(norm(sun))) return 1.0;
  normalize(sight);
  T3dvector across = sight % (std::fabs(sight.y) < 0.9 ? T3dvector(0, 1, 0) : T3dvector(1, 0, 0));
  normalize(across);
  const T3dvector up = across % sight;
  // A point at the centre, 6 on the circle of half the radius and 12 on the circle of 0.87 radius: each stands
  // for about the same area of the face.
  double sum = 0.0;
  int points = 0;
  for (const auto& [radius, count] : {std::pair{0.0, 1}, std::pair{0.5, 6}, std::pair{0.866, 12}})
    for (int k = 0; k < count; ++k) {
      const double a = 2.0 * pi * (k + (count == 6 ? 0.5 : 0.0)) / count;
      const T3dvector p = moon + (std::cos(a) * across + std::sin(a) * up) * (radius * moonradiusmetres);
      const T3dvector tosun = sun - p, toearth = earth - p;
      if (!(norm(tosun) > sunshadowradius) || !(norm(toearth) > earthshadowradius)) return 1.0;
      sum += std::max(earthshadowsunlight(sun, earth, p), moonumbralight);
      ++points;
    }
  return std::clamp(sum / points, 0.0, 1.0);
}

double earthshadowsunlight(const T3dvector& sun, const T3dvector& earth, const T3dvector& point) {
  const T3dvector tosun = sun - point, toearth = earth - point;
  const double ds = norm(tosun), de = norm(toearth);
  if (!(ds > sunshadowradius) || !(de > earthshadowradius) || !std::isfinite(ds) || !std::isfinite(de)) return 1.0;
  const double rs = std::asin(sunshadowradius / ds), re = std::asin(earthshadowradius / de);
  const double apart = std::atan2(norm(tosun % toearth), tosun * toearth);
  return 1.0 - discoverlapfraction(rs, re, apart);
}

int eclipsedmoonmagnitude(int magnitude, double light) {
  if (!(light > 0.0) || !(light < 1.0) || magnitude >= magnitudeeclipsed) return magnitude;
  return static_cast<int>(std::lround(magnitude - 250.0 * std::log10(light)));
}

Tmoontint moontintof(const T3dvector& moon, const T3x3matrix& orientation, const T3dvector& camera) {
  Tmoontint t;
  // The Moon's position in its own axes: the sub-anti-solar direction, whose angle about the pole turns the
  // tint with the phase.
  const T3dvector w = orientation * moon;
  if (std::isfinite(w.x) && std::isfinite(w.z) && (w.x != 0.0 || w.z != 0.0))
    t.angle = static_cast<std::uint16_t>(static_cast<std::int64_t>(std::atan2(-w.z, w.x) * 65536.0 / (2.0 * pi)));
  const double a = norm(moon), b = norm(moon - camera);
  if (!(a > 0.0) || !(b > 0.0) || !std::isfinite(a) || !std::isfinite(b)) return t;
  const float c = static_cast<float>(800.0 * ((moon * (moon - camera)) / (a * b) - 0.92));
  const std::uint16_t s = c > 0.0f ? static_cast<std::uint16_t>(static_cast<std::int32_t>(c * c)) : 0;
  t.up = static_cast<std::uint16_t>(s - 3072);
  t.down = static_cast<std::uint16_t>(3072 - s);
  return t;
}

// ---- Light terms ---------------------------------------------------------------------------------------------------

float nightfractionof(float sunaltitude) { return static_cast<float>(clamp01(-10.0 * sunaltitude)); }

int daylightreduction(const Tskylightinputs& in, float sunaltitude, float& eclipse, float night) {
  const double s = sunaltitude;
  double d = s <= -0.16 ? 0.0 : s > 0.0 ? 1050.0 : std::trunc((s + 0.16) * 6562.5);
  // A deep eclipse darkens a high sky; near the horizon its effect fades out. The fade never turns the
  // eclipse into a brightening: the darkening term counts only from half cover upwards.
  if (eclipse > 0.5f) {
    eclipse = static_cast<float>(eclipse * clamp01(1.0 + 8.333333333333334 * s));
    const double g = std::max(0.0, (eclipse - 0.5) * 2.0);
    d = std::max(0.0, std::trunc(d - 300.0 * g * g));
  }
  d = std::trunc(d + 2.0 * in.sodium * night);
  d = std::trunc(d + 3.0 * in.mercury * night);
  // Thinner air scatters less light.
  const double f = in.surfacepressure != 0.0 ? in.airpressure / in.surfacepressure : 0.0;
  d = std::trunc(d * std::sqrt(std::max(0.0, f)));
  if (in.observerbody == bodymars) d = std::trunc(d * 0.6);
  if (in.observerbody == bodytitan) d = std::trunc(d * 1.4);
  return d > 0.0 ? static_cast<int>(d) : 0;
}

int skylightlevelof(float sunaltitude) {
  const double s = sunaltitude;
  if (s > 0.05) return 128;
  if (s < -0.15) return 16;
  return static_cast<int>((s + 0.15) * 5.0 * 112.0 + 16.0);
}

std::uint32_t landscapelightof(const Tskylightinputs& in, float sunaltitude, float eclipse, float night) {
  const double s = sunaltitude;
  const double r43 = ((in.nightlight >> 16) & 255) / 255.0, g43 = ((in.nightlight >> 8) & 255) / 255.0,
               b43 = (in.nightlight & 255) / 255.0;
  double r = 1.0, g = 1.0, b = 1.0;
  if (s < 0.15) {
    if (s >= 0.0) {
      g = b = s + 0.85;
    } else if (s >= -0.2) {
      const double e = -5.0 * s;
      g = (1.0 - e) * 0.85 + e * g43;
      b = (1.0 - e) * 0.85 + e * b43;
      r = (1.0 - e) + e * r43;
    } else {
      r = r43, g = g43, b = b43;
    }
  }
  if (in.sodium != 0) {
    r += in.sodium * 0.004 * night;
    g += in.sodium * 0.004 * night;
  }
  if (in.mercury != 0) {
    g += in.mercury * 0.002 * night;
    b += in.mercury * 0.004 * night;
  }
  r = std::min(r, 1.0), g = std::min(g, 1.0), b = std::min(b, 1.0);
  if (eclipse > 0.5f && s > 0.0) {
    g = (1.2 - eclipse) * 1.4285714285714286 * g;
    r = (1.0 - eclipse) * 2.0 * r;
  }
  auto byte = [](double c) { return static_cast<std::uint32_t>(std::clamp(std::trunc(255.0 * c), 0.0, 255.0)); };
  return byte(r) << 16 | byte(g) << 8 | byte(b);
}

// ---- The stage ----------------------------------------------------------------------------------------------------

namespace {

Tskylightinputs frameinputs() {
  Tskylightinputs in;
  in.twilight = chartcolours[colour_background].option != 0;
  in.daylightlimit = star_mag_daylight != 0;
  in.sodium = lightpollution_sodium;
  in.mercury = lightpollution_mercury;
  in.airpressure = air_pressure;
  in.observerbody = observer_body;
  in.surfacepressure =
      observer_body >= 0 && observer_body < bodycount ? bodytable[observer_body].surfacepressure : 0.0;
  in.nightlight = chartcolours[colour_nightlandscape].rgb();
  return in;
}

}  // namespace

void skylightstage(int) {
  calcsunmoongeometry();
  const Tbody& moon = bodytable[bodymoon];
  skylightstate.moontint = moon.position && moon.orientation
                               ? moontintof(*moon.position, *moon.orientation, skycamera.position)
                               : Tmoontint{};
  const Tskylightinputs in = frameinputs();
  const float s = sunmoonview.sunaltitude;
  nightfraction = nightfractionof(s);
  skylightstate.starlimitreduction = 0;
  if (in.twilight && in.daylightlimit) {
    skylightstate.starlimitreduction = daylightreduction(in, s, eclipsefraction, nightfraction);
    star_limit_mag -= skylightstate.starlimitreduction;
    // The bright sky hides the galaxies, clusters and nebulae as it hides the stars.
    deepsky_limit_mag -= skylightstate.starlimitreduction;
  }
  skylightlevel = skylightlevelof(s);
  landscapelight = landscapelightof(in, s, eclipsefraction, nightfraction);
  // The renderer lights the landscape (and every polygon lit by daylight) with them in this frame's 3-D layers.
  renderinputs.daylightlevel = skylightlevel;
  renderinputs.daylighttint = landscapelight;
}

// ---- Corona and flare ------------------------------------------------------------------------------------------------

int coronabrightness(double airpressure, float eclipse) {
  const double a = clamp01(airpressure * 0.01);
  return static_cast<int>(127.0 * clamp01(1.0 + (eclipse - 1.0) * 20.0 * a));
}

void coronaquad(const T3dvector& camera, Tskyquad& quad) {
  const T3dvector s = -camera;  // camera to Sun
  const T3dvector axis = std::fabs(s.x + s.z) >= std::fabs(s.y) ? T3dvector(0, 1, 0) : T3dvector(0, 0, 1);
  T3dvector e = s % axis;
  normalize(e);
  T3dvector f = e % s;
  normalize(f);
  const double r = 10.0 * bodytable[bodysun].radius[0];
  const T3dvector corners[4] = {s + r * e, s + r * f, s - r * e, s - r * f};
  for (int k = 0; k < 4; ++k) quad.corner[k] = tofloat(corners[k]);
}

int drawskyquad(const Tskyquad& quad) {
  if (!quad.texture || !quad.texture->pixels) return 0;
  Ttexturedfill fill;
  fill.vertices.assign(quad.corner, quad.corner + 4);
  fill.edges.assign(4, 0);
  const std::int32_t w = (1 << (quad.texture->log2pitch & 0xFFFF)) - 1;
  const std::int32_t h = static_cast<std::int32_t>(quad.texture->height);
  fill.uv = {{{0, 0}}, {{w * 256 - 1, 0}}, {{w * 256 - 1, h * 256 - 257}}, {{0, h * 256 - 257}}};
  fill.texture = quad.texture;
  fill.colourmode = quad.colourmode;
  fill.alpha = quad.alpha;
  return fillpolygon3d(fill, j2000matrix, quad.palette);
}

void coronastage(int) {
  if (!charttextures.corona.pixels) return;
  const T3dvector camera = skycamera.position;
  if (!(norm2(camera) > 0.0)) return;
  Tskyquad quad;
  coronaquad(camera, quad);
  quad.texture = &charttextures.corona;
  quad.palette = charttextures.coronapalette.data();
  const Tcolourentry& vistane = chartcolours[colour_vistane];
  quad.colourmode = vistane.option ? 2 : static_cast<std::int32_t>(0x1000000u | vistane.rgb());
  quad.alpha = coronabrightness(air_pressure, eclipsefraction);
  if (quad.alpha <= 0) return;
  // On paper the corona is ink: the faint glow far out, light on the screen's black, would print as a grey blob
  // with an edge. Its palette there goes through the square of each channel, so the ink fades to the paper's white.
  Ttexturepalette paper;
  if (printmode) {
    paper = softcoronapalette(charttextures.coronapalette);
    quad.palette = paper.data();
  }
  drawskyquad(quad);
}

Ttexturepalette softcoronapalette(const Ttexturepalette& palette) {
  Ttexturepalette out = palette;
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (k % 4 == 3) continue;  // the fourth byte of each entry is not a colour
    const double c = palette[k] / 255.0;
    out[k] = static_cast<std::uint8_t>(std::lround(255.0 * c * c));
  }
  return out;
}

double flarestrength(double sunpixels, double distance, float eclipse) {
  if (!(distance > 0.0)) return 0.0;
  double b = 5e11 / distance;
  if (sunpixels > 3.0) b *= 3.6 / sunpixels - 0.2;
  b = std::min(b, 1.0);
  if (eclipse > 0.3f) b *= std::max(0.0, 1.6 - 2.0 * eclipse);
  return b;
}

void sunflarestage(int) {
  const T3dvector camera = skycamera.position;
  const double distance = norm(camera);
  const double b = flarestrength(bodytable[bodysun].radius[0] / distance * chartview.sx, distance, eclipsefraction);
  if (!(b > 0.0)) return;
  int code = 0;
  clipcodef(sunmoonview.sun, code);
  if (!infront(code)) return;
  const Tpixel p = projectf(sunmoonview.sun);
  int level = 255;
  if (horizon_options & horizon_panorama) {
    const T3dvector v = horizonmatrix * (-camera);
    double u = std::atan2(v.z, v.x) / (2.0 * pi);
    if (u < 0.0) u += 1.0;
    const double t = (pi / 2.0 - std::atan2(v.y, std::hypot(v.x, v.z))) / pi;
    const int panorama = panoramalevel(u, t);
    if (panorama >= 0) level = panorama;
  }
  level = static_cast<int>(level * b);
  if (level != 0) drawflare(p.x, p.y, level);
}
