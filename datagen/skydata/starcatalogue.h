// Reader of the binary zone star catalogues of the source package (the Hipparcos, Tycho-2 and NOMAD
// compilation in four files of zone levels 0..3).
//
// File: eight little-endian int32 (magic 0x835F040A, record type, major and minor version, zone level L,
// lowest magnitude and magnitude range in milli-magnitudes, magnitude steps), then 20 * 4^L uint32 star
// counts, zone 0 first, then the records zone by zone. Record type 0 (28 bytes): uint24 HIP number,
// uint8 component index, int32 x0, x1 (position in the zone's tangent plane), uint8 B-V index, uint8
// magnitude index, uint16 spectral-type index, int32 dx0, dx1 (yearly motion, 0.1 mas), int32 parallax
// (0.01 mas). Type 1 (10 bytes, one 80-bit little-endian number): x0 bits 0-19, x1 20-39, dx0 40-53,
// dx1 54-67 (signed), B-V index 68-74, magnitude index 75-79. Type 2 (6 bytes, no motion): x0 bits 0-17,
// x1 18-35, B-V 36-42, magnitude 43-47.
//
// The zones: the 20 faces of an icosahedron (vertices (+-a, +-b, 0) and cyclic, b = 1 / sqrt(1 + G^2),
// a = G b, G the golden ratio) split four ways per level by the normalised edge midpoints. In the zone with
// corners c0, c1, c2 the centre is c = n(c0 + c1 + c2), the axes a0 = n(z x c) (east) and a1 = c x a0
// (north); tangent-plane coordinates are xi = x0 s_L / M, eta = x1 s_L / M with s_L = (3 - sqrt 5) / 2^L and
// M = 2^31 - 1, 2^19 - 1 or 2^17 - 1 by record type, and the direction is n(c + xi a0 + eta a1), J2000
// equatorial (x towards RA 0h, y towards 6h, z north). The motion dx0, dx1 was made from the catalogue's
// mu_alpha* and mu_delta taken as rates of the direction cosines along a0 and a1; they are recovered along
// the star's own east and north.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/vecmath.h"

// One star as decoded (no corrections applied).
struct Tcataloguestar {
  std::int32_t hip = 0;          // Hipparcos number, 0 when none
  std::uint8_t component = 0;    // index into the component labels, 0 = none
  std::uint16_t spectrum = 0;    // index into the spectral-type lines, 0 = none
  double rightascension = 0;     // radians, J2000, 0..2 pi
  double declination = 0;        // radians, J2000
  double vmagnitude = 0;         // as stored (truncated to its 0.05-mag step)
  double colourindex = 0;        // B-V
  double pmra = 0;               // mu_alpha * cos(delta), mas per Julian year
  double pmdec = 0;              // mu_delta, mas per Julian year
  double parallax = 0;           // mas, 0 = none
  std::int8_t level = 0;         // zone level of the source file
  std::int32_t zone = 0;         // zone the record was filed under
};

// A decoded file: its level and its stars in file order.
struct Tcataloguefile {
  int recordtype = 0;
  int level = 0;
  std::vector<Tcataloguestar> stars;
};

// Corners of every zone of a level (20 * 4^level zones) as unit vectors in the catalogue's equatorial
// frame, zone order as in the files.
struct Tzone {
  T3dvector corner[3];
};
std::vector<Tzone> cataloguezones(int level);

// Decodes a whole catalogue file image. 0, or -1 with a sentence in `error`: wrong magic, unknown record
// type or level, counts that do not match the size.
int decodecataloguefile(const std::vector<std::uint8_t>& bytes, Tcataloguefile& out, std::string& error);
// Reads and decodes the file at `path`.
int readcataloguefile(const std::string& path, Tcataloguefile& out, std::string& error);

// Equatorial unit vector of (RA, Dec) in the catalogue's frame (x towards RA 0h, z north).
T3dvector equatorialvector(double rightascension, double declination);
