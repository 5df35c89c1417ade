// The data texts of the object information window: the summary, the position page and the magnitude (or orbit)
// page of one object, rebuilt for the chart's clock and observer whenever the window asks; and the routines
// that only these texts use (the distance text, the star-atlas pages, a star's effective temperature) with the
// test whether the chart would draw an object.
//
// Every text is Windows-1252, rows separated by line feeds and columns by tabs, as the window shows them.
// Positions are those of the sky model (core/model/skymodel.h): the scene frame (J2000 equator, y to the pole,
// metres), relative to the chart's camera; the apparent direction of an object adds the observer's aberration
// (d + |d| aberrationvector). Times are the chart clock's (currentjd, TT) turned into the local time of the
// chart's time zone.
//
// Rows by kind (each with its own condition, see objectdata.cpp):
//   stars             distance, magnitude, variability, spectrum, photometry, colour index, absolute magnitude
//                     and luminosity, proper motion, parallax and position errors, effective temperature
//   deep-sky objects  distance, magnitude, apparent size, absolute magnitude, galaxy data
//   bodies            distance, magnitude, apparent size, phase angle, Moon age, bright limb, central meridian
//                     and parallel
//   minor bodies      distance, magnitude, H and G (K), orbit, distance from the Sun, phase angle
//   all kinds         rising, transit and setting; distance from the chart's centre; position angle;
//                     elongations from the Sun and the Moon; the atlas pages
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/vecmath.h"
#include "core/base/object.h"

// The three blocks of text.
struct Tobjecttexts {
  std::string summary;    // "Informazioni"
  std::string position;   // the "Posizione" page
  std::string magnitude;  // the "Magnitudine" (stars, deep sky, bodies) or "Orbita" (minor bodies) page
};

// Distances beyond this (metres) are not known ("N.D."): positions of unknown distance lie at 2^93 m.
inline constexpr double unknowndistance = 9e27;
// The observer is in the planetary system while its squared distance from the Sun is below this (m^2).
inline constexpr double planetarysystem2 = 1e26;

// Builds the three texts of `object` seen now. `frame` is the frame matrix of the window's coordinate system
// (tools/coordinates.h): the position angle and the bright limb are measured in it. A star or deep-sky object
// is read from the record copy it carries (Object::record), else from the sector store.
void objectdatatexts(const Object& object, const T3x3matrix& frame, Tobjecttexts& out);

// The distance text: the number in the unit of the distance's range (metres up to 10 km, kilometres up to
// 0.1 AU, AU up to 500 AU, light-years up to 100000 ly, then kiloparsecs and megaparsecs), "N.D." beyond
// 9e27 m. A parallax error (arc seconds) above 0 adds the distance's error: distance^2 * error / 1 pc.
std::string formatdistance(double metres, double parallaxerror);

// The pages of three star atlases for a scene direction (any length): the Sky Atlas 2000.0 chart, the
// Uranometria 2000.0 volume (0 "Vol. I", 1 "Vol. II", 2 "Vol. I && II") and page, the Millennium Star Atlas
// volume (0..2) and page.
struct Tatlaspages {
  int skyatlas = 0;
  int uranometriavolume = 0;
  int uranometria = 0;
  int millenniumvolume = 0;
  int millennium = 0;
};
Tatlaspages atlaspages(const T3dvector& direction);
// The atlas row "Sky Atlas %d\nUranometria %s %d\nMillennium Star Atlas %s %d\n", appended to `out`.
void atlascharts(const T3dvector& direction, std::string& out);

// A spectral class text read as the temperature scale reads it: the spectral variable x (O0 = 0 ... M0 = 6.5,
// two classes joined by "-" averaged) and the luminosity class L (V 5, IV 4, III 3, II 2, Ib 1.4, Iab 1, Ia 0.6,
// Ia+ 0; 4 when none). ok is false for a text that does not start with a class letter.
struct Tspectralclass {
  bool ok = false;
  double x = 0;
  double luminosity = 4;
};
Tspectralclass readspectralclass(std::string_view text);
// Effective temperature (kelvin) of a spectral class text: a two-dimensional Chebyshev fit over x and L;
// 0 for a text that cannot be read.
double effectivetemperature(std::string_view classtext);
// The same for a star record (bounded by `end`): the class text of its variable-star data when that has one,
// else of its spectrum code (codes up to 119); 0 without either.
double effectivetemperature(const std::uint8_t* record, const std::uint8_t* end);

// Whether the chart would draw the object with the present display settings: stars by the star limit, deep-sky
// objects by the frame's deep-sky rule and the view cone, bodies, minor bodies and artificial satellites by
// their switches; constellations and surface features always. 0 for the empty reference or an object whose
// record cannot be had.
int objectshownonchart(const Object& object);

// ---- Parts of the rows, for the tests ---------------------------------------------------------------------
// Absolute magnitude of magnitude m at distance `metres`.
double absolutemagnitude(double m, double metres);
// Luminosity in solar units of absolute magnitude M, rounded to three significant figures, and the number
// of decimals shown (max(0, 2 - e), e the rounding exponent).
double roundedluminosity(double M, int& decimals);
// Proper motion (arc seconds per year, right ascension already times cos dec) of a displacement per day `pm`
// of the position `p` (any one length unit).
void propermotion(const T3dvector& p, const T3fvector& pm, double& mualpha, double& mudelta);
// Position angle of the bright limb (radians, 0..2 pi, counted from north through east) of a body in
// direction `body` lit from direction `sun` (both seen from the observer, in the coordinates of an
// equatorial frame: longitude atan2(z, x), latitude towards +y).
double brightlimbangle(const T3dvector& body, const T3dvector& sun);
// Longitude (degrees west, 0..360) and latitude (degrees) of the point of a body that faces the observer:
// `towardsbody` the direction from the observer to the body (scene frame), `orientation` the body's
// body-fixed -> scene matrix (v * orientation).
void centralmeridian(const T3dvector& towardsbody, const T3x3matrix& orientation, double& longitude,
                     double& latitude);
