// Magnitudes of the bodies seen from the camera, occultations and eclipsed satellites.
//
// The sky update (core/model/skymodel.h) calls updatemagnitudes after each recomputation of the body table;
// the satellite tests read the planets' shadow frames of core/solarsystem/scene.h.
#pragma once

#include <cstdint>

#include "core/base/vecmath.h"

struct Tbody;

// Current magnitudes are int16 in 1/100 mag; two values are markers:
inline constexpr std::int16_t magnitudeocculted = 9999;  // hidden behind a nearer body
inline constexpr std::int16_t magnitudeeclipsed = 9998;  // a satellite in its planet's shadow

// Sets and returns the magnitude of a body (not the Sun) seen from the camera: H + 5 log10(r Delta)
// - 2.5 log10 k with k = (0.99 cos(phase) + 1.01)/2 (r, Delta in AU). A body at the camera or at the Sun keeps
// its magnitude.
std::int16_t bodymagnitude(Tbody& body);
// Magnitudes of bodies 1..33 whose details are visible (not the barycentre, not the observer's own body
// unless observer_in_space) and of the Sun (H(Sun) + 5 log10 of the camera's distance in AU).
void updatemagnitudes();
// The same for the bodies that `rows` selects (bit r for row r), the Sun included
// when bit 0 is set.
void updatemagnitudesof(std::uint64_t rows);
// Sets body k's magnitude to 9999 when another body whose details are visible is nearer and hides it.
void checkoccultations(int k);
// For a satellite k (12..33), the shadow test against its planet's shadow frame (planetshadows, core/solarsystem/scene.h):
// 12-19 Saturn, 20-24 Uranus, 25 Pluto, 26-29 Jupiter, 30-31 Mars, 32-33 Neptune. Other indices: nothing.
void checksatelliteshadow(int k);
// Sets body k's magnitude to 9998 when its apparent position lies in the shadow cylinder given by the planet's
// position P (camera axes), the unit Sun direction u and the normalising matrix N of a planet shadow record.
void satelliteinshadow(int k, const T3dvector& P, const T3dvector& u, const T3x3matrix& N);
