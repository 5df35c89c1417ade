#!/usr/bin/python3
# Reference values of the Io-shadow test (tests/chart/solidbodies_test.cpp), computed with PyEphem (python3-ephem 4.1.4)
# independently of the program: for a shadow transit of Io seen from Milan (Brera), the offsets east and north
# (arcseconds, apparent place of date) of Io and of its shadow on Jupiter from Jupiter's centre.
#
# Io's place relative to Jupiter comes from PyEphem's x, y, z (Jupiter radii of 71492 km in the sky plane, z
# towards the Earth; the signs of x and y checked against Io's own right ascension and declination). The shadow
# is where the line from the Sun through Io meets Jupiter, taken as a sphere of 71492 km; the Sun's direction at
# Jupiter comes from Jupiter's heliocentric and geocentric places.
#
#   /usr/bin/python3 tests/chart/ioshadow_reference.py
import math
import ephem

R = 71492e3  # m
AU = 149597870700.0

def radec_vec(ra, dec):
    return (math.cos(dec) * math.cos(ra), math.cos(dec) * math.sin(ra), math.sin(dec))

def sub(a, b): return tuple(x - y for x, y in zip(a, b))
def add(a, b): return tuple(x + y for x, y in zip(a, b))
def mul(a, s): return tuple(x * s for x in a)
def dot(a, b): return sum(x * y for x, y in zip(a, b))
def cross(a, b): return (a[1]*b[2]-a[2]*b[1], a[2]*b[0]-a[0]*b[2], a[0]*b[1]-a[1]*b[0])
def unit(a): return mul(a, 1 / math.sqrt(dot(a, a)))

def situation(when):
    obs = ephem.Observer()
    obs.lat, obs.lon, obs.elevation = '45.4697', '9.1997', 128
    obs.date = when
    obs.pressure = 0
    jup = ephem.Jupiter(obs)
    io = ephem.Io(obs)
    # Sky-plane axes at Jupiter (apparent place of date): t towards Jupiter from the Earth, e east, n north.
    t = radec_vec(jup.ra, jup.dec)
    e = unit(cross((0, 0, 1), t))
    n = cross(t, e)
    # PyEphem's x, y: check their signs against Io's own place.
    dra = (io.ra - jup.ra) * math.cos(jup.dec)
    ddec = io.dec - jup.dec
    angrad = R / (jup.earth_distance * AU)  # Jupiter's radius seen from the Earth, radians
    sx = 1 if dra * io.x >= 0 else -1
    sy = 1 if ddec * io.y >= 0 else -1
    # Io relative to Jupiter in metres: east, north, and towards the Earth (-t).
    io3 = add(add(mul(e, sx * io.x * R), mul(n, sy * io.y * R)), mul(t, -io.z * R))
    # The Sun's direction from Jupiter: heliocentric ecliptic longitude and latitude to equatorial of date.
    ecl = ephem.Ecliptic(jup.hlon, jup.hlat, epoch=when)
    eq = ephem.Equatorial(ecl, epoch=when)
    helio = radec_vec(float(eq.ra), float(eq.dec))  # Sun -> Jupiter
    # The shadow: Io + s * helio on the sphere |p| = R (the nearer root behind Io as seen from the Sun).
    b = dot(io3, helio)
    c = dot(io3, io3) - R * R
    disc = b * b - c
    if disc < 0 or dot(io3, helio) > 0:
        return None
    s = -b - math.sqrt(disc)
    shadow = add(io3, mul(helio, s))
    # On the hemisphere facing the Earth?
    if dot(shadow, mul(t, -1)) < 0:
        return None
    arc = 180 / math.pi * 3600
    d = jup.earth_distance * AU
    return (dot(io3, e) / d * arc, dot(io3, n) / d * arc, dot(shadow, e) / d * arc, dot(shadow, n) / d * arc,
            angrad * arc, float(jup.alt) * 180 / math.pi)

# The first shadow transit from 2025-01-01 with the shadow within half a radius of the centre while Jupiter stands
# above 30 degrees at Milan.
t0 = ephem.Date('2025/01/01 00:00')
for k in range(0, 60 * 24 * 60, 2):
    when = ephem.Date(t0 + k * ephem.minute)
    r = situation(when)
    if r and math.hypot(r[2], r[3]) < 0.5 * r[4] and r[5] > 30:
        print('UTC', ephem.Date(when))
        print('io east north %.3f %.3f' % (r[0], r[1]))
        print('shadow east north %.3f %.3f' % (r[2], r[3]))
        print('jupiter radius arcsec %.3f altitude %.1f' % (r[4], r[5]))
        break
