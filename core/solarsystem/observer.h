// The observer: the body the chart is seen from, the site on it and the chart's camera.
//
// This is the state that the observer-location settings (the location dialog, the observer-site update,
// situation loading) and the chart painter own and the astronomy reads. Each value has one definition, in
// core/solarsystem/observer.cpp, with the default a fresh program starts with. The sky update (core/model/skymodel.h) turns
// it into positions: it places the camera on the body, recomputes the atmosphere and clears site_changed.
//
// The air pressure and temperature that refraction reads are in core/base/refraction.h.
#pragma once

#include "core/base/vecmath.h"

// ---- The site ---------------------------------------------------------------------------------------------
// Index in bodytable of the body the observer stands on or belongs to (default 3, the Earth).
extern int observer_body;
// 1: the observer is placed in space relative to its body (no horizon); latitude, longitude and height
// then give its place about the body's centre in the J2000 ecliptic.
extern int observer_absolute;
// 1: the observer is at the body's centre (no site offset, no air).
extern int observer_at_centre;
// Radians. On a body: the latitude of the site (geodetic on the body's ellipsoid) and its longitude, east
// NEGATIVE. In absolute mode: J2000 ecliptic latitude and longitude of the observer about its body.
extern double observer_latitude;
extern double observer_longitude;
// Metres above the body's surface, or from its centre in absolute mode.
extern double observer_height;
// 1 while observer_height < 1e18 m; recomputed by the sky update. Light time is applied only while it is set.
extern int observer_near_flag;
// Set to 1 by whoever changes the site or the observer's body; the sky update recomputes and clears it.
extern int site_changed;
// Air pressure at the level of the body's surface, hPa (the site's pressure is this times the barometric
// factor of its height). Set by the location and refraction dialogs; carried across bodies by the sky update.
extern double sea_level_pressure;

// ---- The chart's camera -----------------------------------------------------------------------------------
// A camera node: the observer's position (heliocentric, scene frame, metres) and the view matrix (rows
// right, up, forward: unit vectors in scene coordinates; v * view gives view coordinates).
struct Tcameranode {
  T3dvector position;
  T3x3matrix view;
};
// The chart's camera. The sky update writes the position (and, in a slide between two bodies, the view);
// the view operations (core/model/view.h) rewrite the rows; everything else reads them.
extern Tcameranode skycamera;
// The observer's position one second earlier (only the position is used): the sky update writes it with the
// camera position; the difference is the observer's velocity.
extern Tcameranode skycamera_prev;

// ---- The observer's place (written by the sky update, core/model/skymodel.h) ---------------------------------
// The observer's offset from its body's centre (scene frame, metres), now and one second earlier.
extern T3dvector observeroffset, observeroffset1s;
// The observer body's position and orientation after the last recomputation, for the chart painter.
extern T3dvector observerbodyposition;
extern T3x3matrix observerbodymatrix;
// The observer's velocity over the speed of light: the apparent position of an object at offset d from the
// observer is d + |d| aberrationvector. Zero for an observer in space.
extern T3dvector aberrationvector;
// 1: the observer is more than 1.02 equatorial radii from its body's centre, or in absolute mode.
extern int observer_in_space;
// 1: the observer is more than about 0.1 light-year (squared distance 8.950542113453051e29 m^2) from its body.
extern int observer_far;
// The last barometric factor of the site's height.
extern double pressureratio;
