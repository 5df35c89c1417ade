// Positions and magnitudes of star and deep-sky records, read in place from their bytes.
//
// Every vector is in metres in the J2000 scene frame (sky/records.h, UNITS): the result is the object's
// position relative to the Sun; subtract the camera position for the position the observer sees.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/vecmath.h"

// Position of the star record at `record` (its block ends at `end`) `days` days after J2000.0 (TT), with the
// double-star orbit evaluated at Julian date `jd`:
//   1. the precise position (field 11) when present, else the head's float position widened;
//   2. plus the proper motion (field 0, metres per day) times `days`;
//   3. plus, for a double star's companion (field 24), the orbital offset x P + y Q, with
//      M = (jd - T) / P_days * 2 pi, E = kepler(M, e), x = (cos E - e) a, y = sqrt((1 + e)(1 - e)) sin E a,
//      formed in single precision as the field is.
// False (out untouched) when the record does not lie inside its block.
bool starrecordposition(const std::uint8_t* record, const std::uint8_t* end, double days, double jd, T3dvector& out);
// The same position from the record's fields, found by the caller (each null when the record lacks it): the
// one computation of a star's place, shared by the stars layer that draws it and the search that picks it.
// `primary` (may be null) gets the position without the companion's orbital offset (steps 1 and 2).
T3dvector starposition(const std::uint8_t* record, const std::uint8_t* precise, const std::uint8_t* motion,
                       const std::uint8_t* orbit, double days, double jd, T3dvector* primary = nullptr);
// Step 3 alone: the companion's offset of a double-star orbit field at Julian date `jd` (0 for an orbit whose
// period is 0 or not finite, or whose eccentricity is outside 0..1).
T3fvector starorbitoffset(const std::uint8_t* orbit, double jd);
// Position of the deep-sky record: its float position widened. False when the head runs past `end`.
bool deepskyrecordposition(const std::uint8_t* record, const std::uint8_t* end, T3dvector& out);

// The distance term of a magnitude seen from far away: 2.5 log10(|relative| / |position|) in 1/100 mag
// (108.57362047581293 ln of the ratio), truncated toward zero; 0 for a zero vector.
int farobserverterm(const T3dvector& position, const T3dvector& relative);

// Magnitudes in 1/100 mag: the record's stored magnitude, plus farobserverterm when `far` is set (the camera
// is more than 0.1 light-year from the observer's body). `camera` is the camera position. False when the
// record does not lie inside its block.
bool starcurrentmagnitude(const std::uint8_t* record, const std::uint8_t* end, double days, double jd, bool far,
                           const T3dvector& camera, int& mag);
bool deepskycurrentmagnitude(const std::uint8_t* record, const std::uint8_t* end, bool far, const T3dvector& camera,
                            int& mag);

// ---- Any object ------------------------------------------------------------------------------------------------
struct Object;

// Position of any object (scene frame, metres) at the chart clock (currentjd, days_since_j2000):
//   stars and deep-sky objects from their record (the copy they carry, else the one in the sector store);
//   bodies their table position; asteroids, comets and artificial satellites computed for currentjd from
//   their row (or from their copy when the row is gone); constellation labels 1e35 times their direction;
//   surface features surfacefeatureposition of their copy.
// With `relative` the camera position is subtracted. False (out untouched) when the object is the empty
// reference or its record cannot be had. Stars, deep-sky objects, bodies and minor bodies get no aberration
// here (objectdirection in core/model/skymodel.h adds it); surface features carry it already.
bool objectposition(const Object& object, T3dvector& out, bool relative);
// The same at the Julian date jdtt (days since J2000 = jdtt - 2451545): the sky model's hook for the locked
// object (core/model/skymodel.h, skyhooks.objectposition). 1 when written.
int objectpositionat(const Object& object, double jdtt, T3dvector& out);
// The sky position of a surface-feature copy (sky/objectrecords.h): the body-fixed point turned by its
// body's orientation and added to the body's position when the body's details are visible, else the position
// of the first body up its chain of primaries whose details are; then the observer's aberration. Stored
// into the copy's bytes 16-39 and returned. A copy shorter than its head is left alone (zero vector).
T3dvector surfacefeatureposition(std::vector<std::uint8_t>& copy);

// Magnitude in 1/100 mag: stars the variable-star magnitude at currentjd (or the stored one), deep-sky
// objects the stored one, both plus farobserverterm while observer_far is set; bodies their current
// magnitude; asteroids and comets the computed one of their row or copy; labels, satellites and surface
// features 9999. False when the object or its record cannot be had.
bool objectmagnitude(const Object& object, int& mag);
