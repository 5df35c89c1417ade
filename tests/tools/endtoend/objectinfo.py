#!/usr/bin/env python3
"""End-to-end run of the object tools: a click on a star opens its information window, and the find-object
dialog centres the chart on M 31.

  objectinfo.py QUILMAR SCENE [OUT.png]

On a virtual X display (tests/shell/endtoend/endtoend.py): the program starts in the known situation of the
endtoendscene tool (SCENE), whose chart shows Betelgeuse where the tool says. The run clicks the star and waits for
a new window titled with the star's name (read from the X server's window names), grabs the screen (OUT.png when
given), clicks empty sky, opens "Punta oggetto" with P, clicks the mode "Oggetto con numero di catalogo" (its
radio button found on the screen), presses the "M " button with Tab and Space, types 31 and Enter, saves the situation with Shift+F9 and has the tool measure the
angle between the saved view's centre and M 31 (J2000 00h 42m 44.3s, +41 16' 08"): it must be below 0.05 degree.

Exit status 0 when every check passes.
"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "shell", "endtoend"))
from endtoend import (SCREEN, fail, readxwd, writepng, startxvfb, skyviewrows, waitforchart, userfolders,
                      workfolders, defaultsituation, Keyboard, Program, Windows)  # noqa: E402

M31 = (0 + 42 / 60 + 44.3 / 3600, 41 + 16 / 60 + 8 / 3600)  # hours, degrees (J2000)


def radiobuttons(fbdir, dialog):
    """The centres of the radio buttons of the dialog's left column: the rings crossing the column a little right
    of the dialog's edge, top to bottom."""
    width, height, rows = readxwd(os.path.join(fbdir, "Xvfb_screen0"))
    _, x0, y0, w, h = dialog
    best = []
    for x in range(x0 + 8, x0 + 30):
        dark = [y for y in range(y0, min(height, y0 + h)) if sum(rows[y][x]) < 3 * 215]
        groups = []
        for y in dark:
            if groups and y - groups[-1][-1] <= 16:
                groups[-1].append(y)
            else:
                groups.append([y])
        centres = [(x, (g[0] + g[-1]) // 2) for g in groups if 8 <= g[-1] - g[0] <= 20]
        if len(centres) > len(best):
            best = centres
    return best


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    program, scene = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    out = sys.argv[3] if len(sys.argv) > 3 else None
    env, tmp = userfolders(scene, prefix="quilmar-objinfo-")
    cwd, fbdir = workfolders(tmp)
    saved = os.path.join(env["XDG_DATA_HOME"], "quilmar", "SAVED", "trovato.sit")

    xvfb, env["DISPLAY"] = startxvfb(fbdir)
    try:
        keys = Keyboard(env["DISPLAY"])
        windows = Windows(keys)
        quilmar = Program(program, env, cwd)
        quilmar.waitforframe()
        width, height, rows = waitforchart(fbdir)
        top, bottom = skyviewrows(width, height, rows)
        viewheight = bottom + 1 - top
        answer = subprocess.run([scene, "points", defaultsituation(env), str(width + 2), str(viewheight + 2)],
                                check=True, timeout=300, capture_output=True, text=True).stdout
        star = next(line.split()[1:3] for line in answer.splitlines() if line.startswith("star "))
        sx, sy = round(float(star[0])), top + round(float(star[1]))
        print(f"objectinfo: Betelgeuse drawn at ({sx}, {sy})")

        # A click on the star: its information window, titled with its name.
        keys.click(sx, sy)
        window = windows.waitfor(lambda name: "Betelgeuse" in name, 20)
        if window is None:
            # Several objects under the pointer: the choice menu; its first entry is the brightest, the star.
            keys.press("Return")
            window = windows.waitfor(lambda name: "Betelgeuse" in name, 60)
        if window is None:
            fail("no information window after the click on Betelgeuse; windows: "
                 + ", ".join(w[0] for w in windows.shown()))
        print(f"objectinfo: window \"{window[0]}\" at ({window[1]}, {window[2]}), {window[3]} x {window[4]}")
        if window[3] < 200 or window[4] < 200:
            fail(f"the information window is only {window[3]} x {window[4]} pixels")
        time.sleep(2.0)
        width, height, rows = readxwd(os.path.join(fbdir, "Xvfb_screen0"))
        if out:
            writepng(out, width, height, rows)
            print("objectinfo: screen written to", out)

        # Back to the chart (empty sky away from the window), then the find-object dialog.
        away = SCREEN[0] * 4 // 5 if window[1] < SCREEN[0] // 2 else SCREEN[0] // 5
        keys.click(away, top + 40)
        time.sleep(1.0)
        keys.press("p")
        dialog = windows.waitfor(lambda name: name == "Punta oggetto", 60)
        if dialog is None:
            fail("P opened no find-object dialog; windows: " + ", ".join(w[0] for w in windows.shown()))
        time.sleep(1.5)
        # The mode "Oggetto con numero di catalogo": the eleventh of the radio buttons down the dialog's left side,
        # found on the screen (a click also gives the dialog the keyboard: there is no window manager).
        radios = radiobuttons(fbdir, dialog)
        if len(radios) != 13:
            fail(f"{len(radios)} radio buttons found in the find-object dialog, not 13: {radios}")
        keys.click(*radios[10])
        keys.press("Tab")    # the first catalogue button, "M "
        keys.press("space")  # puts "M " into the designation and goes there
        keys.type("31")
        keys.press("Return")
        time.sleep(3.0)
        if windows.waitfor(lambda name: name == "Punta oggetto", 1):
            fail("the find-object dialog is still open after Enter")

        # The chart's centre, read back from a saved situation (the keyboard back to the main window through a
        # click on the empty end of its menu bar).
        keys.click(SCREEN[0] - 40, 8)
        keys.press("Shift_L", "F9")
        time.sleep(2.0)
        keys.type("trovato")
        keys.press("Return")
        time.sleep(2.0)
        if not os.path.exists(saved):
            fail("the situation was not saved at " + saved)
        answer = subprocess.run([scene, "centre", saved, str(M31[0]), str(M31[1])], check=True, timeout=300,
                                capture_output=True, text=True).stdout
        angle = float(answer.split()[1])
        print(f"objectinfo: the chart's centre is {angle:.4f} deg from M 31")
        if angle > 0.05:
            fail(f"the chart is not centred on M 31 ({angle:.3f} deg away)")
        quilmar.end()
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=30)
    print("objectinfo: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
