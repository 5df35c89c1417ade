#!/usr/bin/env python3
"""End-to-end run of the time and place windows on the real program.

  endtoend_timeplace.py QUILMAR [OUT.png]

On a virtual X display (as tests/shell/endtoend): starts the program, opens "Data e ora" with its key (D), types a
new year into the local date and confirms with Enter, and checks that the chart and the date in the first status bar changed;
then clicks the site field of the second status bar, which opens "Database località", types "Sydney" into the
site box, confirms with Enter (and Yes to the new time zone, OK to its notice) and checks that the chart, the site
field and the latitude and longitude of the third status bar changed. Exit status 0 when every check passes.
"""
import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "shell", "endtoend"))
from endtoend import (fail, readxwd, writepng, startxvfb, skyviewrows, waitforchart, userfolders, workfolders,
                      untilsettled, emptysky, Keyboard, difference, Program, Windows)  # noqa: E402


def regions(fbdir):
    """The sky view and the three status bars' left parts (the fields of the date, the site, the latitude and
    longitude), each as a tuple of rows, with the screen."""
    width, height, rows = readxwd(os.path.join(fbdir, "Xvfb_screen0"))
    view = skyviewrows(width, height, rows)
    if view is None:
        fail("no sky view on the screen")
    top, bottom = view
    bar = (height - bottom - 1) // 3
    def part(y0, y1, x0, x1):
        return tuple(tuple(r[x0:x1]) for r in rows[y0:y1])
    return {
        "chart": part(top + 2, bottom - 2, 0, width),
        "date": part(bottom + 1, bottom + 1 + bar, 0, 240),
        "site": part(bottom + 1 + bar, bottom + 1 + 2 * bar, 0, 220),
        "latlon": part(bottom + 1 + 2 * bar, height, 0, 260),
        "bars": (bottom, bar),
        "screen": (width, height, rows),
    }


def settled(fbdir, limit=30.0):
    """The regions once the chart stops changing (two grabs half a second apart agree)."""
    return untilsettled(lambda: regions(fbdir), lambda now: (now["chart"], now["date"]), limit)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    out = sys.argv[2] if len(sys.argv) > 2 else None
    env, tmp = userfolders(prefix="quilmar-tp-")
    env["TZ"] = "UTC"
    cwd, fbdir = workfolders(tmp)
    xvfb, display = startxvfb(fbdir)
    env["DISPLAY"] = display
    try:
        keys = Keyboard(display)
        run = Program(program, env, cwd)
        run.waitforframe()
        waitforchart(fbdir)
        keys.click(*emptysky(fbdir))  # the keyboard to the sky view (no window manager)
        time.sleep(1.0)
        start = settled(fbdir)

        # The date: D opens the dialog (the simplified one of a first start: the local row, year first, which
        # has the focus); the year 2000, Enter.
        windows = Windows(keys)
        keys.press("d")
        windows.takes("Data e ora")
        keys.press("Control_L", "a")
        keys.type("2000")
        keys.press("Return")
        time.sleep(2.0)
        dated = settled(fbdir)
        if os.environ.get("QUILMAR_ENDTOEND_SHOTS"):
            writepng(os.environ["QUILMAR_ENDTOEND_SHOTS"] + "/start.png", *start["screen"])
            writepng(os.environ["QUILMAR_ENDTOEND_SHOTS"] + "/dated.png", *dated["screen"])
        if difference(start["chart"], dated["chart"]) == 0:
            fail("the chart did not follow the new date")
        if difference(start["date"], dated["date"]) == 0:
            fail("the date of the status bar did not change")
        print(f"endtoend: the date changed the chart ({difference(start['chart'], dated['chart']):.3f} of it) "
              "and the status bar")

        # The site: a click on the site field of the second status bar, "Sydney", Enter, Yes, OK.
        bottom, bar = dated["bars"]
        keys.click(60, bottom + 1 + bar + bar // 2)
        windows.takes("Database localit\xe0")
        keys.type("sydney")
        time.sleep(0.5)
        keys.press("Return")
        windows.takes("Seleziona nuova localit\xe0")
        keys.press("Return")  # Yes: the time zone of the site
        windows.takes("Fuso orario modificato")
        keys.press("Return")  # the notice about daylight time
        if not windows.waitforgone("Database localit\xe0", 60):
            fail("the site window did not close")
        keys.click(*emptysky(fbdir))
        time.sleep(1.0)
        placed = settled(fbdir)
        if out:
            writepng(out, *placed["screen"])
        if difference(dated["chart"], placed["chart"]) == 0:
            fail("the chart did not follow the new site")
        if difference(dated["site"], placed["site"]) == 0:
            fail("the site of the status bar did not change")
        if difference(dated["latlon"], placed["latlon"]) == 0:
            fail("the latitude and longitude of the status bar did not change")
        print(f"endtoend: the site changed the chart ({difference(dated['chart'], placed['chart']):.3f} of it) "
              "and the status bars")
        run.end()
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=30)
    print("endtoend: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
