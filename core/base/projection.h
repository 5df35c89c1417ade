// Sky projections: view-space directions to chart pixels and back, in four azimuthal projections centred on
// the view direction, with the clip codes by which every drawing layer decides what to draw.
//
// View space is the camera frame: x to the right, y up, z along the view direction (v * V of a scene vector
// with the camera's view matrix V). Vectors need not be unit length unless a comment says so. A projection-
// plane point (X, Y) is the pixel (cx + X sx, cy - Y sy); pixel (px, py) is the plane point
// ((px - cx) ux, (cy - py) uy).
//
//   kind 0 gnomonic               (X, Y) = (x, y)/z                     radius tan(theta)
//   kind 1 stereographic          (X, Y) = 2 (x, y)/(z + n)             radius 2 tan(theta/2)
//   kind 2 azimuthal equidistant  (X, Y) = (x, y) atan2(r, z)/r         radius theta
//   kind 3 orthographic           (X, Y) = (x, y)/n                     radius sin(theta)
// with n = |v|, r = sqrt(x^2 + y^2) and theta the angle from the view direction.
//
// Everything runs on the one user-interface thread; the set-up values are frame-wide globals written by
// initprojection and read by every layer. Nothing here allocates.
#pragma once

#include <cstdint>

#include "core/base/vecmath.h"

// ---- Screen geometry --------------------------------------------------------------------------------------
// The chart's screen geometry, set by the chart painter (its zoom setters and the window size); the 3-D
// clipping changes the half extents for its own duration and restores them.
struct Tchartview {
  int cx = 0, cy = 0;           // centre pixel
  double sx = 1.0, sy = 1.0;    // pixels per projection unit
  double ux = 1.0, uy = 1.0;    // projection units per pixel (1/sx, 1/sy)
  double hx = 1.0, hy = 1.0;    // half extents of the screen in gnomonic units (tangents of the half fields)
  double field = 1.5707963267948966;  // field of the longer screen side, radians
};

// ---- Projection set-up ------------------------------------------------------------------------------------
inline constexpr int gnomonic = 0;
inline constexpr int stereographic = 1;
inline constexpr int azimuthalequidistant = 2;
inline constexpr int orthographic = 3;

struct Tcornerdirection {
  double x, y;
};

// The sky-sector mesh: 5 depths (20 icosahedron faces, each split in 4 per depth). Cosine of the sector
// radius of each depth (the angle from a sector's centre within which every point of the sector lies).
inline constexpr int sectordepthcount = 5;
inline constexpr double sectorradiuscos[sectordepthcount] = {0.77181, 0.92496, 0.97941, 0.99464, 0.99859};

// The projection's state: one record with its defaults; reset() puts them back. The names below it are
// references into it.
struct Tprojectionstate {
  Tchartview chartview;
  // 0 gnomonic, 1 stereographic, 2 azimuthal equidistant, 3 orthographic. Set by the projection settings
  // dialog, the zoom setters and the painter's automatic choice. Any other value makes every dispatcher do
  // nothing: zero results, no clip bits.
  int projectionkind = gnomonic;
  // Written by initprojection:
  Tcornerdirection cornerdirection = {0.0, 0.0};  // x and y of the unit view-space direction of pixel (0, 0)
  double cornercos = 1.0;   // its z: cosine of the angle from the view direction to the corner
  double frontlimit = 1.0;  // zmin: the smallest z/n counted as inside the field
  // Per sector depth: a sector centre with view z below this is culled.
  double viewconethresholds[sectordepthcount] = {-1.0, -1.0, -1.0, -1.0, -1.0};

  void reset() { *this = Tprojectionstate{}; }
};
extern Tprojectionstate projectionstate;
inline Tchartview& chartview = projectionstate.chartview;
inline int& projectionkind = projectionstate.projectionkind;
inline Tcornerdirection& cornerdirection = projectionstate.cornerdirection;
inline double& cornercos = projectionstate.cornercos;
inline double& frontlimit = projectionstate.frontlimit;
inline double (&viewconethresholds)[sectordepthcount] = projectionstate.viewconethresholds;

