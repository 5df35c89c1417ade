// The chart's view: zoom and screen geometry, and the turns of the camera.
//
// The chart looks out of the camera node `skycamera` (core/solarsystem/observer.h): a position and three unit rows in
// scene coordinates, right (screen x), up (screen y) and forward (the view direction). How much of the sky
// fits on the screen is the zoom: a step on a fixed geometric table of 341 fields, each 4 % narrower than
// the one before. `chartview` (core/base/projection.h) holds the screen geometry derived from the field and the
// size of the raster clip record: centre pixel, pixels per projection unit and the half extents.
//
// Field: the half extent of the longer screen side in projection units of the current projection (the
// tangent of the half field in the gnomonic projection, the angle itself in the azimuthal equidistant one).
//
// The turns keep the three rows orthonormal (and their handedness, which a mirrored view flips) under any
// number of calls. None of them marks the chart for redrawing; their callers do.
#pragma once

#include "core/base/vecmath.h"

// ---- Zoom table -------------------------------------------------------------------------------------------

inline constexpr int zoomstepcount = 341;
inline constexpr int zoommaxstep = zoomstepcount - 1;
inline constexpr int zoomstartstep = 12;  // the zoom of a fresh start

// Entry i = 1.907348632813 x 0.96^i, formed by repeated multiplication in extended precision: entry 0 is the
// widest field, entry 340 about 1.79e-6.
struct Tzoomtable {
  double field[zoomstepcount];
};
constexpr Tzoomtable makezoomtable() {
  Tzoomtable t{};
  long double f = 1.907348632813L;
  for (int i = 0; i < zoomstepcount; ++i) {
    t.field[i] = static_cast<double>(f);
    f *= 0.96L;
  }
  return t;
}
inline constexpr Tzoomtable zoomtablevalues = makezoomtable();
inline constexpr const double (&zoomtable)[zoomstepcount] = zoomtablevalues.field;

// ---- View state ---------------------------------------------------------------------------------------------

struct Tviewstate {
  int zoomstep = zoomstartstep;  // the table step the field came from (the whole part of a fractional zoom)
  // Unit view direction of the frame being drawn (the camera's forward row), set by the painter.
  T3fvector viewdirection{0.0f, 0.0f, 1.0f};
  // Start-up state: zoom step 12 with its field, the camera at the scene origin looking along +z with y up.
  // Recomputes chartview for the current raster clip size.
  void reset();
};
extern Tviewstate viewstate;
inline int& zoomstep = viewstate.zoomstep;
inline T3fvector& viewdirection = viewstate.viewdirection;

// ---- The first view --------------------------------------------------------------------------------------------

// What the chart shows when the program starts without a default situation: the south, 45 degrees high, with
// the zenith up, held in altitude and azimuth while the clock runs, at a field of about 105 degrees across the
// window's longer side (step 18: 1.907 x 0.96^18 = 0.915 rad either side of the centre; 115 to 125 degrees
// across the diagonal of the usual window shapes).
inline constexpr double firstviewazimuth = 180.0;  // degrees from north through east
inline constexpr double firstviewaltitude = 45.0;  // degrees
inline constexpr int firstviewzoomstep = 18;

// Points the view at an azimuth and altitude (degrees) of the observer's horizon with the zenith up and holds
// it there (pointing_mode 2, orientation_mode 1). horizonmatrix may still belong to another instant or site:
// the next sky update keeps the view where it is in the horizon while it computes the new frame.
void pointviewinhorizon(double azimuth, double altitude);
// The first view: its direction by pointviewinhorizon and its zoom step. Time, site and display settings stay.
void setfirstview();

// ---- Screen geometry ----------------------------------------------------------------------------------------

// chartview for a clip of width x height pixels and its current field: centre ((W - 1) / 2, (H - 1) / 2); the
// longer side gets the field, the other side its share (W >= H: hx = field, hy = H field / W; else hy = field,
// hx = W field / H); sx = sy = 0.5 W / hx, ux = uy = 2 hx / W. A side of 0 pixels or less counts as 1 pixel,
// so an empty clip gives a finite geometry instead of a division by zero.
void setchartgeometry(int width, int height);
// The same for the size of the raster clip record.
void setchartgeometry();

// ---- Zoom setters (the only way to change the zoom) -------------------------------------------------------

// Sets the zoom to a table step, clamped to 0..340. Returns 0 when the clamped step equals the current one
// (nothing changes), else 1 after storing step and field, recomputing the geometry, choosing the projection
// when projection_auto is set (azimuthal equidistant above a field of 0.25, gnomonic otherwise) and marking
// the zoom changed and the chart dirty.
int setzoomstep(int step);
// Sets the field between two table steps: z clamped to 0..340, k = trunc(z) limited to 0..339, field =
// table[k] (1 - f) + table[k + 1] f with f = z - k; the zoom step becomes k. Then as setzoomstep. Returns 1.
int setzoomfraction(double z);

// ---- Turns of the camera --------------------------------------------------------------------------------------

// The frame whose pole keeps the chart upright, by orientation_mode: 1 horizonmatrix, 2 j2000matrix,
// 3 eclipticj2000matrix, 4 equatormatrix, 5 galacticmatrix; null for 0 (a free view) and other values. The
// pole is the frame's second column.
const T3x3matrix* upframe();

// Turns the camera's three rows by `angle` radians about the unit scene vector `axis`: each row v becomes
// v * R with R = SetRotation(axis, angle) (core/base/vecmath.h fixes the sense). The position stays.
void rotateview(const T3dvector& axis, double angle);
// Turns the view up (positive) or down about the right axis: up' = cos x up - sin x forward, forward' =
// sin x up + cos x forward. With an up-frame the turn stops 2e-6 rad short of either pole.
void tiltview(double angle);
// Turns the view left or right. With an up-frame: about the frame's pole by a / h, h the horizontal half
// extent, or by a / s where s = sin(angle from the pole) is smaller than h (the same screen motion everywhere,
// limited near the pole). Free view: right' = cos a right + sin a forward, forward' = -sin a right + cos a
// forward.
void panview(double angle);
// Turns the view about the forward axis: right' = cos a right - sin a up, up' = sin a right + cos a up.
void rollview(double angle);
// Makes the three rows orthonormal again (forward kept in direction, up made perpendicular to it, right to
// both), keeping the handedness the rows had.
void orthonormalizeview();
