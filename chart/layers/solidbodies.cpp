// The solid bodies of the chart.
#include "chart/layers/solidbodies.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "chart/layers/skysurfaces.h"
#include "chart/layers/texturedpoly.h"
#include "chart/view/camera.h"
#include "chart/view/colours.h"
#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "core/base/frames.h"
#include "core/base/plainvec.h"
#include "core/base/projection.h"
#include "core/base/timescales.h"
#include "core/base/uistrings.h"
#include "core/model/skymodel.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"
#include "core/solarsystem/scene.h"
#include "platform/platform.h"
#include "raster/bodyrender.h"
#include "raster/bodyshapes.h"
#include "raster/bodytextures.h"
#include "raster/labels.h"

Tsolidbodies solidbodies;

namespace {

constexpr double pi = 3.14159265358979323846;

using plainvec::column;
using plainvec::cross;
using plainvec::dot;
using plainvec::unit;

Tbody3d* node(int i) {
  return i >= 0 && static_cast<std::size_t>(i) < bodyscene.bodies.size() ? &bodyscene.bodies[static_cast<std::size_t>(i)] : nullptr;
}

// The saved palettes of the tint.
std::vector<std::array<std::uint8_t, 1024>> savedpalettes;

}  // namespace

void renderbodypass() {
  if (projectionkind != gnomonic)
    renderbodiesprojected();
  else
    renderbodies();
  if (!printmode) return;
  for (Trasterpoly& p : renderframe.printed) {
    if (p.flags & polyshadow)
      printpolyflat(p);
    else
      printpolytextured(p);
  }
}

void printimagestage(int pass) { flushprintimage(painterstate.printcanvas, pass); }

// ---- Loading ---------------------------------------------------------------------------------------------------

int loadbodyrenderer(std::string&) {
  // A load after an earlier one that was never freed starts from an empty scene, so that the nodes keep their
  // indices.
  if (bodyscene.initialised) freebodyrenderer();
  initbodyrenderer();
  return 0;
}

