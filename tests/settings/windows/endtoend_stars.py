#!/usr/bin/env python3
"""End-to-end run of the star settings on the real program.

  endtoend_stars.py QUILMAR [OUT.png]

On a virtual X display (as tests/shell/endtoend): starts the program, opens "Impostazioni > Stelle..." from the
menu bar with the keyboard (Alt+I, S until the item is chosen, Enter), moves the limit slider three magnitudes
towards "più stelle" (Tab from the first check box to the slider, then PageUp three times) and checks that the
chart behind the open dialog shows more stars; then closes the dialog with Esc (Annulla; on the full sky a first Esc
answers the program's question about the many stars) and checks that the chart is the one before.
Stars are counted as lit pixels in the left fifth of the chart, which the dialog in the middle of the screen
leaves free. Exit status 0 when every check passes.
"""
import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "shell", "endtoend"))
from endtoend import (SCREEN, fail, readxwd, writepng, startxvfb, skyviewrows, waitforchart, userfolders, workfolders,
                      untilsettled, emptysky, Keyboard, Program, Windows)  # noqa: E402

STRIP = SCREEN[0] // 5  # the left fifth of the chart
LIT = 120               # red + green + blue above which a pixel counts as lit
DIALOGSPOT = (512, 384)  # the middle of the screen, where the star settings open


def leftstrip(fbdir):
    """The left fifth of the sky view as rows, and the whole screen."""
    width, height, rows = readxwd(os.path.join(fbdir, "Xvfb_screen0"))
    view = skyviewrows(width, height, rows)
    if view is None:
        fail("no sky view on the screen")
    top, bottom = view
    strip = tuple(tuple(r[:STRIP]) for r in rows[top + 2:bottom - 2])
    return strip, (width, height, rows)


def settled(fbdir, limit=30.0):
    """The strip once it stops changing (two grabs half a second apart agree)."""
    return untilsettled(lambda: leftstrip(fbdir), lambda now: now[0], limit)


def pixel(fbdir, spot):
    width, height, rows = readxwd(os.path.join(fbdir, "Xvfb_screen0"))
    return rows[spot[1]][spot[0]][:3]


def light(fbdir, spot):
    """Whether the screen is a window's light grey at spot (over the dark sky otherwise)."""
    return all(c > 200 for c in pixel(fbdir, spot))


def waitfor(test, limit):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if test():
            return True
        time.sleep(0.5)
    return False


def lit(strip):
    return sum(1 for row in strip for px in row if px[0] + px[1] + px[2] > LIT)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    out = sys.argv[2] if len(sys.argv) > 2 else None
    env, tmp = userfolders(prefix="quilmar-stars-")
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
        start, startscreen = settled(fbdir)
        before = lit(start)

        # "Impostazioni" (Alt+I), then S ("&Stelle..."): the star settings open in the middle of the screen.
        windows = Windows(keys)
        shown = windows.names()
        keys.press("Alt_L", "i")
        time.sleep(1.5)
        keys.press("s")
        windows.takesnew(shown, "Alt+I, S")
        if not waitfor(lambda: light(fbdir, DIALOGSPOT), 60.0):
            fail("the star settings did not open")
        # The slider follows the first check box; three pages of ten steps of 0.1 mag towards more stars.
        keys.press("Tab")
        time.sleep(0.5)
        for _ in range(3):
            keys.press("Page_Up")
            time.sleep(0.5)
        waitfor(lambda: lit(leftstrip(fbdir)[0]) > before * 1.3, 60.0)
        more, morescreen = settled(fbdir)
        during = lit(more)
        if out:
            writepng(out, *morescreen)
        if os.environ.get("QUILMAR_ENDTOEND_SHOTS"):
            writepng(os.environ["QUILMAR_ENDTOEND_SHOTS"] + "/stars_start.png", *startscreen)
            writepng(os.environ["QUILMAR_ENDTOEND_SHOTS"] + "/stars_more.png", *morescreen)
        print(f"endtoend: lit pixels in the left fifth: {before} before, {during} with the slider moved")
        if during < before * 1.3 or during - before < 100:
            fail("the chart behind the dialog did not show more stars")

        # Esc is Annulla: the stars that came go again. A sky of more than 50000 stars (the full data folder) first
        # asks whether to go back to the default limit; Esc answers that question (No), and the next Esc is Annulla.
        for _ in range(3):
            keys.press("Escape")
            if waitfor(lambda: leftstrip(fbdir)[0] == start, 20.0):
                break
        back, backscreen = settled(fbdir)
        after = lit(back)
        if os.environ.get("QUILMAR_ENDTOEND_SHOTS"):
            writepng(os.environ["QUILMAR_ENDTOEND_SHOTS"] + "/stars_back.png", *backscreen)
        print(f"endtoend: {after} lit pixels after Annulla")
        if back != start:
            changed = sum(1 for a, b in zip(back, start) for p, q in zip(a, b) if p != q)
            fail(f"the chart did not come back after Annulla ({changed} pixels differ, {after} lit)")
        run.end()
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=30)
    print("endtoend: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
