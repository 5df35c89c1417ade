// The solid bodies of the chart: the scene of the 3-D body renderer (raster/bodyshapes.h, raster/bodyrender.h)
// as the chart loads, places and draws it.
//
// Scene nodes, in the order the loader adds them: the 33 body nodes of "dati\shapes.dat" (node i stands for
// bodytable entry i below 18 and i + 1 from 18 on; node 11, the barycentre's place, is the Milky Way sphere),
// the ring nodes of Saturn, Uranus and Neptune, the point light, the horizon panorama and the zodiacal-light band.
//
// Each frame the solid-body pass decides which body nodes are drawn and at what scale (bodies in the view cone
// and at least a pixel across; enlarged bodies when the display word asks), orients the ring nodes and picks
// their mesh for the Sun's elevation over the ring plane, optionally tints the body palettes with the chart's
// planet-surface colour and runs the renderer for the chart's projection.
//
// The layers of the Milky Way, the zodiacal light and the panorama are in chart/layers/skysurfaces.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/solarsystem/bodies.h"
#include "core/solarsystem/scene.h"

class ChartCanvas;

// ---- Nodes ---------------------------------------------------------------------------------------------------
// The scene's nodes, one per line of the shape list: the bodies in the order of their rows but Hyperion, which
// has no shape (bodymodelindex, core/solarsystem/bodies.h); the Milky Way in the barycentre's place; then the
// rings, the light, the panorama and the zodiacal light.
inline constexpr int ringcount = 3;
inline constexpr int ringplanets[ringcount] = {bodysaturn, bodyuranus, bodyneptune};
inline constexpr int bodynodecount = scenebodycount;
inline constexpr int milkywaynode = bodybarycentre;
inline constexpr int ringnodebase = bodynodecount;  // one node per ring planet, in their order
inline constexpr int lightnode = ringnodebase + ringcount, panoramanode = lightnode + 1, zodiacalnode = panoramanode + 1;
static_assert(lightnode == 36 && panoramanode == 37 && zodiacalnode == 38, "the shape list's last nodes");
// Ring meshes per Sun elevation: Saturn in half-degree steps, Uranus and Neptune in degrees.
inline constexpr int ringmeshcounts[ringcount] = {60, 45, 31};
inline constexpr const char* ringmeshnames[ringcount] = {"dati\\sat_r%02d.shp", "dati\\ura_r%02d.shp",
                                                         "dati\\nep_r%02d.shp"};

struct Tsolidbodies {
  bool loaded = false;                                 // the shapes and nodes are in place
  std::array<std::vector<int>, ringcount> ringmeshes;  // shape indices per elevation step
  std::array<int, ringcount> ringmesh = {0, 0, 0};     // the step chosen in the last frame
  int enlargedradius = 10;                             // pixels: enlarged bodies are blown up to at least this
  int printbodyboost = 0;                              // added to the print image's bytes of the bodies

  void reset() { *this = Tsolidbodies{}; }
};
extern Tsolidbodies solidbodies;

// ---- Loading ---------------------------------------------------------------------------------------------------

// The chart loader's two steps (chart/startup/loader.h hooks): the renderer's tables and texture palettes; then the
// shapes, ring meshes and scene nodes. A missing shape list, or a ring mesh that cannot be loaded, ends the start
// with exit code 1 (-1, the message in `note`). A damaged list (a shape it names cannot be loaded, or it does
// not give the bodynodecount bodies) does not: the chart goes without the 3-D bodies (solidbodies.loaded stays
// false), the notice UI 43807 is posted once and the result is 1 (the text in `note`).
int loadbodyrenderer(std::string& note);
int loadbodyshapes(std::string& note);


// The body renderer's last render (raster/bodyrender.h renderbodies, renderbodiesprojected); in print mode its
// polygons (renderframe.printed) then go to the print image: shadow polygons filled flat, the others through
// the textured print path.
void renderbodypass();
// The print-image stage of a frame: copies the offscreen print image into the frame's canvas (pass = gamma
// percentage).
void printimagestage(int pass);

// ---- The pass ----------------------------------------------------------------------------------------------------

// The solid-body stage of a frame.
void drawsolidbodies(int pass);
// Orients ring node k (0 Saturn, 1 Uranus, 2 Neptune) and chooses its mesh.
void orientring(int k);
void orientsaturnring();
void orienturanusring();
void orientneptunering();
// Body palette tint around the render: copies, every entry (b, g, r) replaced by v C / 256 with
// v = (t + t / 2 + b) / 4, t = r + g, C the planet-surface colour; and back.
void savebodypalettes();
void tintbodypalettes();
void restorebodypalettes();

// The scale factor the last solid-body pass gave body node `node` (1: true size; also for a node that was not
// drawn or does not exist).
float bodynodeenlargement(int node);
// The enlargement factor of a body of radius `radius` metres seen `distance` metres away at `scale` pixels per
// radian, with the caps of the pass (5000 for the Sun, planets and the Moon, 10 for satellites); 0 when the body
// is too small even for that (hidden); 1 when it needs none.
double enlargementfactor(int body, double radius, double distance, double scale);
// The ring mesh step for a Sun elevation (degrees) over ring k's plane, clamped to the table.
int ringmeshstep(int k, double elevation);
