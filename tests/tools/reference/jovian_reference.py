#!/usr/bin/python3
"""Writes tests/tools/jovian_reference.inc: the apparent east-west offsets of Jupiter's four large moons from
the planet's centre, in Jupiter equatorial radii (71492 km), east positive, from PyEphem's (Debian python3-ephem
4.1.4) geocentric apparent places: (RA of the moon - RA of Jupiter) cos(Dec of Jupiter) over Jupiter's apparent
equatorial radius. Instants are UT Julian days; TT - UT is taken as 69.2 s in 2024.

Run:  /usr/bin/python3 tests/tools/reference/jovian_reference.py > tests/tools/jovian_reference.inc
"""
import math
import ephem

INSTANTS = ["2024/01/10 00:00", "2024/01/10 06:00", "2024/01/17 12:00", "2024/01/25 18:00"]

print("// Written by tests/tools/reference/jovian_reference.py (PyEphem %s); do not edit." % ephem.__version__)
for d in INSTANTS:
    j = ephem.Jupiter(d)
    radius = 71492e3 / (j.earth_distance * ephem.meters_per_au)
    offsets = []
    for moon in (ephem.Io, ephem.Europa, ephem.Ganymede, ephem.Callisto):
        m = moon(d)
        offsets.append((m.g_ra - j.g_ra) * math.cos(j.g_dec) / radius)
    print('{"%s", %.6f, {%s}},' % (d, ephem.julian_date(ephem.Date(d)), ", ".join("%.3f" % x for x in offsets)))
