// What the location dialog computes, apart from its window: the body list, the degrees-minutes-seconds form of
// the site fields, the conversion between a surface site and an absolute position in space, the atmosphere and
// time zone applied when the dialog ends with OK, and the geometry of the site world map.
//
// Angles in radians, longitudes EAST NEGATIVE (as in Tsite), heights and distances in metres.
//
// No Qt: the dialog and the map (settings/windows) and the tests drive these functions.
#pragma once

#include <array>
#include <string>

#include "settings/sites.h"

// ---- The body list -------------------------------------------------------------------------------------------
// The 33 bodies of the list, in its order: the Sun, the planets each followed by its satellites (indented), the
// Earth-Moon barycentre left out.
struct Tbodylistitem {
  int body;       // index in the body table
  bool satellite; // shown indented by five blanks
};
extern const std::array<Tbodylistitem, 33> locationbodies;
// The text of a list item: the body table's name, five blanks before a satellite's (Windows-1252).
std::string locationbodytext(const Tbodylistitem& item);

// ---- Degrees, minutes, seconds -----------------------------------------------------------------------------------
struct Tdms {
  int degrees = 0, minutes = 0, seconds = 0, hundredths = 0;
};
// The absolute value of an angle as shown: each unit truncated after adding a small rounding term
// (2.4240684055476797e-8 degrees with hundredths of a second, 2.42406840554768e-6 degrees without them).
Tdms anglefields(double angle_rad, bool hundredths);
// The angle of the fields (unsigned): degrees + minutes / 60 + (seconds + the hundredths text read as the digits
// after a decimal point) / 3600, in radians. `hundredthstext` is ignored when `hundredths` is false.
double fieldsangle(int degrees, int minutes, int seconds, const std::string& hundredthstext, bool hundredths);

// ---- Surface and absolute positions ----------------------------------------------------------------------------
struct Tsiteposition {
  double latitude = 0, longitude = 0, height = 0;
};
// A surface site (geodetic latitude, longitude east negative, height) of a body to the absolute position about
// it: J2000 ecliptic latitude, longitude 0..2 pi (measured as the site's: -atan2(z, x)) and distance from the
// centre. Uses the body's radii and current orientation (the caller brings the solar system to the instant).
Tsiteposition surfacetoabsolute(const Tsiteposition& surface, int body);
// The inverse: the foot point on the body's ellipsoid (the first point on the line from the centre, then 100
// rounds of the foot-point construction), longitude -pi..pi.
Tsiteposition absolutetosurface(const Tsiteposition& absolute, int body);

// ---- Applying the dialog ----------------------------------------------------------------------------------------------
// The air of a new body and height: with another body than `oldbody` the sea-level pressure is scaled by the
// ratio of the bodies' surface pressures (or becomes the new body's when the old one has none) and the
// temperature moves by the difference of their temperatures (never below -272 C); then air_pressure is 0 for a
// centre view or an absolute position, else the barometric pressure at `height`.
void applysiteatmosphere(int oldbody, int newbody, double height_m, bool centreorabsolute);

// The time zone that a site asks for: when the site carries a zone (not sitenozone), bias := -zone x 15 minutes.
// True when the user is to be asked: the system zone is in use and the regions of the two names differ
// (sameregion), or the bias differs from timezoneinfo.Bias. A site without a zone never asks.
bool sitezonequestion(const std::string& currentname, const Tsite& site, int& bias_min);
// The user said Yes: timezoneinfo gets the bias without daylight rules (StandardBias 0, DaylightBias -60),
// the system zone is left (usesystemdst 0) and zone_index follows the bias.
void applysitezone(int bias_min);

// ---- The site world map ---------------------------------------------------------------------------------------
// Equirectangular picture of width x height pixels, Greenwich in the middle, east to the right, north at the top.
// The point of a latitude and longitude (longitude east negative): x = (1 - lambda / pi) w / 2,
// y = h (0.5 - phi / pi).
void mappoint(double latitude, double longitude, int width, int height, double& x, double& y);
// The latitude and longitude of a picture point given in 1/256 pixel (the picture window's unit).
void mapposition(int x256, int y256, int width, int height, double& latitude, double& longitude);
