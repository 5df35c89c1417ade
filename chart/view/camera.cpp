// Zoom, screen geometry and the turns of the camera.
#include "chart/view/camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "chart/view/display.h"
#include "chart/view/framestate.h"
#include "chart/view/screencoords.h"
#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/model/skymodel.h"
#include "core/model/view.h"
#include "core/solarsystem/observer.h"
#include "raster/framebuffer.h"

// Keeps zoom, screen geometry and camera orientation in step. The zoom setters go through
// applyfield, which stores the field, derives chartview from it, picks the projection and raises
// the redraw flags. The turns rewrite rows of skycamera.view and end in orthonormalizeview, so
// rounding from many small turns cannot build up. tiltview and panview ask upframe for a pole;
// without one, tilts are unlimited and pans follow the camera's own up row.
constinit Tviewstate viewstate;

namespace {

constexpr double polemargin = 2e-6;  // radians a tilt stops short of the up-frame's pole
constexpr double autoprojectionfield = 0.25;

T3dvector row(const T3x3matrix& m, int i) { return matrixrow(m, i); }
void setrow(T3x3matrix& m, int i, const T3dvector& v) { setmatrixrow(m, i, v); }
// The second column of a frame matrix: the frame's pole in scene coordinates.
T3dvector pole(const T3x3matrix& f) { return matrixcolumn(f, 1); }

// Stores the new field and what follows from it.
void applyfield(double field) {
  // Must come before setchartgeometry, which reads the field from chartview.
  chartview.field = field;
  view_field = field;
  setchartgeometry();
  // Exactly 0.25 counts as gnomonic. On the table the change falls between step 49 (about 0.258,
  // equidistant) and step 50 (about 0.248, gnomonic).
  if (projection_auto) projectionkind = field > autoprojectionfield ? azimuthalequidistant : gnomonic;
  zoom_changed = 1;
  view_dirty = 1;
}

}  // namespace

void Tviewstate::reset() {
  zoomstep = zoomstartstep;
  viewdirection = {0.0f, 0.0f, 1.0f};
  // Written directly, not through applyfield, so projectionkind, zoom_changed and view_dirty keep
  // their values.
  chartview.field = zoomtable[zoomstartstep];
  view_field = chartview.field;
  setchartgeometry();
  skycamera.position = {0.0, 0.0, 0.0};
  skycamera.view = identitymatrix;
}

// ---- The first view --------------------------------------------------------------------------------------------

void pointviewinhorizon(double azimuth, double altitude) {
  constexpr double degree = std::numbers::pi / 180.0;
  pointing_mode = 2;
  orientation_mode = 1;
  T3dvector d;
  anglestovector(d, azimuth * degree, altitude * degree, horizonmatrix);
  setviewdirectiond(d);
  keepviewupright();
  storeviewinframe();
  view_dirty = 1;
}

void setfirstview() {
  setzoomstep(firstviewzoomstep);
  pointviewinhorizon(firstviewazimuth, firstviewaltitude);
}

// ---- Screen geometry ----------------------------------------------------------------------------------------

void setchartgeometry(int width, int height) {
  const int w = std::max(width, 1), h = std::max(height, 1);
  const double field = chartview.field;
  chartview.cx = static_cast<int>(static_cast<unsigned>(w - 1) / 2u);
  chartview.cy = static_cast<int>(static_cast<unsigned>(h - 1) / 2u);
  if (w >= h) {
    chartview.hx = field;
    chartview.hy = h * field / w;
  } else {
    chartview.hy = field;
    chartview.hx = w * field / h;
  }
  // One scale serves both axes because hx / w equals hy / h. A 1000 x 800 clip with field 0.5
  // gives centre (499, 399), hy = 0.4, sx = 1000 and ux = 0.001.
  chartview.sx = chartview.sy = 0.5 * w / chartview.hx;
  chartview.ux = chartview.uy = 2.0 * chartview.hx / w;
}

void setchartgeometry() { setchartgeometry(rasterclip.width, rasterclip.height); }

// ---- Zoom setters -------------------------------------------------------------------------------------------

