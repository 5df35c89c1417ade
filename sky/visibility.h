// Sector visibility: which sky sectors can contribute to the current view, and which contain a direction.
//
// The mesh (sky/sectors.h): 20 root triangles, each split in 4 per depth down to depth 4. The marking walks
// it top-down and prunes whole subtrees with cheap cone tests before the per-corner clip tests; depths that
// cannot hold a star brighter than the limiting magnitude are not walked. Sector corners and centres are
// moved by the aberration of the observer's motion before the view tests (c' = c + |c| aberration) and
// taken to view coordinates with the rows of the camera's view matrix (right, up, forward).
//
// The chart painter calls marksectorsinview(skycamera.view, aberrationvector) once per frame after
// initprojection; the guide-star search calls marksectorsaround. When the camera is far outside the solar
// system the painter sets the visible flags of the 20 roots itself, as the cone tests mean nothing there.
#pragma once

#include "core/base/vecmath.h"
#include "sky/sectors.h"

// The display settings read by the marking (star_limit_mag, show_deepsky, show_deepsky_symbols) are
// configuration words of the record skysettings (sky/sectors.h).

// What the marking leaves for the drawing layers: one record (reset() puts the start-up values back); the
// names below it are references into it.
struct Tvisibilitystate {
  // Deepest mesh depth in use (0..4), set by the marking; loops over sectors run over
  // 0 .. sectordepthstart[deepestsectordepth + 1] - 1.
  int deepestsectordepth = 0;
  // Per-depth thresholds of the last marksectorsaround: cosine of the largest angle between the cone's axis
  // and the centre of a sector that may reach into the cone.
  double aroundcone[sectordepthcount] = {};

  void reset() { *this = Tvisibilitystate{}; }
};
extern Tvisibilitystate visibilitystate;
inline int& deepestsectordepth = visibilitystate.deepestsectordepth;
inline double (&aroundcone)[sectordepthcount] = visibilitystate.aroundcone;
// Tolerance of the nearness test (about sin 0.1 degree), against edge normals that are not normalised.
constexpr double sectornearslack = 0.001745328365898;

// Marks the sectors of the current view: sets the visible flag of every sector of the depths in use that
// can show part of the screen, and clears it for the others. view: the camera's view matrix (rows right,
// up, forward in scene coordinates); aberration: the observer's velocity over the speed of light. Reads the
// projection set-up of initprojection.
void marksectorsinview(const T3x3matrix& view, const T3dvector& aberration);
// Marks the sectors that may contain points within the angle R (given as cosR, 0 < R < 90 degrees) of the
// view direction, walking the depths needed for the limiting magnitude maglimit (1/100 mag).
void marksectorsaround(double cosR, int maglimit, const T3x3matrix& view, const T3dvector& aberration);
// Sets sectornearflags for the sectors whose triangle holds `direction` (normalised first unless isunit),
// with the tolerance sectornearslack, over every depth; entry 6820 is always set. No aberration shift: the
// caller passes an apparent direction.
void marksectorsnear(const T3fvector& direction, bool isunit);
// Sets the visible flag of every descendant of sector s (at `depth`) to v, down to the deepest depth in use.
void marksectortree(int s, int v, int depth);
