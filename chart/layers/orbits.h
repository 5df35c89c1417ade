// The orbits of the planets and of the planetary satellites on the chart, coloured by whether each part lies
// north (the upper colour) or south (the lower colour) of the ecliptic.
//
// Mercury, Venus, the Earth (the Earth-Moon barycentre's orbit), Mars, Jupiter and the satellites get the
// osculating Kepler ellipse of their current position and motion about their parent (the body table's
// position now and one second earlier); the Galilean satellites fixed circles; Saturn, Uranus, Neptune and
// Pluto the fixed mean J2000 ellipses below. The bodies layer (chart/layers/planets.h) draws them first.
//
// Switches: orbit_flags bit 1 the inner planets (bodies 1-4), bit 2 the satellites (10-33);
// show_outer_orbits Jupiter (from the body table) and Saturn to Pluto (mean elements).
#pragma once

#include "core/base/vecmath.h"

// An ellipse in space: centre, semi-major axis a (metres), eccentricity e < 1, and the unit vectors P
// (towards the periapsis) and Q (P turned 90 degrees in the orbit plane). The point of eccentric anomaly E
// is centre + a (cos E - e) P + a sqrt(1 - e^2) sin E Q.
struct Torbitellipse {
  T3dvector centre{0, 0, 0};
  double a = 0, e = 0;
  T3dvector p{1, 0, 0}, q{0, 0, 1};
};

// The osculating ellipse of a body at r from its parent with velocity v (metres, metres per second) about
// a parent of gravitational parameter mu (m^3 s^-2), in the basis built from the ecliptic pole `pole` (the
// fallback axis `fallback` when the angular momentum is along the pole; `twocolour` is then cleared). False
// for a state that has no ellipse: hyperbolic or parabolic, radial, a zero mu or distance, or values that
// are not finite. The centre is left at zero (the parent).
bool osculatingellipse(const T3dvector& r, const T3dvector& v, double mu, const T3dvector& pole,
                       const T3dvector& fallback, Torbitellipse& out, bool& twocolour);

// The mean J2000 ellipse of Saturn (k = 0), Uranus, Neptune or Pluto (k = 3) about the Sun: elements
// referred to the J2000 ecliptic (eclipticj2000matrix). Inclination, node and argument of perihelion in
// radians, semi-major axis in metres.
struct Tmeanorbit {
  double a, e, inclination, node, perihelion;
};
extern const Tmeanorbit meanplanetelements[4];
Torbitellipse meanorbit(int k);

// The step of eccentric anomaly (degrees) after a point d metres from the camera on an orbit of semi-major
// axis a: 5 (d + 1) / a + 0.000001, at most 2.
double orbitstep(double d, double a);

// The layer (called by the bodies layer).
void drawplanetorbits();
