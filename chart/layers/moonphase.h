// The search for the Moon's phases: the instant at which the Moon's apparent geocentric longitude on the
// ecliptic of date leads the Sun's by a given angle (0 new Moon, pi/2 first quarter, pi full Moon, 3 pi / 2
// last quarter), forward or backward from a date. The almanac tools list the phases around the chart's date
// with it. It works on the live body model (sunmoonpositions) and restores it before returning.
#pragma once

#include "core/base/vecmath.h"

// The signed angle (radians, -pi..pi) from the projection of a to the projection of b on the plane of the
// ecliptic of date (its pole the second column of eclipticmatrix), taken with the scene frame's cross
// product: minus the difference of their ecliptic longitudes, so -longitudedifference(sun, moon) is the
// Moon's elongation east of the Sun. Zero when either projection is zero.
double longitudedifference(const T3dvector& a, const T3dvector& b);

// Days per radian of elongation: the mean synodic month over 2 pi.
inline constexpr double daysperradian = 4.699939211765151;
// Newton steps of a search before it gives up with the date it reached.
inline constexpr int moonphasemaxsteps = 50;

// The Julian day (TT) at which the Moon's elongation equals `target` (radians), searching forward from
// jdtt when `forward` is non-zero, backward otherwise: forward never returns a date before the start (by
// more than the tolerance), and a search from a phase instant (within 2e-6 day) finds that instant in either
// direction. The steps stop when the
// next is below 1e-6 day, or after moonphasemaxsteps. The body table and the frames are as they were.
double findmoonphase(double jdtt, int forward, double target);
