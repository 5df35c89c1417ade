#!/usr/bin/env python3
"""End-to-end run of the commands: keys, undo, a saved situation and --load_situation.

  situation.py QUILMAR [OUT.png] [SCENE]

On a virtual X display (as endtoend.py): starts the program, zooms in with the keyboard (Z), checks that the
chart changed, undoes (Backspace) and checks that the first picture came back, zooms in twice more and saves
the situation through the save dialog (Shift+F9, a file name, Enter), ends the program, starts it again with
--load_situation on the saved file and checks that the sky view shows the saved view again.

With SCENE (tests/shell/endtoend/scene.cpp) the program starts from the fixed night scene, so that no view
depends on the computer's clock however long a busy machine takes between the save and the load.
Keys go to the display through the XTest extension (libXtst). Exit status 0 when every check passes.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from endtoend import (SCREEN, fail, writepng, startxvfb, waitforchart, userfolders, workfolders, Keyboard,
                      settledview, viewuntil, changedview, waitforwindow, screenrows, difference, Program)  # noqa: E402


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    out = sys.argv[2] if len(sys.argv) > 2 else None
    scene = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    env, tmp = userfolders(scene, prefix="quilmar-sit-")
    cwd, fbdir = workfolders(tmp)
    xvfb, display = startxvfb(fbdir)
    env["DISPLAY"] = display
    saved = os.path.join(env["XDG_DATA_HOME"], "quilmar", "SAVED", "vista.sit")
    try:
        keys = Keyboard(display)
        first = Program(program, env, cwd)
        first.waitforframe()
        waitforchart(fbdir)
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # empty sky: no zoom rectangle from a click
        time.sleep(1.0)
        # The first view looks due south: the meridian runs through the centre, where the last bit of a
        # coordinate read back from a file decides the pixel column it is drawn in. A right click centres the
        # view off it.
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2, button=3)
        time.sleep(1.5)
        _, _, _, start = settledview(fbdir)
        keys.press("z")
        _, _, _, zoomed = changedview(fbdir, start)
        keys.press("BackSpace")
        _, _, _, undone = changedview(fbdir, zoomed)
        if difference(start, undone) != 0:
            fail(f"Backspace did not bring the first view back ({difference(start, undone):.4f} differ)")
        print("endtoend: zoom and undo ok")
        keys.press("z")
        _, _, _, once = changedview(fbdir, undone)
        keys.press("z")
        width, height, rows, view = changedview(fbdir, once)
        screen = screenrows(fbdir)
        keys.press("Shift_L", "F9")
        waitforwindow(fbdir, screen)
        keys.type("vista")
        keys.press("Return")
        time.sleep(2.0)
        if not os.path.exists(saved):
            fail("the situation was not saved at " + saved)
        first.end()
        print("endtoend: situation saved, program ended")

        second = Program(program, env, cwd, ["--load_situation", saved])
        second.waitforframe()
        waitforchart(fbdir)
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # the pointer where it was for the saved view
        # The saved view must come back within two and a half minutes (a machine running many tests at once
        # may take more than one to start the program, load the file and draw it).
        width, height, rows, again = viewuntil(fbdir, view, limit=150.0)
        share = difference(view, again)
        if out:
            writepng(out, width, height, rows)
        if share != 0:
            fail(f"the loaded situation does not show the saved view ({share:.4f} of the pixels differ)")
        second.end()
        print(f"endtoend: the saved view came back ({share:.5f} of the pixels differ)")
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=30)
    print("endtoend: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
