// Reference frames: the frame matrices of the J2000 scene frame, long-term precession, the IAU 1980
// nutation, the obliquities, and the constellation of a direction.
//
// Every sky position lives in the scene frame: the J2000 mean equator and equinox with the pole on +y
// (x to the equinox, z to right ascension 90 degrees). Every other frame is a T3x3matrix F holding the
// frame's unit axes, in scene coordinates, as its columns (see core/base/vecmath.h):
//   v * F  turns coordinates given in frame F into scene coordinates,
//   F * v  turns scene coordinates into frame-F coordinates.
// In every frame y is the polar axis and longitude runs from +x towards +z.
//
// Writing Q for a rotation that takes parent coordinates to frame coordinates in the usual equatorial
// axes (X equinox, Y right ascension 90 degrees, Z pole), the frame matrix is the transpose of Q with its
// rows and columns reordered to (X, Z, Y).
#pragma once

#include <cstdint>

#include "core/base/vecmath.h"

// Nutation of the last computenutation, radians.
struct Tnutation {
  double longitude;  // delta psi, nutation in longitude
  double obliquity;  // delta epsilon, nutation in obliquity
};

// ---- The frames' state ------------------------------------------------------------------------------------
// One record; it starts as the frames of J2000 (identity frames of date, the J2000 obliquity) and reset()
// puts that back. The names below it are references into it.
struct Treferenceframes {
  // Frames of date are valid for the Julian day of the last calcframes.
  T3x3matrix j2000matrix;          // J2000 equator: identity; a situation file may restore another
  T3x3matrix precessionmatrix;     // mean equator and equinox of date (calcframes)
  T3x3matrix equatormatrix;        // true equator and equinox of date: precession and nutation
  T3x3matrix eclipticmatrix;       // mean ecliptic and equinox of date (calcframes)
  T3x3matrix eclipticdatematrix;   // the same frame as eclipticmatrix, by another product (calcframes)
  T3x3matrix eclipticj2000matrix;  // ecliptic and equinox of J2000 (constant; initj2000ecliptic)
  T3x3matrix horizonmatrix;        // observer's horizon: x north, y zenith, z east; written by calchorizonframe
  T3x3matrix galacticmatrix;       // galactic frame: x to l = 0, y the north galactic pole, z to l = 90 deg
  T3x3matrix b1875matrix;          // B1875.0 mean equator and equinox (the constellation boundaries)
  T3x3matrix b1950matrix;          // B1950.0 (FK4) mean equator and equinox; v * b1950matrix: B1950 -> scene
  // Julian millennia (TT) from J2000.0 of the last calcframes: (jd - 2451545.0) / 365250.
  double frameepoch;
  // Mean obliquity of the ecliptic of date (radians) of the last calcframes, with its sine and cosine.
  double meanobliquity, meanobliquitysin, meanobliquitycos;
  // Obliquity of the ecliptic of J2000: 0.40909260143931053 rad (84381.406173 arcsec), with sine and cosine.
  double obliquityj2000, obliquityj2000sin, obliquityj2000cos;
  Tnutation nutation;

  void reset();
};
extern Treferenceframes referenceframes;
inline T3x3matrix& j2000matrix = referenceframes.j2000matrix;
inline T3x3matrix& precessionmatrix = referenceframes.precessionmatrix;
inline T3x3matrix& equatormatrix = referenceframes.equatormatrix;
inline T3x3matrix& eclipticmatrix = referenceframes.eclipticmatrix;
inline T3x3matrix& eclipticdatematrix = referenceframes.eclipticdatematrix;
inline T3x3matrix& eclipticj2000matrix = referenceframes.eclipticj2000matrix;
inline T3x3matrix& horizonmatrix = referenceframes.horizonmatrix;
inline T3x3matrix& galacticmatrix = referenceframes.galacticmatrix;
inline T3x3matrix& b1875matrix = referenceframes.b1875matrix;
inline T3x3matrix& b1950matrix = referenceframes.b1950matrix;
inline double& frameepoch = referenceframes.frameepoch;
inline double& meanobliquity = referenceframes.meanobliquity;
inline double& meanobliquitysin = referenceframes.meanobliquitysin;
inline double& meanobliquitycos = referenceframes.meanobliquitycos;
inline double& obliquityj2000 = referenceframes.obliquityj2000;
inline double& obliquityj2000sin = referenceframes.obliquityj2000sin;
inline double& obliquityj2000cos = referenceframes.obliquityj2000cos;
inline Tnutation& nutation = referenceframes.nutation;

