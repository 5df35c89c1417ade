#!/usr/bin/env python3
"""End-to-end run of the almanac windows: G opens the darkness-hours graph and L the lunar calendar, the
shortcuts of their entries in the menu, as a user opens them.

  almanac.py QUILMAR SCENE [OUT-PREFIX]

On a virtual X display (tests/shell/endtoend/endtoend.py): the program starts in the known situation of the
endtoendscene tool (SCENE). The run presses G and waits for a window titled "Grafico delle ore di buio per ...",
grabs the screen (OUT-PREFIX_darkness.png when given) and checks that the graph is drawn (its dark blue night
lines), clicks into it and presses Escape, gives the keyboard back to the chart with a click on its menu bar, presses L and waits for
"Lunario del mese di ..." and grabs it (OUT-PREFIX_lunario.png).

Exit status 0 when every check passes.
"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "shell", "endtoend"))
from endtoend import (SCREEN, fail, startxvfb, waitforchart, userfolders, workfolders, grab, Keyboard, Program,
                      Windows)  # noqa: E402


def count(rows, window, colour):
    """Pixels of exactly `colour` inside the window's rectangle."""
    _, x0, y0, w, h = window
    n = 0
    for y in range(max(y0, 0), min(y0 + h, len(rows))):
        row = rows[y]
        for x in range(max(x0, 0), min(x0 + w, len(row))):
            if tuple(row[x][:3]) == colour:
                n += 1
    return n


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    program, scene = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    out = sys.argv[3] if len(sys.argv) > 3 else None
    env, tmp = userfolders(scene, prefix="quilmar-almanac-")
    cwd, fbdir = workfolders(tmp)

    xvfb, env["DISPLAY"] = startxvfb(fbdir)
    try:
        keys = Keyboard(env["DISPLAY"])
        windows = Windows(keys)
        quilmar = Program(program, env, cwd)
        quilmar.waitforframe()
        waitforchart(fbdir)

        # The keyboard to the chart: a click on the empty end of the menu bar (there is no window manager).
        keys.click(SCREEN[0] - 40, 8)
        time.sleep(1.0)
        keys.press("g")
        window = windows.waitfor(lambda name: name.startswith("Grafico delle ore di buio per"), 120)
        if window is None:
            fail("G opened no darkness-hours graph; windows: " + ", ".join(w[0] for w in windows.shown()))
        print(f"almanac: window \"{window[0]}\", {window[3]} x {window[4]}")
        time.sleep(2.0)
        _, _, rows = grab(fbdir, out, "darkness")
        night = count(rows, window, (0, 0, 128))
        print(f"almanac: {night} pixels of night lines")
        if night < 300:
            fail("the darkness-hours graph shows no night lines")
        # The keyboard to the graph (a click on its empty lower right corner), then Escape closes it.
        keys.click(window[1] + window[3] - 60, window[2] + window[4] - 20)
        time.sleep(1.0)
        keys.press("Escape")
        time.sleep(1.5)
        if windows.waitfor(lambda name: name.startswith("Grafico delle ore di buio"), 1):
            fail("Escape did not close the darkness-hours graph")

        keys.click(SCREEN[0] - 40, 8)
        time.sleep(1.0)
        keys.press("l")
        window = windows.waitfor(lambda name: name.startswith("Lunario del mese di"), 120)
        if window is None:
            fail("L opened no lunar calendar; windows: " + ", ".join(w[0] for w in windows.shown()))
        print(f"almanac: window \"{window[0]}\", {window[3]} x {window[4]}")
        time.sleep(2.0)
        grab(fbdir, out, "lunario")
        quilmar.end()
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=30)
    print("almanac: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
