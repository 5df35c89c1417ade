#!/usr/bin/python3
"""Writes tests/tools/darkness_reference.inc: what PyEphem (Debian python3-ephem 4.1.4) gives for the darkness
hours of every night of a month, for tests/tools/almanac_test.cpp.

For each case (a site and a month) and each night n = 0 .. days of the month (from local noon of day n to local
noon of day n + 1; day 0 is the last day of the month before), the first of each event after that noon and
before the next: Sun setting and rising through the true altitude 0 (its centre, no refraction: pressure 0) and
through -18 degrees, and the Moon's centre rising and setting through 0, seen from the site (topocentric). Times
are minutes after local noon of day n in the case's fixed offset from UTC (the reference time scale of the
month), -1 where the night has no such event.

Run:  /usr/bin/python3 tests/tools/reference/darkness_reference.py > tests/tools/darkness_reference.inc
"""
import calendar
import datetime
import ephem

# name, east longitude, latitude, height, year, month, offset of the reference scale from UTC (hours)
CASES = [
    ("Milano, marzo 2024 (cambio dell'ora)", "9.19", "45.47", 120.0, 2024, 3, 1),
    ("Milano, luglio 2024", "9.19", "45.47", 120.0, 2024, 7, 2),
    ("70 N, giugno 2024", "25.0", "70.0", 0.0, 2024, 6, 2),
    ("Sydney, gennaio 2025", "151.21", "-33.87", 0.0, 2025, 1, 11),
]


def minutes(event, noon):
    return round((ephem.Date(event) - noon) * 1440.0, 3)


def nextevent(body, site, noon, horizon, rising):
    site.horizon = horizon
    site.date = noon
    try:
        e = site.next_rising(body, use_center=True) if rising else site.next_setting(body, use_center=True)
    except (ephem.AlwaysUpError, ephem.NeverUpError):
        return -1
    m = minutes(e, noon)
    return m if m < 1440 else -1


print("// Written by tests/tools/reference/darkness_reference.py (PyEphem %s); do not edit." % ephem.__version__)
for name, lon, lat, height, year, month, offset in CASES:
    site = ephem.Observer()
    site.lon, site.lat, site.elevation = lon, lat, height
    site.pressure = 0
    days = calendar.monthrange(year, month)[1]
    first = datetime.datetime(year, month, 1, 12) - datetime.timedelta(days=1, hours=offset)
    print('{"%s", %s, %s, %.1f, %d, %d, %d, {' % (name, lon, lat, height, year, month, offset))
    for n in range(days + 1):
        noon = ephem.Date(first + datetime.timedelta(days=n))
        sun, moon = ephem.Sun(), ephem.Moon()
        row = [nextevent(sun, site, noon, "0", False), nextevent(sun, site, noon, "-18", False),
               nextevent(sun, site, noon, "-18", True), nextevent(sun, site, noon, "0", True),
               nextevent(moon, site, noon, "0", True), nextevent(moon, site, noon, "0", False)]
        print("  {%s}," % ", ".join("%.3f" % v for v in row))
    print("}},")