// Per-frame set-up for projectionkind and chartview: the direction of the corner pixel (0, 0), frontlimit
// and the sector-culling thresholds. Run at the start of every frame after the geometry is set, and when
// the field changes.
//   frontlimit: gnomonic cornercos; stereographic cornercos - 0.025, at least -0.9; azimuthal equidistant
//   cornercos - 0.025; orthographic cornercos - 0.025, at least 1e-7.
//   viewconethresholds[d] = a c - sqrt(2 - a^2 - c^2) (or -1 when the root is imaginary), a the sector-
//   radius cosine of depth d and c = frontlimit: never above the cosine of the field radius plus the sector
//   radius, so no sector reaching into the field is culled.
void initprojection();

// ---- Forward projections ----------------------------------------------------------------------------------
struct Tpixel {
  int x, y;
};
struct Tpixeld {
  double x, y;
};
struct Tpixelf {
  float x, y;
};

// Pixel of a view-space vector, truncated towards zero. Far off-screen results are clamped to
// +-pixelclamp, so callers may add sizes without overflow. Gnomonic does not test z: a point behind the
// observer still yields a pixel (its clip code lacks bit 16); stereographic sends the antipode of the view
// direction to the centre pixel.
inline constexpr int pixelclamp = 1 << 30;
Tpixel project(double x, double y, double z);
Tpixeld projectd(double x, double y, double z);
Tpixelf projectdf(double x, double y, double z);  // computed in double, rounded to float
Tpixel projectf(float x, float y, float z);       // computed in float
inline Tpixel project(const T3dvector& v) { return project(v.x, v.y, v.z); }
inline Tpixeld projectd(const T3dvector& v) { return projectd(v.x, v.y, v.z); }
inline Tpixelf projectdf(const T3dvector& v) { return projectdf(v.x, v.y, v.z); }
inline Tpixel projectf(const T3fvector& v) { return projectf(v.x, v.y, v.z); }
// False when the view-space vector v surely lands outside the pixel rectangle x0..x1, y0..y1, told without the
// angle the azimuthal equidistant projection needs (from theta >= 3 sin(theta) / (2 + cos(theta))); true when it
// may land inside, and always for the other projections, whose pixels cost little.
bool maylandwithin(const T3dvector& v, double x0, double y0, double x1, double y1);

// ---- Inverse projections ----------------------------------------------------------------------------------
// View-space direction under a pixel (not always unit length: gnomonic (X, Y, 1), azimuthal equidistant of
// length rho; the stereographic result is unit). Orthographic pixels outside the unit circle give z = 0.
T3dvector unproject(int px, int py);
T3fvector unprojectf(int px, int py);
// The gnomonic inverse of a pixel with fractions, whatever projectionkind says: (X, Y, 1). Used by the
// 3-D renderer.
T3dvector gnomonicunprojectd(double px, double py);

// ---- Scale and clip codes ---------------------------------------------------------------------------------
// Local scale factor of the projection at a view-space vector: gnomonic 1/z; stereographic 2/(n + z)
// (1 at the antipode); azimuthal equidistant and orthographic 1/n.
double projectionscale(const T3dvector& v);

// Clip bits of a view-space vector, ORed into code (never cleared: callers start from 0).
//   gnomonic: 1 below the top edge (y < hy z), 2 above the bottom edge (y > -hy z), 4 left of the right edge
//   (x < hx z), 8 right of the left edge (x > -hx z), 16 in front (z > 1e-7); 31 = on screen and in front.
//   stereographic: 31 when z > zmin n.
//   azimuthal equidistant: 31 when z >= zmin n; else 16 when z >= -n/2.
//   orthographic: 15 when z > zmin n; 16 added when z > 1e-7 n.
// For the non-gnomonic projections 31 means inside the cone through the screen corners (with a margin),
// 16 alone in front but outside it, 0 not drawable.
inline constexpr int clipinside = 31;
inline constexpr int clipfront = 16;
void clipcode(double x, double y, double z, int& code);
void clipcodef(float x, float y, float z, int& code);
void clipcodeb(double x, double y, double z, std::uint8_t& code);
inline void clipcode(const T3dvector& v, int& code) { clipcode(v.x, v.y, v.z, code); }
inline void clipcodef(const T3fvector& v, int& code) { clipcodef(v.x, v.y, v.z, code); }
inline void clipcodeb(const T3dvector& v, std::uint8_t& code) { clipcodeb(v.x, v.y, v.z, code); }

// Bit 16 of a clip code: the point is in front of the observer (every projection).
inline int infront(int code) { return code & clipfront; }
