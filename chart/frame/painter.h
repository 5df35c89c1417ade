// The frame painter: one complete chart frame per call of `paintsky`.
//
// paintsky advances the simulation clock, fixes the chart geometry and the limiting magnitudes for the
// zoom, chooses the colour table, brings the sky model up to date, clears the target and draws every layer in
// a fixed order, then finishes the frame (developer overlays, the negative filter, the redraw flag). Nothing
// else draws the chart: every change elsewhere only sets `view_dirty`.
//
// Two targets. Screen mode (`printmode` clear): the 32-bit frame buffer of raster/framebuffer.h. Print mode
// (`printmode` set by the caller): a ChartCanvas (chart/view/canvas.h) given as the argument, which stands for the
// printer, the preview or an exported vector file; the raster clip record then describes the printed area.
//
// Stages. The frame is a fixed sequence of stages (`stages`, in painting order). Stages of this module run
// their own code; the others are empty slots that the modules drawing those layers fill with their drawer
// (`stages[stage_milkyway].run = drawmilkyway`). An empty slot costs nothing. Whether a stage runs in a frame
// (its conditions on the display words, the zoom, the mode) is decided here, so a drawer only draws. Every
// stage that runs is timed into its slot (nanoseconds and calls of the last frame): benchmarks and the
// profiling overlay read the times per layer. In print mode each drawing stage is bracketed by
// ChartCanvas::beginlayer / endlayer with the stage's name.
//
// Questions and hand-offs never happen inside the paint. A layer that needs the user's answer (the stars
// layer's "too many stars") raises it with raisestarprompt; after the frame is complete paintsky asks through
// `paintercallbacks` and, on Yes, draws the frame once more with the default limit. The splash window is
// closed through a callback after the first complete frame.
//
// All of this runs on the user-interface thread; paintsky re-enters itself only for that one redraw.
#pragma once

#include <cstdint>
#include <functional>

#include "chart/view/framestate.h"

class ChartCanvas;

// ---- Stages -------------------------------------------------------------------------------------------------
// In painting order. The comment names the layer a slot waits for, or says what this module draws.
enum Tpainterstage : int {
  stage_clock,                // the simulation clock's step (painterhooks.clockstep); may end the frame early
  stage_setup,                // this module: geometry, limits, projection, colour table, epochs, track reset
  stage_updatesky,            // this module: the sky model (core/model/skymodel.h)
  stage_skylight,             // slot: Sun and Moon geometry, sky light, daylight reduction of the star limit
  stage_backgroundcolours,    // slot: the Milky Way and zodiacal-light colour ramps
  stage_marksectors,          // this module: view direction, projection set-up, sectors in view
  stage_clear,                // this module: the background
  stage_milkyway,             // slot
  stage_backgroundimages,     // slot: registered photographs
  stage_zodiacallight,        // slot
  stage_deepskypictures,      // the sky-object drawer in its picture pass (deep-sky pictures only; chart/layers/stars.h)
  stage_corona,               // slot
  stage_atmosphere,           // slot: under everything with solid lines, after the bodies with additive ones
  stage_printimage,           // slot: copies the offscreen print image into the canvas (pass = gamma percentage)
  stage_constellationlines,   // slot: before the stars with solid lines, after them with additive ones
  stage_asteroids,            // slot
  stage_comets,               // slot: pass 2 print pre-pass, 1 print, 0 screen
  stage_outlineeditor,        // slot
  stage_skyobjects,           // the sky-object drawer: deep-sky symbols and the stars (chart/layers/stars.h)
  stage_constellationnames,   // slot
  stage_constellationbounds,  // slot
  stage_solidbodies,          // slot: the 3-D body pass
  stage_planets,              // slot
  stage_satellites,           // slot: artificial satellites
  stage_grids,                // coordinate grids (chart/layers/grids.h)
  stage_labels,               // this module: places and draws the labels queued so far
  stage_panorama,             // slot
  stage_horizon,              // slot: the filled horizon
  stage_horizonline,          // slot
  stage_horizongraduation,    // slot
  stage_cardinalpoints,       // slot
  stage_belowhorizonnotice,   // slot
  stage_compass,              // slot
  stage_zenithmark,           // slot
  stage_scalebar,             // slot
  stage_earthshadow,          // slot
  stage_centrecross,          // this module
  stage_sunflare,             // slot
  stage_telescopemarker,      // this module (the position comes from painterhooks.telescopeposition)
  stage_tracks,               // slot
  stage_fields,               // field-of-view frames (chart/layers/fovframes.h)
  stage_textlabels,           // slot
  stage_objectmarks,          // the object marks (chart/layers/objectmarks.h)
  stage_annotationlabels,     // this module: places the annotations' labels
  stage_callouts,             // slot
  stage_sectorgrid,           // this module (developer overlay)
  stage_profiling,            // this module (developer overlay)
  stage_imagehelp,            // this module (help of the background-image registration mode)
  stage_outlinehelp,          // this module (help of the outline editor)
  stage_negative,             // this module: the negative filter of a bright background
  stagecount
};

