// The stages of a chart frame: one constant table, in painting order, of what draws each stage and when a frame
// runs it. "What draws the planets" is the row stage_planets of `stagetable` (chart/frame/stages.cpp).
//
// The frame painter (chart/frame/painter.h) runs the rows in order: a row runs when its condition holds (rows
// without one run in every frame). A layer drawn at two places of the frame has a row at each (the atmosphere
// and the constellation figures go under the stars with solid lines and over them with additive ones; the
// comets have a print pre-pass). Every row that runs is timed into `stagetimes` (nanoseconds and calls of the
// last frame): benchmarks and the profiling overlay read the times per layer. In print mode each row from
// stage_clear on is bracketed by ChartCanvas::beginlayer / endlayer with the row's name.
#pragma once

#include <cstdint>

// In painting order.
enum Tpainterstage : int {
  stage_clock,                  // the simulation clock's step; may end the frame early
  stage_setup,                  // geometry, limits, projection, colour table, epochs, track reset
  stage_updatesky,              // the sky model (core/model/skymodel.h)
  stage_skylight,               // Sun and Moon geometry, sky light, daylight reduction of the star limit
  stage_backgroundcolours,      // the Milky Way and zodiacal-light colour ramps
  stage_marksectors,            // view direction, projection set-up, sectors in view
  stage_clear,                  // the background
  stage_milkyway,
  stage_backgroundimages,       // registered photographs
  stage_zodiacallight,
  stage_deepskypictures,        // the sky-object drawer in its picture pass (deep-sky pictures only)
  stage_corona,
  stage_atmosphere,             // under everything with solid lines
  stage_cometsprint,            // the comets' print pre-pass
  stage_printimage,             // copies the offscreen print image into the canvas at gamma 100 %
  stage_constellationlines,     // before the stars with solid lines
  stage_asteroids,
  stage_comets,
  stage_outlineeditor,
  stage_skyobjects,             // the sky-object drawer: deep-sky symbols and the stars
  stage_constellationlinesover, // after the stars with additive lines
  stage_constellationnames,
  stage_constellationbounds,
  stage_solidbodies,            // the 3-D body pass
  stage_planets,
  stage_satellites,             // artificial satellites
  stage_atmosphereover,         // after the bodies with additive lines
  stage_grids,                  // coordinate grids
  stage_labels,                 // places and draws the labels queued so far
  stage_panorama,
  stage_horizon,                // the filled horizon
  stage_horizonline,
  stage_horizongraduation,
  stage_cardinalpoints,
  stage_belowhorizonnotice,
  stage_compass,
  stage_zenithmark,
  stage_scalebar,
  stage_earthshadow,
  stage_centrecross,
  stage_sunflare,
  stage_telescopemarker,
  stage_tracks,
  stage_fields,                 // field-of-view frames
  stage_textlabels,
  stage_objectmarks,
  stage_annotationlabels,       // places the annotations' labels
  stage_callouts,
  stage_sectorgrid,             // developer overlay
  stage_profiling,              // developer overlay
  stage_imagehelp,              // help of the background-image registration mode
  stage_outlinehelp,            // help of the outline editor
  stage_negative,               // the negative filter of a bright background
  stagecount
};

struct Tstage {
  const char* name;
  void (*draw)();  // what draws the stage
  bool (*when)();  // whether this frame runs it; null: every frame
};
extern const Tstage stagetable[stagecount];

// Time spent in each stage in the last frame.
struct Tstagetime {
  std::int64_t ns = 0;  // nanoseconds
  int calls = 0;
};
extern Tstagetime stagetimes[stagecount];
