// Positions and magnitudes of star and deep-sky records, read in place from their bytes.
//
// Every vector is in metres in the J2000 scene frame (sky/records.h, UNITS): the result is the object's
// position relative to the Sun; subtract the camera position for the position the observer sees.
#pragma once

#include <cstdint>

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
