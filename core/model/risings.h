// Rise, transit and set times.
//
// For a direction in the sky and the observer's site on its body: the clock offset to the direction's transit
// or to its crossing of the horizon or of a given altitude, and the move of the chart's clock to such an event
// for the direction at the centre of the chart. The observer body's pole and rotation rate come from the body
// table (the Earth's pole of date from equatormatrix), the site from core/solarsystem/observer.h.
//
// A fixed direction gives its event in one step. A body moves while the sky turns (the Moon by half a degree
// an hour), so for a moving object the step is repeated from the date found, with the object's place at that
// date, until the date changes by less than a second (eventtimeiterated). All three operations do this for
// every moving object: eventtimeoffset and altitudetimeoffset when the direction is that of a body of the
// body table, a shown asteroid or comet or an artificial satellite (within 30", after the last sky update),
// jumptoevent for a view locked on such an object or centred on one (within its disc). The search recomputes
// the sky model at its trial dates and puts it back to the date it started from (recomputeat,
// core/model/skymodel.h); the view is not touched.
#pragma once

#include <functional>

#include "core/base/vecmath.h"

struct Tsatellite;

// Status codes of the event operations. Nothing is changed when the status is not eventdone.
inline constexpr int eventdone = 0;
inline constexpr int eventalwaysabove = 1;   // the direction stays above the horizon (or altitude)
inline constexpr int eventneverreached = -1; // it never reaches it
inline constexpr int eventalongpole = 2;     // the direction lies along the scene pole (x = z = 0)
inline constexpr int eventimpossible = -2;   // observer at the body's centre or on the barycentre, or (for an
                                             // altitude) a polar direction or a body that does not turn

// Event kinds of eventtimeoffset: 1 transit, 0 rising side, 2 setting side (altitude 0, no refraction).
// Adds to `days` the clock offset (within half a turn of the body) from the date of the current frames to the
// event of the scene direction `direction`, or, when the direction is a moving object's, to that object's
// event nearest to currentjd.
int eventtimeoffset(int kind, const T3fvector& direction, double& days);

// Kind 1 rising side, any other kind setting side of the crossing of `altitude` (radians, true altitude).
int altitudetimeoffset(int kind, const T3fvector& direction, double& days, double altitude);

// Moves the clock to an event of the direction at the centre of the chart: kind 1 transit, 3 lower transit,
// 0 rising, 2 setting (the horizon is the true altitude that refraction lifts to 0 when refraction_on is set).
// A view locked on a moving object (a body, a minor body, an artificial satellite, a surface feature) follows
// the object to its event; a view centred on one without the lock gets the object's event and is centred on
// the object again there. Then recomputes the sky with the view held in J2000 and equator up, and puts back
// the pointing and orientation modes.
int jumptoevent(int kind);

// The event of a moving object nearest to jdtt (TT), iterated: directionat(t, direction) must bring the frames
// and the observer body's orientation to date t and give the object's apparent direction from the observer at
// t (scene frame, any length), returning 0 when it has none. Kinds and horizon as for jumptoevent; altitude is
// the true altitude of the crossing for kinds 0 and 2. Steps until the date changes by less than one second,
// at most ten (from the second step on at the rate of change measured over the last two, so that an object
// that moves fast along the sky converges too). On success jdtt holds the event's date; directionat was last
// called for a date within a second of it. On failure jdtt is unchanged and the status of the failing step is
// returned: eventimpossible when directionat gave no direction or ten steps found no settled date.
// The pass of an artificial satellite over the observer on the Earth: the pass under way at jdtt (TT), or the
// next one within a day when the satellite is below `altitude` (radians, true altitude); kind 0 its rising
// through that altitude, 1 its culmination (highest point), 2 its setting, each within a second. Found from the
// satellite's own geometric altitude against time (its elements propagated, the Earth turned by the sidereal
// angle): such a satellite crosses the sky far faster than the sky turns. eventalwaysabove when it stays above
// for a day (a geostationary satellite), eventneverreached when it does not rise within a day, eventimpossible
// away from the Earth's surface; jdtt is set only on eventdone.
int satellitepass(int kind, const Tsatellite& satellite, double altitude, double& jdtt);

using Teventdirection = std::function<int(double jdtt, T3dvector& direction)>;
int eventtimeiterated(int kind, double altitude, double& jdtt, const Teventdirection& directionat);