// A stage's code. `pass` tells drawers called more than once what the call is for (stage_comets,
// stage_printimage); the others ignore it.
using Tstagefn = void (*)(int pass);

struct Tstageslot {
  const char* name = "";
  Tstagefn run = nullptr;
  std::int64_t ns = 0;  // time spent in the last frame, nanoseconds
  int calls = 0;        // calls in the last frame
};

// ---- Hooks and callbacks ------------------------------------------------------------------------------------

// Services of modules that are not drawing layers, called at their place in the frame. Each does nothing
// while empty.
struct Tpainterhooks {
  // The simulation clock's step at the start of a frame: advances the clock while an animation runs. false
  // ends the frame at once with nothing drawn (the next step of a paced animation is not due yet).
  bool (*clockstep)() = nullptr;
  // Deletes every object track (the frame's track reset).
  void (*cleartracks)() = nullptr;
  // The connected telescope's right ascension and declination of date (radians). false when no telescope
  // driver is chosen (no marker is drawn).
  bool (*telescopeposition)(double& rightascension, double& declination) = nullptr;
  // What the help overlays of two developer modes show: the current image's index, the status text of a
  // running three-point registration (null when none runs) and the adjustment step; the current outline's
  // index, the active polygon and the polygon count, and whether that polygon is active.
  void (*imageregistrationinfo)(int& image, const char*& status, double& step) = nullptr;
  void (*outlineeditorinfo)(int& outline, int& polygon, int& polygons, bool& active) = nullptr;
  // The stars layer's way back to its default limit after the user answered Yes to the star question.
  void (*starlimitdefault)() = nullptr;
};
extern Tpainterhooks painterhooks;

// The window's side, called after a frame is complete (never while one is being drawn).
struct Tpaintercallbacks {
  // The too-many-stars question; true for Yes. Empty: the answer is No.
  std::function<bool()> askstarlimit;
  // Called once, after the first complete frame: the splash window may go.
  std::function<void()> splashdone;
  // After every frame not drawn during a drag: the open object-information windows and the quick location
  // display refresh themselves.
  std::function<void()> refreshobjectdialogs;
  std::function<void()> refreshquicklocation;
};
extern Tpaintercallbacks paintercallbacks;

// The stages in painting order, with this module's code in its own stages.
extern Tstageslot stages[stagecount];

// ---- Operations ---------------------------------------------------------------------------------------------

// The start-up state of the painter: painterstate, the stage slots (empty slots emptied again, this module's
// stages back to their code, the times zeroed), the hooks and the callbacks.
void resetpainter();

// Draws one frame: into the frame buffer when `canvas` is null and printmode is clear, into `canvas` when
// printmode is set. Nothing happens without a target (no pixel memory on the screen, no canvas in print
// mode, an empty clip record).
void paintsky(ChartCanvas* canvas = nullptr);


// The limits of a field (step of the frame): star 612 - 384 log10(field) + offset, deep-sky 850 - 250
// log10(field) + offset, each truncated toward zero and clamped to 200..2500 (1/100 mag). An offset of
// 0x80000000 ("not set") counts as 0.
int starlimitforfield(double field, int offset);
int deepskylimitforfield(double field, int offset);

// The developer overlay of the sky sectors: the edges of every sector in view at the deepest depth in use
// and its number.
void drawsectorgrid();

