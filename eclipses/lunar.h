// Lunar eclipses: the search over a range of years and the geometry of one eclipse.
//
// The Earth's shadow is modelled by two cones, the umbra and the penumbra, cast by an Earth enlarged by 100 km
// (6478137 m, for the darkening of the shadow's edge by the atmosphere) from a Sun of radius 695500 km. At a
// time t the Moon (radius 0.2725076 x 6378137 m) lies at distance D from the cones' axis:
//   umbral magnitude    = (Rm + rU - D) / (2 Rm),   penumbral magnitude = (Rm + rP - D) / (2 Rm),
// rU and rP the cones' radii at the Moon's distance along the axis. The normalized distance
// (D - (rP - Rm)) / (rP - rU) is 0 when the Moon's disc is just inside the penumbra and -1 when just inside
// the umbra; its minimum near a full moon is the greatest eclipse.
//
// All times are Julian days (TT), lengths metres, angles radians. Every function takes the Sun and the Moon
// from a Tsunmoonsource, by default the sky model (eclipses/sunmoon.h). findlunareclipses and
// lunareclipsecontacts hold a Tbodystateguard; the others leave that to their caller.
//
// Reference: the shadow geometry of Explanatory Supplement to the Astronomical Almanac (1992), ch. 8.3; mean
// phases of J. Meeus, Astronomical Formulae for Calculators (1982), ch. 32.
#pragma once

#include <functional>

#include "eclipses/records.h"
#include "eclipses/sunmoon.h"

// The radii of the shadow model, metres.
inline constexpr double lunarshadowearthradius = 6478137.0;         // the equatorial radius plus 100 km
inline constexpr double lunarshadowmoonradius = 0.2725076 * 6378137.0;  // the Moon's own radius
inline constexpr double lunarshadowsunradius = 695500000.0;

// The penumbral and umbral magnitudes at jdtt; both 0 when the Moon is on the Sun's side of the Earth. Either
// may be negative.
void lunareclipsemagnitudes(double jdtt, double& penumbral, double& umbral,
                            Tsunmoonsource& source = skymodelsunmoon());

// The Moon's normalized distance from the shadow axis (see above); 0 when the Moon is on the Sun's side.
double lunarshadowdistance(double jdtt, Tsunmoonsource& source = skymodelsunmoon());

// 0 none, 1 penumbral, 2 partial, 3 total, as a double so that it can serve as the step function of
// bisectcontact: 0 when D > rP + Rm, else 1 when D > rU + Rm, else 2 when D > rU - Rm, else 3.
double lunareclipsetype(double jdtt, Tsunmoonsource& source = skymodelsunmoon());

// The greatest eclipse within one day of jdtt (golden-section search of lunarshadowdistance down to 1e-7 day)
// and the two magnitudes there.
double goldenmaximum(double jdtt, double& penumbral, double& umbral, Tsunmoonsource& source = skymodelsunmoon());

// The time between t0 and t1 at which the step function f crosses threshold, by bisection down to 1e-8 day.
double bisectcontact(const std::function<double(double)>& f, double threshold, double t0, double t1);

// One eclipse near jdtt: returns the greatest eclipse and gives its type (0 when there is none) and the two
// magnitudes there, and the contacts that the type has: P1 and P4 from type 1, U1 and U4 from type 2, U2 and U3
// from type 3. Contacts the type does not have are not written.
double lunareclipsecontacts(double jdtt, int& type, double& p1, double& u1, double& u2, double& u3, double& u4,
                            double& p4, double& penumbral, double& umbral,
                            Tsunmoonsource& source = skymodelsunmoon());

// The eclipses whose greatest eclipse falls in a calendar year (TT) from firstyear to lastyear inclusive, in
// chronological order, penumbral ones left out when excludepenumbral is set. Each record has jd, type and both
// flags 0; its seven contact times are set to jd. A cancelled search returns what it has found.
TMoonEclipselist findlunareclipses(int firstyear, int lastyear, bool excludepenumbral,
                                   const Teclipseprogress& progress = {},
                                   Tsunmoonsource& source = skymodelsunmoon());
