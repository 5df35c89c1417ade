// What the object information window shows besides its data texts, without Qt: the ten coordinate systems and
// the object's coordinates in them, the object's names, its icon number, the mark shapes of the mark page, the
// place a telescope is sent to, and the user's proper names of stars and deep-sky objects.
//
// Coordinates are those of the sky model at the chart's clock (core/model/skymodel.h); texts are Windows-1252.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/uistrings.h"
#include "core/base/vecmath.h"
#include "platform/status.h"
#include "core/base/object.h"

// ---- Coordinate systems -----------------------------------------------------------------------------------------
// 0 apparent alt-azimuth, 1 J2000 equatorial (ICRS), 2 B1950, 3 B1875, 4 mean equatorial of date, 5 apparent
// equatorial, 6 mean ecliptic of date, 7 apparent ecliptic, 8 galactic, 9 heliocentric J2000 equatorial.
inline constexpr int coordinatesystemcount = 10;

struct Tcoordinatesystem {
  Tuitext name;                          // the system's name
  Tuitext longitudelabel, latitudelabel;  // the axis labels
  unsigned longitudestyle;            // formatangle type: 1 degrees 0..360, 2 hours
  bool apparent;     // the observer's aberration is applied
  bool refraction;   // the latitude is shown with the refraction (alt-azimuth)
  bool relative;     // seen from the observer (else from the Sun)
};
const Tcoordinatesystem& coordinatesystem(int k);
// The frame matrix of system k as the sky model holds it now (F * v: scene -> frame coordinates). The apparent
// ecliptic is the true equator of date turned about the equinox by the true obliquity.
T3x3matrix coordinateframe(int k);

struct Tcoordinatetexts {
  std::string longitudelabel, latitudelabel;
  std::string longitude, latitude;  // "--" when the system has no meaning for this observer
};
// The object's coordinates in system k (0..9; another k counts as 1): "--" for the alt-azimuth system of an
// observer placed in space without a horizon.
Tcoordinatetexts coordinatetexts(const Object& object, int k);

// ---- Names and icon -----------------------------------------------------------------------------------------------
// Every name and designation of the object, in the order the designation texts give them (first the name shown
// as the window's caption). Empty for the empty reference.
std::vector<std::string> objectnames(const Object& object);
// The icons of the object windows, by what they show (tools/windows/objecticons.cpp draws them).
enum class Tobjecticon {
  star, galaxy, opencluster, nebula, planetarynebula, globularcluster, clusterwithnebula, otherdeepsky, darknebula,
  pointsource, quasar, sun, mercury, venus, earth, mars, jupiter, saturn, uranus, neptune, pluto, moon, otherbody,
  asteroid, comet, constellation, satellite, surfacefeature,
};
// The object's icon: deep-sky objects by type, the Sun and each planet its own, the Moon, and one for every other
// body; the empty reference and unknown kinds show the star.
Tobjecticon objecticon(const Object& object);
// The name of an icon's picture among the program's named pictures (widgets/bitmaps.h): "object <what>".
std::string objecticonname(Tobjecticon icon);

// ---- Marks --------------------------------------------------------------------------------------------------------
// The shapes the mark page offers, in the order of its buttons, as the shape bits of sky/marks.h: circle 4, double
// circle 12, cross 3, crosshair 7, horizontal line 1, vertical line 2, square 16, square crosshair 19.
inline constexpr int markshapecount = 8;
inline constexpr std::int32_t markshapes[markshapecount] = {4, 12, 3, 7, 1, 2, 16, 19};
// The place of a stored shape in markshapes; 0 (the circle) for a shape that is none of the eight.
int markshapeindex(std::int32_t shape);

// ---- Telescope ------------------------------------------------------------------------------------------------------
// Right ascension and declination (radians, true equator and equinox of date) of the object's apparent place,
// as a telescope is pointed at it. False when the object's position cannot be had.
bool telescopetarget(const Object& object, double& ra, double& dec);

// ---- Proper names -----------------------------------------------------------------------------------------------------
// Failure codes of setpropername.
constexpr int propername_usno = -1;        // a USNO-A star (UI 42540)
constexpr int propername_corrected = -2;   // added by the data corrections and not found in them (42541, 42542)
constexpr int propername_notable = -3;     // the kind has no names, or the table cannot take the name
constexpr int propername_notsaved = -4;    // the table could not be written
// Where the user name of a star or deep-sky object is kept: its sector row and the byte offset of its record
// in the sector. An object of the corrections (row -2) is found through the correction pairs of every sector.
// 0, or propername_usno / propername_corrected / propername_notable.
int propernameplace(const Object& object, int& sector, std::uint32_t& key);
// Gives the object the name (an empty name removes the one it has) and writes the name table.
Tstatus setpropername(const Object& object, std::string_view name);