int setzoomstep(int step) {
  step = std::clamp(step, 0, zoommaxstep);
  if (step == zoomstep) return 0;
  zoomstep = step;
  applyfield(zoomtable[step]);
  return 1;
}

int setzoomfraction(double z) {
  if (!(z >= 0)) z = 0;  // negative and NaN
  if (z > zoommaxstep) z = zoommaxstep;
  // k stops at 339 so that k + 1 stays inside the table: z = 340 gives k = 339 and f = 1, which
  // yields entry 340 itself.
  const int k = std::clamp(static_cast<int>(z), 0, zoommaxstep - 1);
  const double f = z - k;
  zoomstep = k;
  applyfield(zoomtable[k] * (1.0 - f) + zoomtable[k + 1] * f);
  return 1;
}

// ---- Turns --------------------------------------------------------------------------------------------------

const T3x3matrix* upframe() {
  switch (orientation_mode) {
    case 1: return &horizonmatrix;
    case 2: return &j2000matrix;
    case 3: return &eclipticj2000matrix;
    case 4: return &equatormatrix;
    case 5: return &galacticmatrix;
    default: return nullptr;
  }
}

void orthonormalizeview() {
  T3x3matrix& v = skycamera.view;
  T3dvector right = row(v, 0), up = row(v, 1), forward = row(v, 2);
  normalize(forward);
  up -= forward * (up * forward);
  normalize(up);
  // Subtracting projections instead of taking a cross product lets right keep its side, so a
  // mirrored view stays mirrored.
  right -= forward * (right * forward) + up * (right * up);
  normalize(right);
  setrow(v, 0, right);
  setrow(v, 1, up);
  setrow(v, 2, forward);
}

void rotateview(const T3dvector& axis, double angle) {
  T3x3matrix r;
  r.SetRotation(axis, angle);
  T3x3matrix& v = skycamera.view;
  for (int i = 0; i < 3; ++i) setrow(v, i, row(v, i) * r);
  orthonormalizeview();
}

void tiltview(double x) {
  T3x3matrix& v = skycamera.view;
  const T3dvector up = row(v, 1), forward = row(v, 2);
  if (const T3x3matrix* frame = upframe()) {
    const T3dvector p = pole(*frame);
    // Angle from pole to forward, 0 to pi; atan2 stays accurate near both ends and needs no unit
    // pole.
    const double a = std::atan2(length(p % forward), p * forward);
    if (a - x > std::numbers::pi - polemargin) x = a + polemargin - std::numbers::pi;
    // A tilt by x turns the angle a into a - x. With a = 0.1 and x = 0.3 the view would pass the
    // pole, so x is cut to 0.099998.
    if (a - x < polemargin) x = a - polemargin;
  }
  const double c = std::cos(x), s = std::sin(x);
  setrow(v, 1, up * c - forward * s);
  setrow(v, 2, up * s + forward * c);
  orthonormalizeview();
}

void panview(double a) {
  T3x3matrix& v = skycamera.view;
  if (const T3x3matrix* frame = upframe()) {
    T3dvector p = pole(*frame);
    normalize(p);
    const double c = p * row(v, 2);
    const double s = std::sqrt(std::max(0.0, 1.0 - c * c));
    const double h = chartview.hx;
    // Divides by the larger of h and s, which keeps the turn finite at the pole. With a = 0.01 and
    // h = 0.1, s = 0.5 gives a turn of 0.02 rad and s = 0.05 gives 0.1.
    rotateview(p, h > s ? a / h : a / s);
    return;
  }
  const T3dvector right = row(v, 0), forward = row(v, 2);
  const double c = std::cos(a), s = std::sin(a);
  setrow(v, 0, right * c + forward * s);
  setrow(v, 2, forward * c - right * s);
  orthonormalizeview();
}

void rollview(double a) {
  T3x3matrix& v = skycamera.view;
  // Forward is not mixed in, so the view direction stays while the screen turns round it.
  const T3dvector right = row(v, 0), up = row(v, 1);
  const double c = std::cos(a), s = std::sin(a);
  setrow(v, 0, right * c - up * s);
  setrow(v, 1, right * s + up * c);
  orthonormalizeview();
}
