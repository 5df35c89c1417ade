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
// Stages. The frame is the fixed sequence of rows of the stage table (chart/frame/stages.h), each with its
// drawer and its condition, so a drawer only draws. This module draws the rows that are not a layer's: the
// set-up, the clear, the centre cross, the telescope marker and the developer overlays.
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

#include "chart/frame/stages.h"
#include "chart/view/framestate.h"

class ChartCanvas;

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

// A test's view of the frame: called after every stage that ran, with its row (stage_...). Empty in the program.
extern void (*stageprobe)(int stage);

// ---- Operations ---------------------------------------------------------------------------------------------

// The start-up state of the painter: painterstate, the stage times, the probe, the hooks and the callbacks.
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

// ---- The painter's own stages (rows of chart/frame/stages.h) ----------------------------------------------------

// The simulation clock's step (painterhooks.clockstep): painterstate.clockstopped when it ends the frame.
void clockstage();
// Geometry, limits, automatic projection, drag snapshot, colour table, epochs and the track reset.
void setupframe();
// The view direction, the projection set-up and the sectors in view.
void markviewsectors();
// The background: the frame buffer, or the canvas's page unless a vector file is exported.
void clearframe();
// The cross at the centre of the screen and the telescope's marker.
void drawcentrecross();
void drawtelescopemarker();
// The developer overlay of the sky sectors: the edges of every sector in view at the deepest depth in use
// and its number.
void drawsectorgrid();
// The developer overlays: frame times, and the help texts of the picture and outline editors.
void drawprofilingoverlay();
void drawimagehelp();
void drawoutlinehelp();
// The colour-preserving negative of the whole frame buffer (negative mode).
void negateframe();

