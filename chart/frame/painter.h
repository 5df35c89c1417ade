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
// Stages. The frame is the fixed sequence of stages (chart/frame/stages.h), each with its drawer and its
// condition, so a drawer only draws. This module draws the stages that are not a layer's: the
// set-up, the clear, the centre cross, the telescope marker and the developer overlays.
//
// Questions and hand-offs never happen inside the paint. A layer that needs the user's answer (the stars
// layer's "too many stars") raises it with raisestarprompt; the frame leaves painterstate.starprompt_pending
// set, and the window asks after the frame (on Yes it brings the default limit back and draws again). The
// window also sees painterstate.firstframedone after the first complete frame (the splash window goes) and
// refreshes the windows that follow the chart after every frame not drawn during a drag.
//
// All of this runs on the user-interface thread.
#pragma once

#include <cstdint>

#include "chart/frame/stages.h"
#include "chart/view/framestate.h"

class ChartCanvas;

// ---- What the frame takes from the libraries above the chart --------------------------------------------------
// The frame draws a few things that belong to higher libraries: the telescope's marker and the annotation
// layers. Each reaches the painter as a small interface that the higher library's start-up installs; without
// one the stage draws nothing.

// The connected telescope (telescope/).
class Ttelescopesource {
 public:
  // The telescope's right ascension and declination of date (radians); false when no driver is chosen or the
  // telescope does not answer (no marker is drawn).
  virtual bool position(double& rightascension, double& declination) = 0;

 protected:
  ~Ttelescopesource() = default;
};

// The annotation layers (annotations/): object tracks, text labels and callouts.
class Tannotationlayers {
 public:
  // Deletes every object track (the frame's track reset when the site or the way the view is held changes).
  virtual void cleartracks() = 0;
  virtual void drawtracks() = 0;
  virtual void drawtextlabels() = 0;
  virtual void drawcallouts() = 0;

 protected:
  ~Tannotationlayers() = default;
};

struct Tpainterclients {
  Ttelescopesource* telescope = nullptr;
  Tannotationlayers* annotations = nullptr;
};
extern Tpainterclients painterclients;

// A test's view of the frame: called after every stage that ran, with its row (stage_...). Empty in the program.
extern void (*stageprobe)(int stage);

// ---- Operations ---------------------------------------------------------------------------------------------

// The start-up state of the painter: painterstate, the stage times and the probe (the clients stay).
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

// The simulation clock's step (chart/view/clock.h): painterstate.clockstopped when it ends the frame.
void clockstage();
// Geometry, limits, automatic projection, drag snapshot, colour table, epochs and the track reset.
void setupframe();
// The sky model (updatesky, core/model/skymodel.h), then what it left for the frame: after a change of the air
// pressure the sky palettes are blended for it again (the grid nodes and the horizon profile follow the air by
// themselves), after a recomputation the Sun's map of another date is dropped.
void updateskystage();
// The view direction, the projection set-up and the sectors in view.
void markviewsectors();
// The background: the frame buffer, or the canvas's page unless a vector file is exported.
void clearframe();
// The cross at the centre of the screen and the telescope's marker.
void drawcentrecross();
// The four arms of the centre cross as obstacles of the label placement, queued before the labels are placed
// (the cross is drawn after them): no name is drawn over the cross.
void queuecentrecrossobstacles();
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

