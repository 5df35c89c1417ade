// The quick location pad's moves of the observer and the flights towards a locked object.
//
// The pad moves the observer by hand: over the surface of its body (latitude and longitude steps), or, while the
// view is locked on an object (pointing_mode 3), around that object at a constant distance; up and down; back to
// the chosen site; and on a 15-second eased flight towards the locked object that stops at the object's approach
// distance and follows it while it moves. The chart clock stands still during a flight (the simulation clock's
// site flight, chart/clock.h); the sky update moves the camera along the flight and calls keepobserveroutside on
// every frame (core/model/skymodel.h, skyhooks).
//
// Click positions are fractions 0..1 of the pad's width and height (0 at the left and top). The pad has a dead
// zone: a click within the central 20 % of its radius does nothing at all; outside it the response is cubic.
//
// No Qt: the pad window (settings/windows) and the tests call these functions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/base/vecmath.h"
#include "core/base/object.h"

// ---- State ---------------------------------------------------------------------------------------------------
struct Tquicklocationstate {
  // The object a flight heads for (a copy of the locked object), none when no flight was started.
  Object flighttarget;
  // An undo snapshot before a move (the window's undo ring installs it; empty: none).
  std::function<void()> undosnapshot;
  void reset() { *this = Tquicklocationstate{}; }
};
extern Tquicklocationstate quicklocationstate;

inline constexpr double flightduration_ms = 15000;
// Beyond this distance an object counts as infinitely far (no move around it, no flight).
inline constexpr double farobject_m = 9e27;

// ---- Moves -------------------------------------------------------------------------------------------------------
// The pad: a click at (u, v). False (nothing done, no snapshot) inside the dead zone or when the locked object is
// too far. Surface: latitude += 0.1 dy (limited to +-90 degrees), longitude += 0.1 dx (brought back into -pi..pi),
// the site becomes the user-defined one. Locked: the observer turns about the object along the view's axes.
bool quickpad(float u, float v);
// The height slider: a click at the vertical fraction v (upper half up). False inside its dead zone.
bool quickheight(float v);
// Back to the chosen site (current_site).
void quickbacktosite();
// Starts the flight to the locked object. False when nothing is locked or the object is already within its
// approach distance (or too far).
bool startflight();
// Ends a running flight where the observer is.
void stopflight();

// What a flight does on every frame, after the sky update moved the camera: aims the flight's end again at the
// target's current position (less its approach distance) and derives the site (installed as the sky model's
// hook by loadsettingsatstartup, settings/startup.h).
void keepobserveroutside();

// The distance (metres) at which a flight towards the object ends, subtracted from its distance.
double approachdistance(const Object& object);
// The object's first name as a chart label shows it: the first of the names objectname gives (sky/objectrecords.h)
// in the chart's label settings (Windows-1252; empty when it has none).
std::string objectfirstname(const Object& object);

// The pad's position text: "Dist. ..." and the locked object's name, or the observer's latitude, longitude and
// height (ecliptic latitude, longitude and distance in absolute mode), lines joined by "\r\n".
std::string quicklocationtext();
