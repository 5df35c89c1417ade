// Centring the chart on a direction, an angle pair in a reference frame or a body, and the pointing commands
// built on them (the horizon directions, the lock and track choices, the quick pointing).
//
// Aiming: forward = the target direction d; up = forward x (old right), normalised; right = up x forward. The
// old right row is the hint, so the picture turns as little as possible about the view axis. When d lies
// along the old right row that hint gives no up row; the old up row is then the hint instead (right = old up
// x forward, up = forward x right), so the camera rows stay orthonormal for every target.
//
// The angle functions end a lock on an object (pointing_mode 3 -> 0); the object functions carry the lock
// over to their object. All set view_dirty; none repaints (the callers do).
#pragma once

#include <cstdint>

#include "chart/view/commandids.h"
#include "core/base/vecmath.h"

struct Tbody;
struct Tminorbody;
struct Tsatellite;
struct Tfound;

// Set when a catalogue index file could not be opened (the searches report it); defined with the catalogues
// (sky/catalogs.h).
extern int catalogindexmissing;

// Points the camera's forward row along the unit scene direction d (see above).
void aimcamera(const T3dvector& d);

// Longitude and latitude (radians) in a frame: v = (cos lat cos lon, sin lat, cos lat sin lon) turned into
// the scene by v * frame.
void centreonangles(double longitude, double latitude, const T3x3matrix& frame);
// Right ascension and declination in the true equator of date.
void centreonradec(double ra, double dec);
// Azimuth (0 north, +pi/2 east) and apparent altitude in the local horizon (refraction undone when on).
void centreonaltaz(double azimuth, double altitude);
// A body of the body table (a satellite whose details are hidden gives way to its planet).
void centreonbody(const Tbody* body);
void centreonbodyindex(int index);

// The horizon directions of the pointing button: zoom step 3, then the horizon towards north (0), east
// (pi/2), south (pi) or west (-pi/2) at 0.75 of the vertical half extent above it. Ids 2074 north, 2077 east,
// 2076 south, 2075 west.
void lookathorizon(Tcommand id);

// The WDS designation of a double star ("WDS" + "hhmmt+ddmm" in the catalogue's columns) as right ascension
// and declination; false when the text is not one.
bool wdsposition(const char* text, double& ra, double& dec);

// A star record of the sector store (`end`: the end of its sector's bytes), as the stars layer places it.
void centreonstar(const std::uint8_t* record, const std::uint8_t* end);
// The star at a byte offset of a sector row, its sector loaded down to the level that holds it; null (and
// nothing changed) for a row outside the store or an offset beyond the sector.
const std::uint8_t* centreonstarindex(int row, std::int32_t offset);
// The star of a catalogue number through its index file (6-byte entries: int16 row, int32 offset); null
// when there is none. A missing index file sets catalogindexmissing.
const std::uint8_t* centreonstarnumber(const char* indexfile, std::int64_t number);
// A minor body of the databases or the situation lists (its position computed for the clock first).
void centreonminorbody(Tminorbody& body);
// An artificial satellite, propagated to the clock first, along its geometric direction as the layer draws it.
// When its elements are too far from the clock's date for a valid place (elementsoutdated), the view stays, a
// warning notice says why, and the result is false.
bool centreonsatellite(Tsatellite& satellite);
// The object a search found (sky/find.h): a star or deep-sky object (of the store or of the correction
// records), a body, an asteroid or comet row, an artificial satellite, a constellation's name label or a surface
// feature. The lock follows the object. False (nothing changed) when the object cannot be reached, or, told to
// the user by a notice, when it is a satellite without a valid place (centreonsatellite).
bool centreonfound(const Tfound& found);