// ---- Tables, compiled in from the published text tables in core/data ----------------------------------------
// One term of the IAU 1980 nutation series: the multipliers of the Delaunay arguments l, l', F, D and Omega;
// the sine coefficient of delta psi (1e-4 arcsec) and its rate (1e-5 arcsec per Julian century); the cosine
// coefficient of delta epsilon (1e-4 arcsec) and its rate (1e-5 arcsec per Julian century).
struct Tnutationterm {
  std::int16_t l, lprime, f, d, omega;
  std::int16_t sine, sinerate, cosine, cosinerate;
};
// Terms 2 to 106 in their published order; the largest, term 1 (argument Omega), is added separately.
inline constexpr int nutationtermcount = 105;
extern const Tnutationterm nutationterms[nutationtermcount];

// One row of the B1875.0 constellation boundary table (Roman 1987), in its published order of decreasing
// lower declination: right ascension from ralow to below rahigh (seconds of time), declination from declow
// (units of 15 arcsec) up, and the constellation index 1..88.
struct Tconstellationboundary {
  std::int32_t ralow, rahigh, declow, constellation;
};
inline constexpr int constellationboundarycount = 357;
extern const Tconstellationboundary constellationboundaries[constellationboundarycount];

// ---- Operations ------------------------------------------------------------------------------------------
// Sets obliquityj2000 with its sine and cosine and eclipticj2000matrix, rows (1, 0, 0), (0, cos e0, sin e0),
// (0, -sin e0, cos e0). The start-up loader calls it; the values are also in force before any code runs.
void initj2000ecliptic();

// Recomputes frameepoch, meanobliquity, nutation, precessionmatrix, equatormatrix, eclipticmatrix and
// eclipticdatematrix for the Julian day jdtt (TT).
void calcframesfor(double jdtt);
// calcframesfor(currentjd): the frames of the chart clock.
void calcframes();

// precessionmatrix for frameepoch, meanobliquity and obliquityj2000 (ecliptic-based long-term precession:
// Williams 1994 with Laskar's long-term terms, blended to linear motion beyond +-10 millennia).
void buildprecession();

// Inclination of the mean ecliptic of date to the J2000 ecliptic (radians) `millennia` Julian millennia (TT)
// from J2000: the series of buildprecession, without its blend to a fixed value beyond 10 millennia.
double eclipticinclination(double millennia);

// nutation for the Julian day jdtt (TT): the IAU 1980 theory, all 106 terms.
void computenutation(double jdtt);

// Constellation of a unit direction in the scene frame: index 1..88 in the alphabetical order of the
// Latin names, found in the B1875 boundary table of Roman (1987).
int constellationof(const T3fvector& direction);
// Constellation of a B1875.0 right ascension and declination (radians).
int constellationat(double rightascension, double declination);

// ---- Geometry shared with the eclipse code -------------------------------------------------------------
// Line through `origin` along `direction` against the ellipsoid with semi-axes a, b, c along x, y, z
// (centred at 0). True: `hit` is the nearer intersection of the whole line (it may lie behind the origin).
// False: `hit` is the point of the line where (x/a)^2 + (y/b)^2 + (z/c)^2 is least. The direction must
// not be zero.
bool rayellipsoid(double a, double b, double c, const T3dvector& origin, const T3dvector& direction,
                  T3dvector& hit);
