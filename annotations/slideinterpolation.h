// The slide interpolation: the INTERPOLATE action moves the chart smoothly from the present state to the state
// of the next slide, linearly or eased, within a given time. The action captures two snapshots (START, the
// present chart, and END, the next slide's situation); then, on every frame until the end tick, the chart clock
// (chart/view/clock.h) blends the date and the zoom and the sky update (core/model/skymodel.h) blends the
// observer, the camera and the view between them. At the end tick the player goes on and its replay loads the
// next slide exactly.
//
// The view blend. With S the start view matrix and E the end view matrix (each holding the view axes right, up,
// forward as its columns: the view in its pointing frame, viewframematrix, when both slides share pointing mode
// and observer body, else in the scene frame), a = forward of S and b = forward of E:
//   n = a x b normalised, theta = -atan2(|a x b|, a . b)        the turn that takes a to b
//   M' = S * R(theta, n)                                        (the library's product order)
//   phi = atan2((c1 x c1') . c3, c1 . c1')                      the remaining roll about b
// with c1, c3 the first and third columns of E and c1' the first column of M'. The sky update then shows
// M(t) = Rz(phi t) * S * R(theta t, n), which is S at t = 0 and E at t = 1.
//
// User-interface thread only.
#pragma once

#include <string>

#include "core/base/vecmath.h"
#include "core/model/skymodel.h"

// The choices of the interpolation dialog, kept for the whole run and read by the script editor: the duration
// text (at most 255 characters), the kind (0 linear, 1 eased; also set by every INTERPOLATE executed) and
// whether the callouts are cleared. The duration text is also the pause dialog's, and "delete the callouts" also
// the movie dialog's. Callouts start out cleared by movies and interpolations: they keep their place on the
// projection plane while the sky moves beneath them, so a reference line drawn for one moment would point at
// the wrong place for the rest of the movement.
struct Tinterpolationchoice {
  std::string durationtext = "15 s";
  int kind = 0;
  bool deletecallouts = true;
  void reset() { *this = Tinterpolationchoice{}; }
};
extern Tinterpolationchoice interpolationchoice;

// The chart state at one end of an interpolation.
struct Tslidestate {
  double jd = 0;           // currentjd, TT
  int zoomstep = 0;        // the chart's zoom step
  int pointingmode = 0;    // pointing_mode
  int orientationmode = 0; // orientation_mode
  int observerbody = 3;    // observer_body
  T3dvector camera = {0, 0, 0};  // camera position, scene frame, metres
  double latitude = 0, longitude = 0, height = 0;  // the observer's site (radians, metres)
};
// The chart state now.
Tslidestate captureslidestate();

// The turn of the view blend from S to E (see the top of this file): the unit axis n, the angle theta and the
// roll phi. Start and end views along the same line use the axis (1, 0, 0) when they point the same way and an
// axis square to the view when they point opposite ways.
struct Tslideturn {
  T3dvector axis = {1, 0, 0};
  double angle = 0;
  double roll = 0;
};
Tslideturn slideturn(const T3x3matrix& start, const T3x3matrix& end);

// Starts the interpolation of the INTERPOLATE line at `index` (the player's execution of it). A line with no
// NEWDIA after it ends any timed action and does nothing more.
void startslideinterpolation(int index);
