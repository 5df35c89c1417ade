// The sky view's input rules as plain functions: wheel notches, the zoom rectangle, the right-button drag
// that turns the view, and what a left click does. The window (skyview.h) feeds them its events; the tests
// drive them with tables.
//
// Pixels are frame-buffer pixels (the window's client pixels); view space and the camera rows are those of
// core/projection.h and core/observer.h.
#pragma once

#include <functional>

#include "core/base/vecmath.h"

// ---- Wheel -----------------------------------------------------------------------------------------------
// One notch of the wheel is 120 units. The delta is added to the accumulator; whole notches (rounded towards
// zero) leave it, the rest stays for the next event. Each notch moves the zoom by 2 steps.
struct Twheel {
  int accumulator;
  int notches;
};
Twheel wheelnotches(int accumulator, int delta);

// ---- Zoom rectangle -------------------------------------------------------------------------------------
struct Trubberband {
  bool visible = false;
  int x0 = 0, y0 = 0;  // first corner (where the button went down)
  int x1 = 0, y1 = 0;  // second corner (follows the pointer)
};
// A band zooms only when it spans 10 pixels or more in at least one direction.
bool rubberbandzooms(const Trubberband& band);
// The band's centre, halves rounded towards zero.
void rubberbandcentre(const Trubberband& band, int& x, int& y);
// The zoom step 0..laststep whose corner angle comes closest to `target` (radians): cornerangle(step) is the
// angle from the view direction to the screen corner at that step. The first of equal differences wins.
int closestzoomstep(double target, const std::function<double(int step)>& cornerangle, int laststep = 340);
// The angle (radians) between two view-space directions (any length, not zero).
double anglebetweenview(const T3dvector& a, const T3dvector& b);
// The scene direction of a view-space direction through the camera rows.
T3dvector viewtoscene(const T3dvector& v, const T3x3matrix& camera);

// ---- Left click ----------------------------------------------------------------------------------------------
enum class Tclickaction {
  closepopup,  // the object menu was open: the click only closes it
  rubberband,  // nothing under the pointer: start a zoom rectangle
  none,        // nothing under the pointer while a drag turns the view
  chooseone,   // one object: act on it at once
  popup,       // several: offer them in a menu
};
Tclickaction leftclickaction(bool popupopen, int found, bool dragging);
// The x of the object-information window: 10 when the click lay on the right half of the desktop, else half the
// desktop width + 10 (y is always 80).
int infowindowx(bool clickonright, int halfdesktopwidth);
inline constexpr int infowindowy = 80;
inline constexpr int maxobjectpicks = 16;

// ---- Keys --------------------------------------------------------------------------------------------------------
// Whether a key (a Qt key code) moves a slide show that waits for a key to its next step: every key but the
// mouse-button and modifier keys, Pause, Caps Lock, Page Up, Page Down, Esc and F11.
bool advancesslideshow(int key);

// ---- Right-button drag ---------------------------------------------------------------------------------------
// The state of a drag: the view-space direction under the pointer at the previous step and the camera axes
// after it.
struct Tdrag {
  bool dragging = false;
  T3fvector start{0.0f, 0.0f, 1.0f};
  T3x3matrix axes = identitymatrix;
};
// Starts a drag at the view-space direction `start` (normalised here) with the current camera rows.
void begindrag(Tdrag& drag, const T3fvector& start, const T3x3matrix& camera);
// One step of the drag to the view-space direction q under the pointer (normalised here): turns the camera so
// that the sky under the pointer follows it. orientationmode 0 turns freely; the others keep the pole of their
// frame upright (1 horizon, 3 J2000 ecliptic, 4 true equator of date, 5 galactic, 2 and any other value the
// J2000 equator; the frames of core/frames.h). mirrored: the chart is mirrored left to right.
void dragturnview(Tdrag& drag, const T3fvector& q, T3x3matrix& camera, int orientationmode, bool mirrored);
// The frame whose pole a drag keeps upright.
const T3x3matrix& dragframe(int orientationmode);
