// Scene bodies, shadow cones and the apparent Sun and Moon.
//
// Three groups of routines turn the body table (core/solarsystem/bodies.h) into what the drawing and the almanac tools
// need:
//   - updatescenebodies writes, once per frame (the sky update calls it), the apparent centre and the three
//     axis vectors of every 3-D scene body into sceneplacements, from which the body renderer places its
//     meshes;
//   - calcshadowcones, called by the chart painter before it draws the bodies, computes the umbra and penumbra
//     cones of the Earth and the Moon and one shadow frame per body that casts shadows on others; the
//     renderer's shadows and the eclipsed-satellite test read them;
//   - sunmoonpositions gives the apparent Sun and Moon for any date, geocentric or from the site; the eclipse
//     search and the almanac windows call it between savebodystate and restorebodystate.
//
// Camera axes: a vector a in camera axes is (a . r0, a . r1, a . r2), r0..r2 the rows of skycamera.view. The
// observer is at skycamera.position; the Sun is at the origin. Metres throughout.
#pragma once

#include "core/base/vecmath.h"
#include "core/solarsystem/bodies.h"

// ---- Scene-body placement --------------------------------------------------------------------------------
// Scene bodies 0..32 stand for the bodies of bodytable except Hyperion: scene body k is body k for k <= 17
// and body k + 1 from 18 on (bodymodelindex gives the scene body of a body, bodyofmodelindex the body of a
// scene body). Scene body 11 (the barycentre) is never placed.
inline constexpr int scenebodycount = bodycount - 1;

// Where one scene body stands this frame; the body renderer copies it into its own scene-body record.
struct Tsceneplacement {
  T3dvector origin;   // apparent position of the body's centre (scene frame, metres)
  T3dvector axes[3];  // the mesh's x, y (polar) and z axes in the scene frame (unit vectors)
};

// ---- Shadow records -------------------------------------------------------------------------------------
// The shadow cones of the Earth and of the Moon. At distance g behind the caster along `axis`, the umbra
// radius is k4 + k3 g and the penumbra radius k6 + k5 g (metres).
struct Tshadowcone {
  T3dvector centre;  // the caster's apparent position relative to the observer, camera axes
  T3dvector axis;    // the unit direction from the Sun to the caster, camera axes
  double k3;         // umbra tangent (negative: the umbra narrows behind the caster)
  double k4;         // umbra radius at the caster's centre
  double k5;         // penumbra tangent
  double k6;         // penumbra radius at the caster's centre
};

// The shadow frame of a body that casts a cylinder of shadow on its satellites or on its planet.
struct Tplanetshadow {
  T3dvector position;   // P: the body's apparent position relative to the observer, camera axes
  T3dvector sundir;     // u: the Sun-to-body direction in the body's normalised frame, unit length
  T3x3matrix normalise; // N: v * N takes a vector in camera axes into the body's axes with each axis divided
                        // by the body's radius along it (the body becomes the unit sphere)
};
// For bodies 4, 5, 6, 7, 8, 9, 25, 26, 27, 28, 29 in this order. The eclipsed-satellite test uses the first
// six (the planets), the renderer all of them.
inline constexpr int planetshadowcount = 11;
inline constexpr int planetshadowbodies[planetshadowcount] = {bodymars,   bodyjupiter, bodysaturn, bodyuranus,
                                                               bodyneptune, bodypluto,  bodycharon, bodyio,
                                                               bodyeuropa,  bodyganymede, bodycallisto};

// ---- The scene's state ------------------------------------------------------------------------------------
// One record with its defaults (nothing placed, zero shadow records); reset() puts them back. The names below
// it are references into it.
struct Tscenestate {
  Tsceneplacement sceneplacements[scenebodycount] = {};
  // Longitude of Jupiter's Great Red Spot in System II, degrees (the registry preference "RedSpotLongitude"
  // and the red-spot dialog set it).
  double redspot_longitude = 89.0;
  Tshadowcone earthshadow = {}, moonshadow = {};
  Tplanetshadow planetshadows[planetshadowcount] = {};

  void reset() { *this = Tscenestate{}; }
};
extern Tscenestate scenestate;
inline Tsceneplacement (&sceneplacements)[scenebodycount] = scenestate.sceneplacements;
inline double& redspot_longitude = scenestate.redspot_longitude;
inline Tshadowcone& earthshadow = scenestate.earthshadow;
inline Tshadowcone& moonshadow = scenestate.moonshadow;
inline Tplanetshadow (&planetshadows)[planetshadowcount] = scenestate.planetshadows;

// ---- Operations -------------------------------------------------------------------------------------------

// Places every scene body but the barycentre's: origin = camera + d, d = position - camera plus the
// aberration |d| aberrationvector (not for the observer's own body); axes from the columns of the body's
// orientation (the Moon as they are, Jupiter turned to the Great Red Spot, the others with x and z negated).
void updatescenebodies();

// The Earth's and the Moon's cones into earthshadow and moonshadow, then bodyshadowframe for the eleven
// bodies of planetshadows. A caster at the Sun's centre (before the first update) gets zero records.
void calcshadowcones();

// One shadow frame for body i.
void bodyshadowframe(int i, T3dvector& position, T3dvector& sundir, T3x3matrix& normalise);

// The apparent Moon and Sun relative to the observer at jdtt (TT), scene frame, metres: from the Earth's
// centre when geocentric != 0, else from the site (observer_latitude, observer_longitude, observer_height on
// the Earth's ellipsoid). First-order aberration of the Earth's motion for the Sun; aberration and light time
// of the relative motion for the Moon. Rewrites the Earth, Moon and barycentre entries of the body table
// (save and restore them around it); leaves the frame matrices those of currentjd.
void sunmoonpositions(double jdtt, T3dvector& moon, T3dvector& sun, int geocentric);

// Copy the Earth's, the Moon's and the barycentre's state (positions, orientations and their values one
// second earlier, the Moon's polar fields, the Moon's geocentric work vectors and the dates of the last
// barycentre and Moon computations) out of the body table, and back. One snapshot at a time.
void savebodystate();
void restorebodystate();