int loadbodyshapes(std::string& note) {
  solidbodies.reset();
  // The bodies of the shape list, one node per line.
  std::string message;
  const int listed = loadshapelist("dati\\shapes.dat", message);
  if (listed == -1) {
    note = message;
    return -1;
  }
  if (listed != bodynodecount) {
    // A damaged list (a shape that cannot be loaded, or not one line per body): the chart goes on without the
    // 3-D bodies, and the user is told once. The scene starts empty again so that no node stands in the wrong
    // place.
    if (listed >= 0) message = std::to_string(listed) + " corpi invece di " + std::to_string(bodynodecount);
    freebodyrenderer();
    initbodyrenderer();
    char text[1024];
    std::snprintf(text, sizeof text, uistring(ui::shapesdamagednotice), message.c_str());
    platform::postfilenotice("dati\\shapes.dat", platform::Tfileproblem::damaged, text);
    note = text;
    return 1;
  }
  bodytextures.sunbody = bodysun;
  bodytextures.moonbody = bodymoon;
  // The Sun's first two levels: spheres on the synthetic map of the date, made (with the map) at the first draw
  // that needs them. That first map is the one of the start's date, as if it had been made now; a map made
  // again later (after its memory was lent to other textures) is of the date then, as ever.
  if (Tbody3d* sun = node(bodymodelindex(bodysun))) {
    bodytextures.firstsunmapdate = currentjd;
    for (int k = 0; k < std::min(2, sun->levels); ++k) {
      Tproceduralshape sphere;
      sphere.kind = Tproceduralshape::Tkind::sphere;
      sphere.radius = 6.96e8;
      sphere.segments = k == 0 ? 32 : 8;
      sphere.textureslot = sunslot;
      sphere.palette = 9;
      sphere.flags = polypalette | polyluminous;
      defershape(sun->shape[k], sphere);
    }
  }
  // The coloured limbs and terminators of Mars, Jupiter and Saturn, the soft terminators of the giants, the
  // Galilean satellites' shadows on each other.
  const int colourededges = polycolorededge | polycoloredterminator;
  setbodypolyflags(bodymodelindex(bodymars), colourededges, 0x3F7F, 0x3F7F, 0);
  setbodypolyflags(bodymodelindex(bodyjupiter), colourededges | polysoftshadow, 0x1F5F, 0x1F5F, 0);
  setbodypolyflags(bodymodelindex(bodysaturn), colourededges | polysoftshadow, 0x2F4F, 0x2F4F, 0);
  setbodypolyflags(bodymodelindex(bodyuranus), polysoftshadow, 0, 0, 0);
  setbodypolyflags(bodymodelindex(bodyneptune), polysoftshadow, 0, 0, 0);
  for (int body = bodyio; body <= bodycallisto; ++body)
    setbodypolyflags(bodymodelindex(body), polyjupsatshadow, 0, 0, 0);
  // The ring meshes and their nodes.
  const T3dvector origin{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  const double always[1] = {-1};
  for (int k = 0; k < ringcount; ++k) {
    for (int step = 0; step < ringmeshcounts[k]; ++step) {
      char name[32];
      std::snprintf(name, sizeof name, ringmeshnames[k], step);
      const int shape = openshape(name);
      if (shape < 0) {
        char text[600];
        std::snprintf(text, sizeof text, uistring(ui::loaderror), platform::shownfilename(name).c_str(),
                      static_cast<int>(bodyscene.shapes.size()));
        note = text;
        return -1;
      }
      solidbodies.ringmeshes[static_cast<std::size_t>(k)].push_back(shape);
    }
    addbody(origin, x, y, z, 1, &solidbodies.ringmeshes[static_cast<std::size_t>(k)][0], always);
  }
  // The Milky Way sphere in the galactic frame.
  if (Tbody3d* mw = node(milkywaynode)) {
    mw->axes[0] = -column(galacticmatrix, 0);
    mw->axes[1] = column(galacticmatrix, 1);
    mw->axes[2] = -column(galacticmatrix, 2);
  }
  // The light at the Sun, the panorama and the zodiacal-light band.
  const int light = 0;
  addbody(origin, x, y, z, 1, &light, always);
  // Both built, with their pictures, at their first draw.
  const int panorama = defershape(-1, panoramasphere());
  Tproceduralshape band;
  band.kind = Tproceduralshape::Tkind::band;
  band.radius = 1.0e12;
  band.theta0 = 1.178097245096172;
  band.theta1 = 1.9634954084936207;
  band.segments = 64;
  band.rows = 4;
  band.textureslot = zodiacalslot;
  band.palette = zodiacalpalette;
  band.flags = 0xA12;
  band.inside = 1;
  const int zodiacal = defershape(-1, band);
  if (panorama < 0 || zodiacal < 0 || addbody(origin, x, y, z, 1, &panorama, always) != panoramanode ||
      addbody(origin, x, y, z, 1, &zodiacal, always) != zodiacalnode) {
    note = uistring(ui::outofmemory);
    return -1;
  }
  solidbodies.loaded = true;
  return 0;
}

// ---- The pass ----------------------------------------------------------------------------------------------------

float bodynodeenlargement(int node) {
  const Tbody3d* b = node >= 0 && node < bodynodecount ? ::node(node) : nullptr;
  return b && b->visible ? b->enlargement : 1.0f;
}

double enlargementfactor(int body, double radius, double distance, double scale) {
  const double a = radius / distance;  // angular radius, radians
  const double m = std::max(std::log(radius) - 14 + 10, 10.0);
  if (a * scale >= solidbodies.enlargedradius) return 1.0;
  double factor = m / (a * scale);
  if (body == bodysaturn || body == bodyuranus) factor *= 0.5;
  // The Sun, the planets and the Moon are blown up further than the satellites.
  const double cap = body <= bodymoon ? 5000 : 10;
  if (factor > cap) {
    if (factor > cap * m) return 0;
    factor = cap;
  }
  return factor;
}

int ringmeshstep(int k, double elevation) {
  const double e = std::fabs(elevation);
  const int index = static_cast<int>(k == 0 ? 2 * e + 0.5 : e + 0.5);
  const int count = static_cast<int>(solidbodies.ringmeshes[static_cast<std::size_t>(k)].size());
  return std::clamp(index, 0, std::max(0, count - 1));
}

void orientring(int k) {
  Tbody3d* ring = node(ringnodebase + k);
  Tbody3d* planet = node(ringplanets[k]);
  if (!ring || !planet || solidbodies.ringmeshes[static_cast<std::size_t>(k)].empty()) return;
  const T3dvector P = unit(*bodytable[ringplanets[k]].position);
  const T3dvector N = unit(planet->axes[1]);
  // A right-handed frame (a mirrored one would turn every ring face away on the screen): y the pole, z the
  // Sun's direction projected on the ring plane pointing away from the Sun, x = y x z.
  const T3dvector first = unit(cross(N, P));
  ring->axes[0] = first;
  ring->axes[1] = N;
  ring->axes[2] = unit(cross(first, N));
  const double elevation = std::asin(std::min(1.0, std::fabs(dot(P, N)))) * 180.0 / pi;
  const int step = ringmeshstep(k, elevation);
  solidbodies.ringmesh[static_cast<std::size_t>(k)] = step;
  ring->levels = 1;
  ring->shape[0] = solidbodies.ringmeshes[static_cast<std::size_t>(k)][static_cast<std::size_t>(step)];
  ring->threshold[0] = -1;
}
void orientsaturnring() { orientring(0); }
void orienturanusring() { orientring(1); }
void orientneptunering() { orientring(2); }

void savebodypalettes() {
  savedpalettes.clear();
  for (const auto& p : bodytextures.palettes) savedpalettes.push_back(p);
}

void tintbodypalettes() {
  const Tcolourentry& c = chartcolours[colour_planetsurface];
  for (auto& p : bodytextures.palettes)
    for (int i = 0; i < 256; ++i) {
      const int b = p[4 * i], g = p[4 * i + 1], r = p[4 * i + 2];
      const int t = r + g;
      const int v = (t + t / 2 + b) / 4;
      p[4 * i] = static_cast<std::uint8_t>(v * c.blue >> 8);
      p[4 * i + 1] = static_cast<std::uint8_t>(v * c.green >> 8);
      p[4 * i + 2] = static_cast<std::uint8_t>(v * c.red >> 8);
    }
}

void restorebodypalettes() {
  for (std::size_t k = 0; k < savedpalettes.size() && k < bodytextures.palettes.size(); ++k)
    bodytextures.palettes[k] = savedpalettes[k];
  savedpalettes.clear();
}

void drawsolidbodies(int) {
  if (!solidbodies.loaded) return;
  // 1. The panorama and the zodiacal light have layers of their own.
  if (Tbody3d* p = node(panoramanode)) p->visible = 0;
  if (Tbody3d* z = node(zodiacalnode)) z->visible = 0;
  if (Tbody3d* m = node(milkywaynode)) m->visible = 0;
  // 2. The body nodes: placed where the sky update put them, drawn when in the view cone and a pixel across.
  const double scale = chartview.sx;  // pixels per radian at the centre
  const T3dvector view{viewdirection.x, viewdirection.y, viewdirection.z};
  const double cone = std::acos(std::clamp(cornercos - 0.02, -1.0, 1.0));
  for (int i = 0; i < bodynodecount; ++i) {
    Tbody3d* b = node(i);
    if (!b) break;
    b->visible = 0;
    b->enlargement = 1.0f;
    if (i == milkywaynode) continue;
    const int j = bodyofmodelindex(i);
    b->origin = sceneplacements[i].origin;
    for (int k = 0; k < 3; ++k) b->axes[k] = sceneplacements[i].axes[k];
    if (j == observer_body && !observer_in_space) continue;
    const T3dvector v = *bodytable[j].position - skycamera.position;
    const double r = std::sqrt(dot(v, v));
    if (!(r > 0)) continue;
    const double radius = bodytable[j].radius[0];
    const double a = radius / r;
    if (std::cos(std::min(pi, cone + std::atan(a))) <= dot(unit(v), view) && static_cast<long long>(a * scale) >= 1)
      b->visible = 1;
    if (j == bodymoon && r / scale > 1e10) b->visible = 0;
    const bool enlarge =
        enlarged_bodies && ((j == bodymoon && (enlarged_bodies & 2)) || (j != bodymoon && (enlarged_bodies & 1)));
    if (enlarge && a * scale < solidbodies.enlargedradius) {
      const double f = enlargementfactor(j, radius, r, scale);
      if (f > 0) {
        b->enlargement = static_cast<float>(f);
        // Enlarged bodies are drawn when their centre is in the view cone.
        b->visible = std::cos(std::min(pi, cone + std::atan(a * f))) <= dot(unit(v), view) ? 1 : 0;
      } else {
        b->visible = 0;
      }
    }
  }
  // 3. The shadow cones of this frame.
  calcshadowcones();
  // 4. The rings take their planet's flag, scale, place and pole.
  for (int k = 0; k < ringcount; ++k) {
    Tbody3d* ring = node(ringnodebase + k);
    Tbody3d* planet = node(ringplanets[k]);
    if (!ring || !planet) continue;
    ring->visible = planet->visible;
    ring->enlargement = planet->enlargement;
    ring->origin = planet->origin;
    const T3dvector d = *bodytable[ringplanets[k]].position - skycamera.position;
    if (dot(d, d) < 9e16) ring->visible = 1;
    orientring(k);
  }
  if (Tbody3d* light = node(lightnode)) {
    light->origin = {0, 0, 0};
    light->visible = 1;
  }
  // 5. Print brightness.
  solidbodies.printbodyboost = printmode ? ((show_planet_grid || show_planet_terminator) ? 180 : 80) : 0;
  // 6. The palettes tinted with the planet-surface colour unless it asks for real colours.
  const bool tint = chartcolours[colour_planetsurface].option == 0;
  if (tint) {
    savebodypalettes();
    tintbodypalettes();
  }
  // 7. The Moon's relief terms, then the render.
  setmoonrelief(*bodytable[bodymoon].orientation, *bodytable[bodymoon].position, skycamera.position);
  bodytextures.panoramashown = (horizon_options & 4) && !printmode;
  renderbodypass();
  // 8. The print transfer.
  if (printmode && printimage.exists) {
    printimage.brightness = solidbodies.printbodyboost;
    solidbodies.printbodyboost = 0;
    flushprintimage(painterstate.printcanvas, 0);
  }
  // 9. The palettes back.
  if (tint) restorebodypalettes();
  // The light stays on for the surface layers; the body nodes are left as drawn (the surface layers clear them).
}
