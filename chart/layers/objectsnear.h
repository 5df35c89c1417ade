// The objects drawn under the pointer: what a click offers and what the hover text names.
//
// objectsnear looks around the latched pointer position (mouseposition, core/model/view.h) in a fixed order of
// families, each with the room left: surface features, bodies, asteroids, comets, stars and deep-sky objects
// of the sectors near the pointer (far outside the solar system, where the painter shows the 20 root sectors,
// every root counts as near), the faint stars of the USNO field (sector -1, when the option is on and the star
// limit reaches magnitude 13; each hit carries a copy of its record, as the field is read again when the view
// moves), the records of the correction overlays, constellation labels, artificial satellites. It tests only
// what the layers draw (the same switches and limits) at the place they draw it, so a hit is always something
// on the screen. Distances are squared pixels: a point object is hit within 4 pixels (distance < 16), a label
// point within 6 (< 36), a body within its disc (at least 4 pixels), a deep-sky object within its size or,
// when it is larger than 4 pixels and has an outline, inside the outline.
//
// Afterwards the stars, bodies and minor bodies among the first 32 entries are ordered brightest first and the
// deep-sky objects among the first 32 nearest first, each class among the positions it holds.
//
// Text modes: the designation modes of sky/designations.h for stars and deep-sky objects; mode <= 1 adds the
// magnitude (and a star's colour class), mode <= 0 the position line "\r\nAR 05h35m17.30s  Dec -05 23'28.00''"
// (apparent right ascension and declination of date). Texts are Windows-1252.
#pragma once

#include <string>
#include <vector>

#include "core/base/object.h"
#include "core/base/vecmath.h"

struct Tobjecthit {
  Object object;        // stars and deep-sky objects by sector and offset, the others by row
  double distance = 0;  // squared pixels from the pointer
  std::string text;
  int magnitude = 9999;  // 1/100 mag; 9999 for labels, satellites and surface features
};

// Fills `hits` (cleared first) with at most `max` objects under the pointer; returns how many.
int objectsnear(std::vector<Tobjecthit>& hits, int max, int mode);
// The text of the first object under the pointer (empty when none); returns how many objects lie there (of
// at most 16 looked for).
int nearestobjectname(std::string& out, int mode);

// The position line of an apparent position relative to the camera (scene frame, metres).
std::string positionline(const T3dvector& apparent);
