#!/usr/bin/env python3
"""End-to-end run of the object tracks: the track of Jupiter added through the menu and drawn on the chart.

  tracks.py QUILMAR SCENE [OUT.png]

On a virtual X display (tests/shell/endtoend/endtoend.py): the program starts in the known situation of the
endtoendscene tool (SCENE), which also says where the chart draws Jupiter. The run opens "Annotazioni" with Alt+N
and chooses "T&raccia oggetto..." with R: the popup "Traccia oggetto" must appear. A click on Jupiter (Return
when several objects lie there: the choice menu lists the brightest first) opens "Parametri traccia", whose
OK (Return) computes 30 days of Jupiter's path from the dialog's first values. The sky view must then show,
around Jupiter, many more pixels in the orange of the tracks ("Tracce oggetti", 0xFF8000, drawn transparent)
than before: the path, its ticks and the dated labels. The grab is written to OUT.png when given.
Exit status 0 when every check passes.
"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "shell", "endtoend"))
sys.dont_write_bytecode = True
from endtoend import (SCREEN, fail, writepng, startxvfb, skyviewrows, waitforchart, userfolders, workfolders,
                      defaultsituation, Keyboard, settledview, Program, Windows)  # noqa: E402


def orange(pixel):
    """The track colour as the transparent lines and texts blend it: red leads, green about half of it, little
    blue."""
    r, g, b = pixel[0], pixel[1], pixel[2]
    return r >= 90 and 0.3 * r <= g <= 0.75 * r and b <= 0.3 * r


def orangearound(rows, x0, y0, reach):
    n = 0
    for y in range(max(0, y0 - reach), min(len(rows), y0 + reach)):
        row = rows[y]
        for x in range(max(0, x0 - reach), min(len(row), x0 + reach)):
            n += orange(row[x])
    return n


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    program, scene = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    out = sys.argv[3] if len(sys.argv) > 3 else None
    env, tmp = userfolders(scene, prefix="quilmar-tracks-")
    cwd, fbdir = workfolders(tmp)
    xvfb, env["DISPLAY"] = startxvfb(fbdir)
    try:
        keys = Keyboard(env["DISPLAY"])
        windows = Windows(keys)
        quilmar = Program(program, env, cwd)
        quilmar.waitforframe()
        width, height, rows = waitforchart(fbdir)
        top, bottom = skyviewrows(width, height, rows)
        answer = subprocess.run([scene, "points", defaultsituation(env), str(width + 2), str(bottom + 1 - top + 2)],
                                check=True, timeout=300, capture_output=True, text=True).stdout
        place = next(line.split()[1:3] for line in answer.splitlines() if line.startswith("jupiter "))
        jx, jy = round(float(place[0])), top + round(float(place[1]))
        print(f"tracks: Jupiter drawn at ({jx}, {jy})")
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # empty sky: the sky view takes the keyboard
        time.sleep(1.0)
        _, _, before, _ = settledview(fbdir)
        ahead = orangearound(before, jx, jy, 120)

        keys.press("Alt_L", "n")
        time.sleep(1.0)
        keys.press("r")
        if windows.waitfor(lambda name: name == "Traccia oggetto", 30) is None:
            fail("no popup \"Traccia oggetto\" after Annotazioni > Traccia oggetto; windows: "
                 + ", ".join(w[0] for w in windows.shown()))
        keys.click(jx, jy)
        dialog = windows.waitfor(lambda name: name == "Parametri traccia", 20)
        if dialog is None:
            keys.press("Return")  # the choice menu of several objects: its first entry, the brightest
            dialog = windows.waitfor(lambda name: name == "Parametri traccia", 60)
        if dialog is None:
            fail("no dialog \"Parametri traccia\" after the click on Jupiter; windows: "
                 + ", ".join(w[0] for w in windows.shown()))
        print(f"tracks: dialog at ({dialog[1]}, {dialog[2]}), {dialog[3]} x {dialog[4]}")
        if not windows.waitforfocus("Parametri traccia"):
            fail(f"the dialog did not take the keyboard; it is with {windows.focused()!r}")
        keys.press("Return")
        end = time.monotonic() + 120
        while time.monotonic() < end and windows.waitfor(lambda name: name == "Parametri traccia", 0.1):
            time.sleep(0.5)
        time.sleep(2.0)
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # the chart again in front (no window manager)
        time.sleep(1.0)
        width, height, after, _ = settledview(fbdir)
        if out:
            writepng(out, width, height, after)
        drawn = orangearound(after, jx, jy, 120)
        print(f"tracks: track-coloured pixels around Jupiter: {ahead} before, {drawn} after")
        if drawn < ahead + 40:
            fail(f"no track drawn around Jupiter ({ahead} track-coloured pixels before, {drawn} after)")
        quilmar.end()
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=30)
    print("tracks: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
