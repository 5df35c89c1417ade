// The observer: the body the chart is seen from, the site on it and the chart's camera.
//
// This is the state that the observer-location settings (the location dialog, the observer-site update,
// situation loading) and the chart painter own and the astronomy reads: the record `observerstate`, which
// starts with the values a fresh program has and which reset() puts back. The names below the record
// (observer_body, skycamera, ...) are references into it. The sky update (core/model/skymodel.h) turns it into
// positions: it places the camera on the body, recomputes the atmosphere, writes the observer's place and
// clears site_changed.
//
// The air pressure and temperature that refraction reads are in core/base/refraction.h.
#pragma once

#include "core/base/vecmath.h"

// A camera node: the observer's position (heliocentric, scene frame, metres) and the view matrix (rows
// right, up, forward: unit vectors in scene coordinates; v * view gives view coordinates).
struct Tcameranode {
  T3dvector position;
  T3x3matrix view;
};

struct Tobserverstate {
  // ---- The site ---------------------------------------------------------------------------------------------
  // Index in bodytable of the body the observer stands on or belongs to (3, the Earth).
  int observer_body = 3;
  // 1: the observer is placed in space relative to its body (no horizon); latitude, longitude and height
  // then give its place about the body's centre in the J2000 ecliptic.
  int observer_absolute = 0;
  // 1: the observer is at the body's centre (no site offset, no air).
  int observer_at_centre = 0;
  // Radians. On a body: the latitude of the site (geodetic on the body's ellipsoid) and its longitude, east
  // NEGATIVE. In absolute mode: J2000 ecliptic latitude and longitude of the observer about its body.
  double observer_latitude = 0;
  double observer_longitude = 0;
  // Metres above the body's surface, or from its centre in absolute mode.
  double observer_height = 0;
  // 1 while observer_height < 1e18 m; recomputed by the sky update. Light time is applied only while it is set.
  int observer_near_flag = 1;
  // Set to 1 by whoever changes the site or the observer's body; the sky update recomputes and clears it.
  int site_changed = 1;
  // Air pressure at the level of the body's surface, hPa (the site's pressure is this times the barometric
  // factor of its height). Set by the location and refraction dialogs; carried across bodies by the sky update.
  double sea_level_pressure = 1013.0;

  // ---- The chart's camera -------------------------------------------------------------------------------------
  // The sky update writes the position (and, in a slide between two bodies, the view); the view operations
  // (core/model/view.h) rewrite the rows; everything else reads them.
  Tcameranode skycamera = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
  // The observer's position one second earlier (only the position is used): the sky update writes it with the
  // camera position; the difference is the observer's velocity.
  Tcameranode skycamera_prev = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};

  // ---- The observer's place (written by the sky update) --------------------------------------------------------
  // The observer's offset from its body's centre (scene frame, metres), now and one second earlier.
  T3dvector observeroffset = {0, 0, 0}, observeroffset1s = {0, 0, 0};
  // The observer body's position and orientation after the last recomputation, for the chart painter.
  T3dvector observerbodyposition = {0, 0, 0};
  T3x3matrix observerbodymatrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The observer's velocity over the speed of light: the apparent position of an object at offset d from the
  // observer is d + |d| aberrationvector. Zero for an observer in space.
  T3dvector aberrationvector = {0, 0, 0};
  // 1: the observer is more than 1.02 equatorial radii from its body's centre, or in absolute mode.
  int observer_in_space = 0;
  // 1: the observer is more than about 0.1 light-year (squared distance 8.950542113453051e29 m^2) from its body.
  int observer_far = 0;
  // The last barometric factor of the site's height.
  double pressureratio = 1.0;

  void reset() { *this = Tobserverstate{}; }
};
extern Tobserverstate observerstate;

inline int& observer_body = observerstate.observer_body;
inline int& observer_absolute = observerstate.observer_absolute;
inline int& observer_at_centre = observerstate.observer_at_centre;
inline double& observer_latitude = observerstate.observer_latitude;
inline double& observer_longitude = observerstate.observer_longitude;
inline double& observer_height = observerstate.observer_height;
inline int& observer_near_flag = observerstate.observer_near_flag;
inline int& site_changed = observerstate.site_changed;
inline double& sea_level_pressure = observerstate.sea_level_pressure;
inline Tcameranode& skycamera = observerstate.skycamera;
inline Tcameranode& skycamera_prev = observerstate.skycamera_prev;
inline T3dvector& observeroffset = observerstate.observeroffset;
inline T3dvector& observeroffset1s = observerstate.observeroffset1s;
inline T3dvector& observerbodyposition = observerstate.observerbodyposition;
inline T3x3matrix& observerbodymatrix = observerstate.observerbodymatrix;
inline T3dvector& aberrationvector = observerstate.aberrationvector;
inline int& observer_in_space = observerstate.observer_in_space;
inline int& observer_far = observerstate.observer_far;
inline double& pressureratio = observerstate.pressureratio;
