#!/usr/bin/env python3
"""End-to-end run of a text label: added by a click, saved in a situation, shown again after a new start.

  textlabel.py QUILMAR [OUT.png [SCENE]]

On a virtual X display: starts the program, opens "Annotazioni > Aggiungi testo..." from the keyboard (Alt+N,
T), types a text, confirms the dialog (Tab, Enter), moves the pointer to a point of the chart and clicks there,
which leaves the label at that point and closes the placement's popup ("Inserimento testo"); checks that the
chart changed around the point, saves the situation
(Shift+F9, a name, Enter), ends the program, starts it again with --load_situation on the saved file and checks
that the sky view shows the label again as it was saved.

Exit status 0 when every check passes.
"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "shell", "endtoend"))
from endtoend import (SCREEN, fail, readxwd, writepng, startxvfb, skyviewrows, waitforchart, userfolders,
                      workfolders, Keyboard, settledview, changedview, quietview, viewuntil, waitforwindow,
                      screenrows, difference, Program, Windows)  # noqa: E402


def changedrows(a, b):
    """The rows (indexes into the view's rows) where two pictures differ."""
    return [i for i, (ra, rb) in enumerate(zip(a, b)) if ra != rb]


def viewtop(fbdir):
    width, height, rows = readxwd(os.path.join(fbdir, "Xvfb_screen0"))
    view = skyviewrows(width, height, rows)
    if view is None:
        fail("no sky view on the screen")
    return view[0] + 2


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    out = sys.argv[2] if len(sys.argv) > 2 else None
    # The night scene as the start: a fixed instant, so nothing in the view moves between the two runs.
    scene = sys.argv[3] if len(sys.argv) > 3 else None
    env, tmp = userfolders(scene, prefix="quilmar-label-")
    cwd, fbdir = workfolders(tmp)
    xvfb, display = startxvfb(fbdir)
    env["DISPLAY"] = display
    saved = os.path.join(env["XDG_DATA_HOME"], "quilmar", "SAVED", "etichetta.sit")
    point = (SCREEN[0] // 5, SCREEN[1] // 2)
    try:
        keys = Keyboard(display)
        windows = Windows(keys)
        first = Program(program, env, cwd)
        first.waitforframe()
        waitforchart(fbdir)
        keys.click(*point)  # empty sky: the chart window takes the keyboard
        time.sleep(1.0)
        _, _, _, before = settledview(fbdir)
        shown = windows.names()
        keys.press("Alt_L", "n")
        time.sleep(1.0)
        keys.press("t")
        windows.takesnew(shown, "Alt+N, T")
        keys.type("WWWWWW")
        keys.press("Tab")
        keys.press("Return")
        if windows.waitfor(lambda name: name == "Inserimento testo", 30) is None:
            fail("the label's placement popup did not open")
        time.sleep(1.0)
        # The label follows the pointer; the click keeps it there and the popup goes.
        keys.click(point[0] + 3, point[1] + 3)
        keys.click(*point)
        changedview(fbdir, before)
        if not windows.waitforgone("Inserimento testo", 30):
            fail("the placement popup stayed after the click that kept the label")
        # The frame of the second click may come well after the first click's frame has settled.
        width, height, rows, labelled = quietview(fbdir)
        changed = changedrows(before, labelled)
        top = viewtop(fbdir)
        near = [r for r in changed if abs(r + top - point[1]) <= 40]
        if not near:
            fail(f"no label drawn near row {point[1]} (changed rows: {changed[:10]}...)")
        print(f"endtoend: label drawn ({len(near)} rows changed near the click)")
        screen = screenrows(fbdir)
        keys.press("Shift_L", "F9")
        waitforwindow(fbdir, screen)
        keys.type("etichetta")
        keys.press("Return")
        time.sleep(2.0)
        if not os.path.exists(saved):
            fail("the situation was not saved at " + saved)
        first.end()
        print("endtoend: situation saved, program ended")

        second = Program(program, env, cwd, ["--load_situation", saved])
        second.waitforframe()
        waitforchart(fbdir)
        keys.click(*point)  # the pointer where it was for the saved view
        width, height, rows, again = viewuntil(fbdir, labelled)
        if out:
            writepng(out, width, height, rows)
        share = difference(labelled, again)
        if share != 0:
            where = [(y, x) for y, (ra, rb) in enumerate(zip(labelled, again))
                     for x, (pa, pb) in enumerate(zip(ra, rb)) if pa != pb]
            fail(f"the loaded situation does not show the label as saved ({share:.4f} of the pixels differ, "
                 f"rows {min(w[0] for w in where)}-{max(w[0] for w in where)}, "
                 f"columns {min(w[1] for w in where)}-{max(w[1] for w in where)}, of {len(labelled)} rows)")
        if difference(before, again) == 0:
            fail("the loaded situation shows no label")
        second.end()
        print("endtoend: the label came back")
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=30)
    print("endtoend: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
