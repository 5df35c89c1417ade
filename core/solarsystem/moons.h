// The satellite theories of the planets: the Galilean satellites (Lieske's theory in Meeus's abridged
// series), the eight classical satellites of Saturn (TASS 1.7, series read from "dati\sat_sat.dat"), the
// five of Uranus (GUST86), and the satellites of Mars and Neptune (precessing Keplerian ellipses).
//
// Each theory has two layers: an offset function that gives the satellites' positions relative to their
// planet in the theory's own reference frame (scene axis order: y is the frame's pole, longitude from +x
// towards +z), and the body-table routine that turns those offsets into the scene frame, adds the
// planet's position and stores each satellite's position and position one second earlier.
//
// Dates are Julian days in TT; the theories apply no light time of their own. Everything runs on the
// user-interface thread.
#pragma once

#include <cstdio>
#include <string>

#include "core/base/vecmath.h"
#include "core/solarsystem/bodies.h"

// ---- Galilean satellites ------------------------------------------------------------------------------------

// Offsets of Io, Europa, Ganymede and Callisto from Jupiter at jdtt, referred to the mean ecliptic and
// equinox of date: positions in metres and velocities (the motion of the mean longitudes only, as the
// theory gives them) in metres per day.
void galileanoffsets(double jdtt, T3dvector position[4], T3dvector velocity[4]);

// ---- Satellites of Saturn --------------------------------------------------------------------------------

// Number of TASS satellites: Mimas, Enceladus, Tethys, Dione, Rhea, Titan, Hyperion, Iapetus.
inline constexpr int saturnmooncount = 8;
inline constexpr int hyperionindex = 6;

// Series counts of "dati\sat_sat.dat" (A, B, C, D, E per satellite), as the file's header gives them.
struct Tsaturnseriescounts {
  int a[saturnmooncount], b[saturnmooncount], c[saturnmooncount], d[saturnmooncount], e[saturnmooncount];
};

// Reads the TASS series from "dati\sat_sat.dat" (once; later calls return the first result). 0 on success;
// -1 when the file cannot be opened, -3 when it is truncated, longer than its counts say, or holds a
// count or value out of range. On failure the reason is in saturnserieserror() and is reported once on
// the standard error stream.
int loadsaturnseries();
const std::string& saturnserieserror();
// The counts of the loaded series (zeros before a successful load).
const Tsaturnseriescounts& saturnseriescounts();
// Forgets the loaded series and the failure, so that the next call reads the file again (tests, reload).
void resetsaturnseries();
// Reads a series file from an open binary stream (exposed for tests of the format). 0, -3 as above.
int readsaturnseries(std::FILE* file, std::string& error);

// Offsets of the eight satellites from Saturn at jdtt in the ecliptic and equinox of J2000 (scene axis
// order): positions in metres, velocities in metres per second. 0, or the negative result of
// loadsaturnseries (the outputs are then untouched).
int saturnoffsets(double jdtt, T3dvector position[saturnmooncount], T3dvector velocity[saturnmooncount]);

// ---- Satellites of Uranus --------------------------------------------------------------------------------------

// Offsets of Miranda, Ariel, Umbriel, Titania and Oberon from Uranus at jdtt in the B1950 equator and
// equinox (scene axis order): positions in metres, velocities in metres per second.
void uranusoffsets(double jdtt, T3dvector position[5], T3dvector velocity[5]);

// ---- Satellites of Mars and Neptune ---------------------------------------------------------------------

// Offsets of Phobos and Deimos (Mars), Triton and Nereid (Neptune) from their planet at jdtt in the J2000
// equator (before j2000matrix), metres; when position1s is not null, also the offsets one second earlier
// (recomputed in full, with the same reference plane).
void marsoffsets(double jdtt, T3dvector position[2], T3dvector position1s[2] = nullptr);
void neptuneoffsets(double jdtt, T3dvector position[2], T3dvector position1s[2] = nullptr);

// ---- The theories in the body table -----------------------------------------------------------------------

// Each routine computes its satellites at jdtt and stores, for each member record in the theory's order,
// position = planet's position + offset and position one second earlier = planet's position one second
// earlier + the offset one second earlier; the planet's record must already hold its values for jdtt.
// The offsets reach the scene frame through eclipticmatrix (Jupiter: the mean ecliptic of date, of the
// last calcframes), eclipticj2000matrix (Saturn), b1950matrix (Uranus) and j2000matrix (Mars, Neptune).
// The body-table update installs them as its satellite theories (core/solarsystem/bodies.h).
//   Jupiter: Io, Europa, Ganymede, Callisto (bodies 26-29).
void jupitersatellites(double jdtt, Tbody* const satellites[], const Tbody& planet);
//   Saturn: Mimas ... Iapetus (bodies 12-19). 0, or the failure of loadsaturnseries: the satellites are then
//   placed at the planet's centre.
int saturnsatellites(double jdtt, Tbody* const satellites[], const Tbody& planet);
//   Uranus: Miranda, Ariel, Umbriel, Titania, Oberon (bodies 20-24).
void uranussatellites(double jdtt, Tbody* const satellites[], const Tbody& planet);
//   Mars: Phobos, Deimos (bodies 30, 31); Neptune: Triton, Nereid (bodies 32, 33).
void marssatellites(double jdtt, Tbody* const satellites[], const Tbody& planet);
void neptunesatellites(double jdtt, Tbody* const satellites[], const Tbody& planet);
