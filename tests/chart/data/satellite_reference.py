#!/usr/bin/python3
# The places of the International Space Station from Milan (Brera) used by tests/chart/bodies_test.cpp:
# SGP4 of python3-sgp4 2.15 (WGS72 constants), TEME turned to the Earth-fixed frame by the IAU 1982 Greenwich
# mean sidereal time (no polar motion, UT1 = UTC), a WGS84 site, topocentric azimuth (from north through east)
# and altitude; the Earth's shadow as a cylinder of the equatorial radius behind the Earth, with PyEphem's Sun.
#   /usr/bin/python3 tests/chart/data/satellite_reference.py
import math
import ephem
from sgp4.api import Satrec, WGS72, jday

line1 = '1 25544U 98067A   18020.89808844  .00002078  00000-0  38550-4 0  9992'
line2 = '2 25544  51.6424  32.9776 0003646  28.7227  39.5332 15.54190080 95614'
sat = Satrec.twoline2rv(line1, line2, WGS72)
lat, lon, h = math.radians(45.4697), math.radians(9.1997), 128.0
a, f = 6378137.0, 1 / 298.257223563
e2 = f * (2 - f)
n = a / math.sqrt(1 - e2 * math.sin(lat) ** 2)
site = ((n + h) * math.cos(lat) * math.cos(lon), (n + h) * math.cos(lat) * math.sin(lon),
        (n * (1 - e2) + h) * math.sin(lat))


def gmst(jdut):
    t = (jdut - 2451545.0) / 36525
    g = 67310.54841 + (876600 * 3600 + 8640184.812866) * t + 0.093104 * t * t - 6.2e-6 * t ** 3
    return math.radians((g % 86400) / 240.0)


def place(y, mo, d, hh, mm, ss):
    jd, fr = jday(y, mo, d, hh, mm, ss)
    r = sat.sgp4(jd, fr)[1]
    g = gmst(jd + fr)
    x = r[0] * math.cos(g) + r[1] * math.sin(g)
    yy = -r[0] * math.sin(g) + r[1] * math.cos(g)
    v = [x * 1000 - site[0], yy * 1000 - site[1], r[2] * 1000 - site[2]]
    east = -math.sin(lon) * v[0] + math.cos(lon) * v[1]
    north = (-math.sin(lat) * math.cos(lon) * v[0] - math.sin(lat) * math.sin(lon) * v[1] +
             math.cos(lat) * v[2])
    up = math.cos(lat) * math.cos(lon) * v[0] + math.cos(lat) * math.sin(lon) * v[1] + math.sin(lat) * v[2]
    az = math.degrees(math.atan2(east, north)) % 360
    alt = math.degrees(math.atan2(up, math.hypot(east, north)))
    sun = ephem.Sun()
    sun.compute(ephem.Date((y, mo, d, hh, mm, ss)), epoch=ephem.Date((y, mo, d)))
    ra, de = float(sun.g_ra), float(sun.g_dec)
    u = (math.cos(de) * math.cos(ra), math.cos(de) * math.sin(ra), math.sin(de))
    p = sum(r[i] * u[i] for i in range(3))
    perp = math.sqrt(max(0.0, sum(c * c for c in r) - p * p))
    return az, alt, p < 0 and perp < 6378.137


for when in [(2018, 1, 21, 2, 24, 0), (2018, 1, 28, 17, 47, 0)]:
    print(when, place(*when))
