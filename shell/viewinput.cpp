// The sky view's input rules.
#include "shell/viewinput.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <Qt>

#include "core/base/frames.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180.0;
constexpr double maxlongitudestep = 15.0 * degree;        // radians a drag step may turn about the pole
constexpr double latitudelimit = pi / 2 - 2e-6;           // the view stops this close to the frame's poles

T3dvector row(const T3x3matrix& m, int i) { return {m.m[3 * i], m.m[3 * i + 1], m.m[3 * i + 2]}; }
void setrow(T3x3matrix& m, int i, const T3dvector& v) {
  m.m[3 * i] = v.x;
  m.m[3 * i + 1] = v.y;
  m.m[3 * i + 2] = v.z;
}

T3dvector unit(const T3fvector& v) {
  T3dvector d(v);
  d.Normalize();
  return d;
}

// Turns the three rows by +angle (right-handed) about the unit scene axis.
void turnrows(T3x3matrix& rows, const T3dvector& axis, double angle) {
  T3x3matrix turn;
  turn.SetRotation(axis, angle);
  for (int i = 0; i < 3; ++i) setrow(rows, i, turn * row(rows, i));
}

// Keeps the rows orthonormal (forward kept, right made perpendicular, up rebuilt on the side it was: the rows of
// a mirrored chart are a left-handed set).
void orthonormalise(T3x3matrix& rows) {
  T3dvector forward = row(rows, 2);
  forward.Normalize();
  T3dvector right = row(rows, 0);
  right = right - forward * (right * forward);
  right.Normalize();
  T3dvector up = forward % right;
  if (up * row(rows, 1) < 0.0) up = -up;
  setrow(rows, 0, right);
  setrow(rows, 1, up);
  setrow(rows, 2, forward);
}

// Longitude (atan2(z, x)) and latitude of a scene direction in a frame (F * v gives frame coordinates).
void frameangles(const T3x3matrix& frame, const T3dvector& v, double& longitude, double& latitude) {
  const T3dvector c = frame * v;
  longitude = std::atan2(c.z, c.x);
  latitude = std::atan2(c.y, std::hypot(c.x, c.z));
}

}  // namespace

Twheel wheelnotches(int accumulator, int delta) {
  accumulator += delta;
  const int notches = accumulator / 120;  // towards zero
  return {accumulator - 120 * notches, notches};
}

bool rubberbandzooms(const Trubberband& band) {
  return std::abs(band.x1 - band.x0) >= 10 || std::abs(band.y1 - band.y0) >= 10;
}

void rubberbandcentre(const Trubberband& band, int& x, int& y) {
  x = (band.x0 + band.x1) / 2;
  y = (band.y0 + band.y1) / 2;
}

int closestzoomstep(double target, const std::function<double(int)>& cornerangle, int laststep) {
  int best = 0;
  double bestdifference = 0.0;
  for (int step = 0; step <= laststep; ++step) {
    const double difference = std::fabs(cornerangle(step) - target);
    if (step == 0 || difference < bestdifference) {
      best = step;
      bestdifference = difference;
    }
  }
  return best;
}

double anglebetweenview(const T3dvector& a, const T3dvector& b) {
  // atan2 of the cross and dot products: exact for small and for near-opposite angles alike.
  return std::atan2(length(a % b), a * b);
}

T3dvector viewtoscene(const T3dvector& v, const T3x3matrix& camera) {
  return row(camera, 0) * v.x + row(camera, 1) * v.y + row(camera, 2) * v.z;
}

Tclickaction leftclickaction(bool popupopen, int found, bool dragging) {
  if (popupopen) return Tclickaction::closepopup;
  if (found <= 0) return dragging ? Tclickaction::none : Tclickaction::rubberband;
  return found == 1 ? Tclickaction::chooseone : Tclickaction::popup;
}

int infowindowx(bool clickonright, int halfdesktopwidth) { return clickonright ? 10 : halfdesktopwidth + 10; }

bool advancesslideshow(int key) {
  switch (key) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta: case Qt::Key_AltGr:
    case Qt::Key_Pause: case Qt::Key_CapsLock: case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Escape:
    case Qt::Key_F11: case Qt::Key_unknown: case 0:
      return false;
    default:
      return true;
  }
}

const T3x3matrix& dragframe(int orientationmode) {
  switch (orientationmode) {
    case 1: return horizonmatrix;
    case 3: return eclipticj2000matrix;
    case 4: return equatormatrix;
    case 5: return galacticmatrix;
    default: return j2000matrix;
  }
}

void begindrag(Tdrag& drag, const T3fvector& start, const T3x3matrix& camera) {
  drag.start = tofloat(unit(start));
  drag.axes = camera;
}

void dragturnview(Tdrag& drag, const T3fvector& qf, T3x3matrix& camera, int orientationmode, bool mirrored) {
  drag.dragging = true;
  const T3dvector q = unit(qf);
  const T3dvector start = unit(drag.start);
  // Each step turns the camera from where the previous step left it.
  T3x3matrix rows = camera;
  const T3dvector g = viewtoscene(start, rows);  // the sky that was under the pointer
  const T3dvector h = viewtoscene(q, rows);      // the sky under the pointer now

  if (orientationmode == 0) {
    // Free: the camera turns about h x g by the angle between them, which brings the sky at g under the pointer.
    T3dvector axis = h % g;
    const double s = length(axis);
    if (s > 0.0) {
      axis.Normalize();
      turnrows(rows, axis, std::asin(std::min(1.0, s)));
      orthonormalise(rows);
      camera = rows;
    }
  } else {
    // Upright: a tilt about the screen's x axis for the latitude, then a turn about the frame's pole for the
    // longitude; the pole stays in the screen's vertical plane.
    const T3x3matrix& frame = dragframe(orientationmode);
    double lg, pg, lh, ph, lv, pv;
    frameangles(frame, g, lg, pg);
    frameangles(frame, h, lh, ph);
    frameangles(frame, row(rows, 2), lv, pv);
    if (lh + pi < lg) lg -= 2 * pi;
    if (lh - pi > lg) lg += 2 * pi;
    if (std::fabs(lg - lh) > maxlongitudestep) lh = lh >= lg ? lg + maxlongitudestep : lg - maxlongitudestep;
    double dphi = ph - pg;
    if (pv - dphi >= latitudelimit) dphi = pv - latitudelimit;
    if (pv - dphi <= -latitudelimit) dphi = pv + latitudelimit;
    // The right row points the other way in a mirrored chart.
    turnrows(rows, row(rows, 0), mirrored ? -dphi : dphi);
    const T3dvector pole(frame.m[1], frame.m[4], frame.m[7]);
    turnrows(rows, pole, lh - lg);
    orthonormalise(rows);
    camera = rows;
  }
  drag.axes = camera;
  drag.start = tofloat(q);
}
