#!/usr/bin/python3
"""Writes tests/tools/innerplanets_reference.inc: what PyEphem (Debian python3-ephem 4.1.4) gives for the
geocentric astrometric directions (J2000 right ascension and declination, degrees) of the Sun, Mercury and Venus
at three dates, for the mean-element positions of tests/tools/skyalmanac_test.cpp.

The dates are Julian days (TT); PyEphem takes UT, so TT - 69.2 s is handed to it (Delta T of 2024-2025).

Run:  /usr/bin/python3 tests/tools/reference/innerplanets_reference.py > tests/tools/innerplanets_reference.inc
"""
import ephem

# name, Julian day (TT)
CASES = [
    ("2024-03-24 12:00 TT, Mercurio alla massima elongazione", 2460394.0),
    ("2025-01-10 00:00 TT, Venere alla massima elongazione", 2460685.5),
    ("2025-03-23 00:00 TT, Venere in congiunzione inferiore", 2460757.5),
]

DUBLIN = 2415020.0  # ephem.Date counts days from 1899-12-31 12:00


def main():
    print("// Written by tests/tools/reference/innerplanets_reference.py (PyEphem 4.1.4); do not edit.")
    for name, jd in CASES:
        date = ephem.Date(jd - DUBLIN - 69.2 / 86400.0)
        values = []
        for body in (ephem.Sun(), ephem.Mercury(), ephem.Venus()):
            body.compute(date)
            values += [float(body.a_ra) * 180.0 / ephem.pi, float(body.a_dec) * 180.0 / ephem.pi]
        print('{"%s", %.6f, {%s}},' % (name, jd, ", ".join("%.6f" % v for v in values)))


main()
