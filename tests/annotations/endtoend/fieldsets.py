#!/usr/bin/env python3
"""End-to-end run of the field-of-view sets: "File > Carica campi di vista" and "File > Salva campi di vista".

  fieldsets.py QUILMAR [OUT.png]

On a virtual X display: a set of two frames (a circle and a labelled rectangle, fixed to the view) is written
into the user's save folder as a ".vfov" file in the form the program reads; the program starts, "Carica campi di
vista" opens it from the menu (Alt+F and the item's letter, the typed file name, Enter) and the frames appear on
the chart; "Salva campi di vista" then writes them to a
new file under a typed name, which must hold the same bytes as the set that was loaded.

Exit status 0 when every check passes.
"""
import math
import os
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "shell", "endtoend"))
from endtoend import Windows, emptysky, fail, startxvfb, userfolders, waitforchart, writepng  # noqa: E402
from situation import Keyboard, Program, changedview, settledview  # noqa: E402


def frame(shape, size1, size2, angle, label):
    """One frame fixed to the view (mode 2), centred on the view's axis: 44 bytes and the label with its NUL."""
    return (struct.pack("<hhddd3fI", shape, 2, size1, size2, angle, 0.0, 0.0, 1.0, 0)
            + label.encode("cp1252") + b"\0")


def fieldset():
    """A partial situation of version 14 holding only the field-of-view block (mask 4)."""
    frames = [frame(0, math.tan(math.radians(8)), 0.0, 0.0, ""),
              frame(1, math.tan(math.radians(3)), math.tan(math.radians(5)), 0.25, "CCD")]
    return b"SITUFILE14" + b"\x01" + struct.pack("<I", 4) + struct.pack("<i", len(frames)) + b"".join(frames)


def openfilemenuitem(keys, fbdir, letter):
    """A click on empty sky (the chart window takes the keyboard again after a chooser), Alt+F and the item's
    letter (each item of a menu has a letter of its own, which chooses it); waits until the file chooser has the
    keyboard (the name typed next goes to the window that has it)."""
    windows = Windows(keys)
    keys.click(*emptysky(fbdir))
    time.sleep(1.0)
    before = windows.names()
    keys.press("Alt_L", "f")
    time.sleep(1.0)
    keys.press(letter)
    windows.takesnew(before, f"Alt+F, {letter.upper()}")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    out = sys.argv[2] if len(sys.argv) > 2 else None
    env, tmp = userfolders(prefix="quilmar-fields-")
    cwd = os.path.join(tmp, "cwd")
    fbdir = os.path.join(tmp, "fb")
    folder = os.path.join(env["XDG_DATA_HOME"], "quilmar", "SAVED")
    os.makedirs(folder)
    source = os.path.join(folder, "campi.vfov")
    with open(source, "wb") as f:
        f.write(fieldset())
    copy = os.path.join(folder, "copia.vfov")
    xvfb, display = startxvfb(fbdir)
    env["DISPLAY"] = display
    try:
        keys = Keyboard(display)
        program_ = Program(program, env, cwd)
        program_.waitforframe()
        waitforchart(fbdir)
        keys.click(*emptysky(fbdir))  # empty sky: the chart window takes the keyboard
        time.sleep(1.0)
        _, _, _, before = settledview(fbdir)

        # "Carica ca&mpi di vista".
        openfilemenuitem(keys, fbdir, "m")
        keys.type("campi.vfov")
        keys.press("Return")
        width, height, rows, loaded = changedview(fbdir, before)
        if out:
            writepng(out, width, height, rows)
        changed = sum(1 for ra, rb in zip(before, loaded) for pa, pb in zip(ra, rb) if pa != pb)
        if changed < 200:
            fail(f"the loaded frames do not show ({changed} pixels changed)")
        print(f"endtoend: the set of frames was loaded ({changed} pixels changed)")

        # "Sa&lva campi di vista".
        openfilemenuitem(keys, fbdir, "l")
        keys.type("copia")
        keys.press("Return")
        end = time.monotonic() + 30
        while not os.path.exists(copy) and time.monotonic() < end:
            time.sleep(0.25)
        if not os.path.exists(copy):
            fail("the set of frames was not saved at " + copy)
        time.sleep(1.0)
        with open(copy, "rb") as f:
            written = f.read()
        if written != fieldset():
            fail(f"the saved set differs from the loaded one:\n{written.hex()}\n{fieldset().hex()}")
        print("endtoend: the set of frames was saved as loaded")
        program_.end()
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=30)
    print("endtoend: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
