// Angle labels and the conversions between directions, angles and the screen.
#include "chart/view/screencoords.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/base/projection.h"
#include "core/solarsystem/observer.h"

namespace {

// One degree is 3600 arcseconds, so 360000 hundredths; an angle of pi/180 radians times this
// constant gives 360000.
constexpr double hundredthspersradian = 180.0 / std::numbers::pi * 360000.0;  // 0.01" per radian

// The length of a label that snprintf wrote into `size` bytes (cut to fit).
int labellength(std::size_t size, int n) {
  // snprintf returns a negative number on an error, and on a cut text the length it would have
  // needed, not the length written. The result is at most size - 1 because of the terminating NUL,
  // so size must be at least 1; anglelabel returns early on 0.
  if (n < 0) n = 0;
  if (static_cast<std::size_t>(n) >= size) n = static_cast<int>(size) - 1;
  return n;
}

// The view coordinates of a scene vector.
T3dvector toview(const T3dvector& scene) { return scene * skycamera.view; }

// The scene direction of a view-space direction: vx right + vy up + vz forward.
T3dvector fromview(const T3dvector& v) { return skycamera.view * v; }

// Shared by the four public forms, which differ only in the projection they pass in and so in the
// type of x and y.
template <class Tout, class Tproject>
int toscreen(const T3dvector& direction, Tout& x, Tout& y, const T3x3matrix& frame, Tproject projectfn) {
  // Two steps: the frame matrix takes the direction to scene coordinates, then the camera takes it
  // to view coordinates, which clipcode and the projection work on.
  const T3dvector v = toview(direction * frame);
  int code = 0;
  clipcode(v, code);
  if (infront(code)) {
    const auto p = projectfn(v);
    x = p.x;
    y = p.y;
  }
  return code;
}

// Works on a normalized copy, so callers may pass a vector of other than unit length.
void frameangles(const T3dvector& framedirection, double& longitude, double& latitude) {
  T3dvector f = framedirection;
  normalize(f);
  // On the frame's pole x and z are both zero and the longitude is undefined; the test fixes it at
  // 0, where atan2 could return pi for a negative zero x.
  longitude = f.x == 0.0 && f.z == 0.0 ? 0.0 : std::atan2(f.z, f.x);
  // atan2 gives -pi to pi; -pi/2, for instance, becomes 3 pi/2.
  if (longitude < 0) longitude += 2 * std::numbers::pi;
  latitude = std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z));
}

}  // namespace

// ---- Angle label ----------------------------------------------------------------------------------------------

int anglelabel(char* text, std::size_t size, double angle) {
  if (!text || size == 0) return 0;
  // Written before the finite check, so that an early return still leaves a terminated, empty
  // label.
  text[0] = '\0';
  if (!std::isfinite(angle)) return 0;
  // Hundredths of an arcsecond, rounded; kept within a long long for absurd angles.
  const double h = std::fmin(std::fabs(angle) * hundredthspersradian + 0.5, 9.0e15);
  const long long total = static_cast<long long>(h);
  // All units are split from the one rounded total, so a carry reaches the larger unit: 59.996"
  // gives total 6000, which is 1 minute and 0 seconds, and prints as 01' 00''.
  const long long degrees = total / 360000;
  const int minutes = static_cast<int>(total % 360000 / 6000);
  const double seconds = static_cast<double>(total % 6000) / 100.0;
  int n;
  if (degrees >= 10)
    n = std::snprintf(text, size, "%lld\xB0", degrees);
  else if (degrees >= 1)
    n = std::snprintf(text, size, "%lld\xB0 %02d'", degrees, minutes / 10 * 10);
  else if (minutes >= 10)
    n = std::snprintf(text, size, "%02d'", minutes);
  else if (minutes >= 1)
    n = std::snprintf(text, size, "%02d' %02d''", minutes, static_cast<int>(seconds) / 10 * 10);
  else if (seconds >= 10)
    n = std::snprintf(text, size, "%02.0f''", seconds);
  else if (seconds >= 1)
    n = std::snprintf(text, size, "%02.1f''", seconds);
  else
    n = std::snprintf(text, size, "%02.2f''", seconds);
  return labellength(size, n);
}

// ---- Direction to screen ----------------------------------------------------------------------------------------

int directiontoscreen(const T3fvector& direction, int& x, int& y, const T3x3matrix& frame) {
  return toscreen(T3dvector(direction), x, y, frame, [](const T3dvector& v) { return project(v); });
}
int directiontoscreend(const T3fvector& direction, double& x, double& y, const T3x3matrix& frame) {
  return toscreen(T3dvector(direction), x, y, frame, [](const T3dvector& v) { return projectd(v); });
}
int vectortoscreen(const T3dvector& direction, int& x, int& y, const T3x3matrix& frame) {
  return toscreen(direction, x, y, frame, [](const T3dvector& v) { return project(v); });
}
int vectortoscreend(const T3dvector& direction, double& x, double& y, const T3x3matrix& frame) {
  return toscreen(direction, x, y, frame, [](const T3dvector& v) { return projectd(v); });
}

// ---- Screen to direction ----------------------------------------------------------------------------------------

void screentodirection(T3fvector& direction, int x, int y, const T3x3matrix& frame) {
  const T3fvector v = unprojectf(x, y);
  // The reverse of toscreen: view to scene by the camera, then scene to frame.
  T3dvector d = frame * fromview(T3dvector(v));
  normalize(d);
  direction = tofloat(d);
}

void screentovector(T3dvector& direction, int x, int y, const T3x3matrix& frame) {
  T3dvector d = frame * fromview(unproject(x, y));
  normalize(d);
  direction = d;
}

void screentoangles(double& longitude, double& latitude, int x, int y, const T3x3matrix& frame) {
  // No normalize is needed here, since frameangles does it.
  frameangles(frame * fromview(unproject(x, y)), longitude, latitude);
}

// ---- Angles and vectors -------------------------------------------------------------------------------------------

void anglestovector(T3dvector& direction, double longitude, double latitude, const T3x3matrix& frame) {
  // The distance from the pole axis, which scales x and z; latitude 0 and longitude pi/2 give (0,
  // 0, 1) in the frame.
  const double c = std::cos(latitude);
  direction = T3dvector(c * std::cos(longitude), std::sin(latitude), c * std::sin(longitude)) * frame;
}

void vectortoangles(double& longitude, double& latitude, const T3dvector& v, const T3x3matrix& frame) {
  frameangles(frame * v, longitude, latitude);
}

// Here % is the cross product and * the dot product. Both scale with the two lengths, which
// therefore cancel: (1, 0, 0) and (0, 0, 2) give atan2(2, 0) = pi/2.
double anglebetween(const T3dvector& a, const T3dvector& b) { return std::atan2(length(a % b), a * b); }

double anglebetweenf(const T3fvector& a, const T3fvector& b) {
  return anglebetween(T3dvector(a), T3dvector(b));
}

// The factor is pi / 180 as a double, so the product and the sine are computed in double although
// the argument is a float.
double sindeg(float degrees) { return std::sin(degrees * 0.017453292519943295); }
double cosdeg(float degrees) { return std::cos(degrees * 0.017453292519943295); }
