// Overlays drawn over the sky while the reference lines are shown: the scale bar in the upper left corner,
// the compass rose towards the north pole of date, the zenith or nadir symbol (or an arrow towards the
// zenith when neither is on the screen) and the Earth's umbra and penumbra at the Moon's distance.
//
// Colours (items of the chart colour table in use): 45 scale bar, 46 compass, 17 zenith and nadir, 40 the
// Earth's shadow. In print each draws through the frame's canvas.
#pragma once

#include "core/base/uistrings.h"

// ---- Scale bar ----------------------------------------------------------------------------------------------

// One length of the scale bar: the angle (radians), its UI text and its parts.
struct Tscalelength {
  double angle;
  Tuitext text;
  int parts;
};
inline constexpr int scalelengthcount = 22;
extern const Tscalelength scalelengths[scalelengthcount];
// The first length of the table whose pixel length at `pixelsperradian` does not exceed `limit` pixels (200
// on the screen, 400 in print); the last one when none does.
const Tscalelength& scalelengthfor(double pixelsperradian, double limit);

void drawscalebar();

// ---- Compass ------------------------------------------------------------------------------------------------

// The UI text of the letter drawn along the screen direction east of north, (v, -u) for north (u, v):
// "E", or "W" when the chart is mirrored; and the opposite one.
Tuitext compasseast();
Tuitext compasswest();
// The unit screen direction (u, v) towards the north pole of date at the view centre; false when it cannot
// be had (the view on the pole itself, or the point north of the centre behind the viewer).
bool screennorth(double& u, double& v);

void drawcompass();
// The compass as obstacles of the label placement, queued before the labels are placed (the compass is drawn
// after them): the square about its figure and the box of each of its four letters, so that no name is drawn
// over it.
void queuecompassobstacles();

// ---- Zenith and nadir ----------------------------------------------------------------------------------------

// What drawzenithmark draws.
enum : int { zenithmark_nadir = 0, zenithmark_zenith = 1, zenithmark_arrow = 2 };
// Which mark the current view gets, with its screen point (the symbol's point, or the border end of the
// arrow's ray) and, for the arrow, the unit screen direction towards the zenith.
int zenithmarkkind(double& x, double& y, double& u, double& v);

void drawzenithmark();

// ---- The Earth's shadow -----------------------------------------------------------------------------------------

inline constexpr double earthshadowradius = 6478137.0;  // metres: the Earth's radius enlarged by the air
inline constexpr double sunshadowradius = 695500000.0;   // metres
// The shadow at the Moon's distance: the point of the Sun-Earth axis at the Moon's distance beyond the
// Earth, and the radii (metres) of the umbra and the penumbra there. False when the bodies are not placed.
struct Tshadowsection {
  double centre[3];
  double umbra, penumbra;
};
bool earthshadowcone(Tshadowsection& cone);

void drawearthshadow();
