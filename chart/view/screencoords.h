// Between sky directions and the screen: angle labels, directions of any frame to chart pixels and back,
// longitudes and latitudes in a frame, and the angle between two directions.
//
// Frames: every conversion takes a frame matrix (core/base/frames.h); v * F turns frame coordinates into scene
// coordinates, F * v the reverse. Pass identitymatrix for scene directions, j2000matrix, equatormatrix,
// horizonmatrix, eclipticmatrix or galacticmatrix for the others.
// Longitude and latitude in a frame: frame coordinates (cos b cos l, sin b, cos b sin l) of a unit direction;
// y is the frame's pole, l runs from +x towards +z in [0, 2 pi), b in [-pi/2, pi/2]. Radians throughout.
// View coordinates of a scene direction s: (s . right, s . up, s . forward) with the rows of skycamera.view.
//
// These functions read the camera (core/solarsystem/observer.h), the projection and chartview (core/base/projection.h); they
// keep no state, never draw and never allocate. Every direction-to-screen call makes one clipcode call and
// at most one projection call.
#pragma once

#include <cstddef>

#include "core/base/vecmath.h"

// ---- Angle label ----------------------------------------------------------------------------------------------

// Writes the short chart label of |angle| (radians) into `text` (size bytes, NUL-terminated) and returns its
// length. The angle is rounded to hundredths of an arcsecond; the largest non-zero unit chooses the form:
//   degrees >= 10 "45°"; 1..9 "2° 40'" (minutes cut to tens); minutes >= 10 "30'"; 1..9 "05' 30''" (seconds
//   cut to tens); seconds >= 10 "12''"; 1..10 "2.5''"; below 1 "0.25''".
// The degree sign is the Windows-1252 byte 0xB0. Sixteen bytes hold the label of any angle up to a full
// turn; a longer label is cut to fit. An angle that is not finite gives the empty label.
int anglelabel(char* text, std::size_t size, double angle);

// ---- Direction to screen ----------------------------------------------------------------------------------------
// Each returns the clip code of the direction (core/base/projection.h: 31 inside the screen, bit 16 in front) and
// writes the pixel only when the direction lies in front; otherwise x and y keep what they held.

int directiontoscreen(const T3fvector& direction, int& x, int& y, const T3x3matrix& frame);
int directiontoscreend(const T3fvector& direction, double& x, double& y, const T3x3matrix& frame);
int vectortoscreen(const T3dvector& direction, int& x, int& y, const T3x3matrix& frame);
int vectortoscreend(const T3dvector& direction, double& x, double& y, const T3x3matrix& frame);

// ---- Screen to direction ----------------------------------------------------------------------------------------

// The unit direction, in the frame's coordinates, seen at pixel (x, y) (a zero direction stays zero).
void screentodirection(T3fvector& direction, int x, int y, const T3x3matrix& frame);
void screentovector(T3dvector& direction, int x, int y, const T3x3matrix& frame);
// Longitude and latitude in the frame of the direction seen at pixel (x, y).
void screentoangles(double& longitude, double& latitude, int x, int y, const T3x3matrix& frame);

// ---- Angles and vectors -------------------------------------------------------------------------------------------

// The unit scene direction of longitude and latitude in the frame.
void anglestovector(T3dvector& direction, double longitude, double latitude, const T3x3matrix& frame);
// Longitude and latitude in the frame of the scene vector v (any length but zero). The frame's pole has
// longitude 0.
void vectortoangles(double& longitude, double& latitude, const T3dvector& v, const T3x3matrix& frame);
// The angle between two vectors in [0, pi], atan2(|a x b|, a . b): accurate for tiny and for nearly opposite
// directions. Neither needs unit length; neither may be zero. The float form sums in double.
double anglebetween(const T3dvector& a, const T3dvector& b);
double anglebetweenf(const T3fvector& a, const T3fvector& b);

// Sine and cosine of an angle in degrees (the orbits layer's float angles).
double sindeg(float degrees);
double cosdeg(float degrees);
