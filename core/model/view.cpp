// View orientation and the horizon frame.
#include "core/model/view.h"

#include <cmath>

#include "core/base/frames.h"
#include "core/base/projection.h"
#include "core/solarsystem/bodies.h"
#include "core/solarsystem/observer.h"

constinit Tvieworientation vieworientation;

namespace {

T3dvector row(const T3x3matrix& m, int i) { return matrixrow(m, i); }
void setrow(T3x3matrix& m, int i, const T3dvector& v) { setmatrixrow(m, i, v); }
// The middle column of a frame matrix: the frame's pole in scene coordinates.
T3dvector pole(const T3x3matrix& f) { return matrixcolumn(f, 1); }

// The frame the view is kept in for pointing_mode 0..2, or null.
const T3x3matrix* pointingframe() {
  switch (pointing_mode) {
    case 0: return &j2000matrix;
    case 1: return &equatormatrix;
    case 2: return &horizonmatrix;
    default: return nullptr;
  }
}

// New right and up for a unit forward direction, from the old axes.
void aimview(const T3dvector& forward) {
  T3x3matrix& v = skycamera.view;
  T3dvector right = row(v, 1) % forward;
  if (norm2(right) > 0) {
    normalize(right);
  } else {
    const T3dvector other = forward % T3dvector(0, 1, 0);
    right = norm2(other) > 0 ? other * (1.0 / norm(other)) : row(v, 0);
  }
  setrow(v, 0, right);
  setrow(v, 1, forward % right);
  setrow(v, 2, forward);
}

}  // namespace

void setviewdirection(const T3fvector& direction) {
  T3fvector f = direction;
  normalize(f);
  aimview(T3dvector(f));
}

void setviewdirectiond(const T3dvector& direction) {
  T3dvector f = direction;
  normalize(f);
  aimview(f);
}

void centreonpick() {
  const T3fvector v = unprojectf(mouseposition.x, mouseposition.y);
  const T3x3matrix& m = skycamera.view;
  // vx right + vy up + vz forward, in single precision.
  T3fvector d;
  d.x = static_cast<float>(v.x * static_cast<float>(m.m[0]) + v.y * static_cast<float>(m.m[3]) +
                           v.z * static_cast<float>(m.m[6]));
  d.y = static_cast<float>(v.x * static_cast<float>(m.m[1]) + v.y * static_cast<float>(m.m[4]) +
                           v.z * static_cast<float>(m.m[7]));
  d.z = static_cast<float>(v.x * static_cast<float>(m.m[2]) + v.y * static_cast<float>(m.m[5]) +
                           v.z * static_cast<float>(m.m[8]));
  if (norm2(d) > 0) setviewdirection(d);
}

void storeviewinframe() {
  const T3x3matrix* f = pointingframe();
  if (!f) return;
  viewframematrix = transpose(skycamera.view) * transpose(*f);
}

void restoreviewfromframe() {
  const T3x3matrix* f = pointingframe();
  if (!f) return;
  skycamera.view = transpose(viewframematrix * *f);
}

void keepviewupright() {
  T3x3matrix& v = skycamera.view;
  const T3dvector forward = row(v, 2);
  if (orientation_mode == 0) {
    setrow(v, 0, row(v, 1) % forward);
  } else {
    const T3x3matrix* f = nullptr;
    switch (orientation_mode) {
      case 1: f = &horizonmatrix; break;
      case 2: f = &j2000matrix; break;
      case 3: f = &eclipticj2000matrix; break;
      case 4: f = &equatormatrix; break;
      case 5: f = &galacticmatrix; break;
      default: break;
    }
    if (f) {
      T3dvector right = pole(*f) % forward;
      if (norm2(right) == 0) return;  // looking along the pole: nothing defines up
      normalize(right);
      T3dvector up = forward % right;
      normalize(up);
      right = up % forward;
      normalize(right);
      setrow(v, 0, right);
      setrow(v, 1, up);
    }
  }
  if (mirror_view & 1) setrow(v, 0, -row(v, 0));
}

void calchorizonframe() {
  if (observer_body < 0 || observer_body >= bodycount) return;
  const double sp = std::sin(observer_latitude), cp = std::cos(observer_latitude);
  const double sl = std::sin(observer_longitude), cl = std::cos(observer_longitude);
  const T3x3matrix d(-1, 0, 0, 0, 1, 0, 0, 0, -1);
  const T3x3matrix rphi(sp, cp, 0, -cp, sp, 0, 0, 0, -1);
  const T3x3matrix rl(cl, 0, sl, 0, 1, 0, -sl, 0, cl);
  horizonmatrix = d * rphi * rl * *bodytable[observer_body].orientation;
}
