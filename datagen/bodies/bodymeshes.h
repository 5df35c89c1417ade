// Meshes of the body generator: ellipsoids of the bodies' radii and ring annuli per Sun elevation, written in
// the program's text shape format (raster/bodyshapes.h).
#pragma once

#include <string>
#include <vector>

#include "core/base/vecmath.h"

namespace bodygen {

struct Tmeshpoly {
  int n = 0;
  int vertex[5] = {}, normal[5] = {};
  int facenormal = 0;
  int texture = 0;
  int uv[5][2] = {};
  std::string keywords;   // written before "text"
  int palette = -1;       // >= 0: "palette N" after the texture coordinates
  bool textured = true;
};

struct Tmesh {
  std::vector<T3dvector> vertices, normals;
  std::vector<Tmeshpoly> polys;
};

// The text shape file of a mesh.
std::string meshtext(const Tmesh& mesh);

// An ellipsoid of radii (x, y, z) in metres laid out as the renderer's sphere builder lays out a sphere: a >= 2
// segments per half turn, texture coordinates for a texture of width x height texels, the polygons' keywords
// and texture slot and palette (-1: none). With `inside` the vertices are mirrored through the centre.
Tmesh ellipsoid(double rx, double ry, double rz, int a, int width, int height, int slot, int palette,
                const std::string& keywords, bool inside);

// The ring annulus of a planet (equatorial radius re, polar rp, metres) from r0 to r1 (metres) for a Sun
// `elevation` (radians) above the ring plane, in the ring node's frame (y the pole, the Sun towards -z): `bands`
// radial bands of `slots` angular slots each, both faces, the planet's shadow cut out and lit from behind
// (raster: normals that turn away from the Sun). Texture: a strip of width x height texels running from
// texture radius t0 to t1.
Tmesh ringmesh(double re, double rp, double r0, double r1, double elevation, int bands, int slots, double t0,
               double t1, int width, int height, int slot, int palette);

// The half-angle (radians, about the anti-solar direction in the ring plane) of the planet's shadow at ring
// radius r, 0 when the shadow does not reach it.
double ringshadowangle(double re, double rp, double r, double elevation);

}  // namespace bodygen
