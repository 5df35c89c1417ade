// Solar eclipses: the search over a range of years, the type and magnitude of greatest eclipse, the Earth-fixed
// rotation, and the eclipse seen from one place.
//
// The geometry is that of the fundamental plane, the plane through the Earth's centre perpendicular to the
// Sun's direction. With M and S the geocentric Moon and Sun:
//   m = M.S/|S|, s = (S - M).S/|S|, q = m/s              (the Moon's distance along the axis, the Sun's beyond it)
//   u = (Rs - Ru) q - Ru                                (antumbra radius in the plane; < 0: the umbra reaches it)
//   p = Rp + (Rs + Rp) q                                (penumbra radius in the plane)
//   D = |M - lambda (M - S)|, lambda = S.M / S.(M - S)   (where the line Sun-Moon crosses the plane)
//   u' = u - z (Rs - Ru)/s 6378137, z = sqrt(1 - D^2/Re^2) (0 when D > Re): the antumbra at the surface
// with Re = 6360141 m the Earth's disc in the plane. The eclipse is central or the umbra or antumbra touches the
// Earth when |u| + Re >= D: total when u < 0, else annular when u' >= 0 and hybrid when u' < 0; otherwise
// partial when D <= Re + p. A total eclipse whose axis meets the disc is hybrid when u > 0 at the instant the axis
// enters or leaves the disc (the path's ends lie in the plane, and the umbra's reach changes with the Moon's
// distance).
//
// The Moon's radius is k x 6378137 m with the canon's k = 0.272281 for the umbra and k = 0.2725076 (the mean
// radius) for the penumbra and for the Moon's disc seen from a place.
//
// All times are Julian days (TT), lengths metres, angles radians. The functions take the Sun and the Moon from
// a Tsunmoonsource, by default the sky model (eclipses/sunmoon.h); findsolareclipses and the record's cache fill
// hold a Tbodystateguard, solareclipsetype, solareclipsemagnitude and solaraxisdistance leave that to their
// caller.
//
// References: Explanatory Supplement to the Astronomical Almanac (1992), ch. 8; F. Espenak and J. Meeus, Five
// Millennium Canon of Solar Eclipses (NASA/TP-2006-214141) for the values of k; the partial magnitude of
// J. Meeus, Astronomical Algorithms (1998), ch. 54.
#pragma once

#include "eclipses/records.h"
#include "eclipses/sunmoon.h"

// Radii of the shadow model, metres.
inline constexpr double solarshadowearthradius = 6360141.0;           // the Earth's disc in the plane
inline constexpr double solarearthequatorialradius = 6378137.0;       // the surface height; magnitude unit
inline constexpr double solarumbramoonradius = 0.272281 * 6378137.0;  // the umbral cone
inline constexpr double solarpenumbramoonradius = 0.2725076 * 6378137.0;  // penumbral cone, the Moon's disc
inline constexpr double solarsunradius = 695500000.0;
// The Earth's rotation, radians per day: advances the Earth-fixed rotation from the maximum to a nearby time.
inline constexpr double earthrotationrate = 6.300388090497596;
// The Earth ellipsoid of the Earth-fixed frame (semi-axes x and z equatorial, y polar), metres.
inline constexpr double eclipseearthpolarradius = 6356755.0;

// The eclipses whose greatest eclipse falls in a calendar year (TT) from firstyear to lastyear inclusive, in
// chronological order, each with jd, type, magnitude and an empty cache. A cancelled search returns what it
// has found.
TSolarEclipselist findsolareclipses(int firstyear, int lastyear, const Teclipseprogress& progress = {},
                                    Tsunmoonsource& source = skymodelsunmoon());

// |(M - S) x S|^2 (m^4): the squared distance of the line Sun-Moon from the Earth's centre times |M - S|^2;
// 0 when the Moon is not towards the Sun (M.S <= 0).
double solaraxisdistance(double jdtt, Tsunmoonsource& source = skymodelsunmoon());

// The greatest eclipse within one day of jdtt (golden-section search of solaraxisdistance down to 1e-7 day) and
// solareclipsemagnitude there.
double goldensolarmaximum(double jdtt, double& magnitude, Tsunmoonsource& source = skymodelsunmoon());

// 0 none, 1 partial, 2 annular, 3 hybrid, 4 total (see above). For a total eclipse whose axis meets the Earth's
// disc at jdtt, the ends of the central path are found by bisection (about 50 more positions).
double solareclipsetype(double jdtt, Tsunmoonsource& source = skymodelsunmoon());

// The magnitude of greatest eclipse for the geometry at jdtt: for a central eclipse the ratio of the apparent
// radii of Moon and Sun on the axis at the surface, (Rs + u') Rp / (Rs (Rp + u')); for a partial one
// ((u - D)/6378137 + 1.5432) / (2u/6378137 + 0.546); 0 when there is no eclipse.
double solareclipsemagnitude(double jdtt, Tsunmoonsource& source = skymodelsunmoon());

// The Earth-fixed rotation at jdtt: R_y(theta) x equatormatrix with theta the apparent sidereal time at the UT
// of jdtt; v * matrix turns Earth-fixed coordinates (x to latitude 0 longitude 0, y to the north pole, z to
// latitude 0 longitude 90 degrees east) into the scene frame. Leaves the frames and the sidereal time of the
// sky model as they were.
void eclipserotation(double jdtt, T3x3matrix& matrix);

// The eclipse at `site` (Earth-fixed, metres) at time t (TT): the overlap magnitude (rm + rs - sep) / (2 rs) of
// the apparent discs (negative when they do not overlap); 0 when the Moon is not towards the Sun; -1000000 when
// the Sun is below the plane through the site perpendicular to its radius. central becomes 1 during the total
// or annular phase and 0 otherwise; it is left untouched in the two early cases.
double localeclipsephase(TSolarEclipse& eclipse, double t, const T3dvector& site, int& central,
                         Tsunmoonsource& source = skymodelsunmoon());
// The same, with the magnitude as it is usually given: the ratio of the apparent radii of Moon and Sun during the
// total or annular phase, else the overlap magnitude (never more than that ratio).
double localeclipsemagnitude(TSolarEclipse& eclipse, double t, const T3dvector& site, int& central,
                             Tsunmoonsource& source = skymodelsunmoon());
// The local circumstances: the greatest localeclipsephase at `site` within 0.25 day of the eclipse's maximum
// (golden-section search down to 1e-7 day), with its time and the central flag there (0 when the Sun is below
// the horizon or the Moon is not towards it at that time).
double localeclipsemaximum(TSolarEclipse& eclipse, const T3dvector& site, int& central, double& time,
                           Tsunmoonsource& source = skymodelsunmoon());
