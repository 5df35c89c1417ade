#!/usr/bin/env python3
"""End-to-end run of the asteroid database: the committed excerpt of MPCORB.DAT is imported through the
"Asteroidi" dialog, and quick pointing then finds one of its bodies.

  minorbodies.py QUILMAR SCENE EXCERPT [OUT-PREFIX]

On a virtual X display (tests/shell/endtoend/endtoend.py): the program starts in the known situation of the
endtoendscene tool (SCENE). Quick pointing (Enter) for "2004 PC112" first says that no such object exists. The
run then opens "Impostazioni" > "Asteroidi..." with the keyboard (Alt+I, A until the dialog that opens is
"Asteroidi"), moves with Tab to the import button "MPC" and presses it, types the excerpt's path into the file
dialog, confirms the list filter with Enter, waits for the import to fill the table, grabs the screen
(OUT-PREFIX_asteroidi.png) and closes the dialog with "Chiudi" (Enter). Quick pointing for "2004 PC112" must now
turn the chart without any notice, and the user's asteroid table must hold the excerpt's bodies.

Exit status 0 when every check passes.
"""
import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "shell", "endtoend"))
sys.path.insert(0, HERE)
from endtoend import SCREEN, fail, readxwd, startxvfb, waitforchart, writepng  # noqa: E402
from objectinfo import Windows  # noqa: E402
from situation import Keyboard, Program, changedview, settledview  # noqa: E402

BODY = "2004 PC112"
KEYS = {".": "period", "-": "minus", "/": "slash", " ": "space", "_": "underscore"}


def typetext(keys, text):
    """Types a text of letters, digits and the characters of KEYS (capitals with Shift)."""
    for ch in text:
        if ch.isupper():
            keys.press("Shift_L", ch.lower())
        else:
            keys.press(KEYS.get(ch, ch))


def grab(fbdir, out, suffix):
    width, height, rows = readxwd(os.path.join(fbdir, "Xvfb_screen0"))
    if out:
        writepng(f"{out}_{suffix}.png", width, height, rows)


def quickpointing(keys, windows, text):
    """Enter on the chart, the name, Enter; the notice's window when one comes (closed again), else None."""
    keys.click(SCREEN[0] - 40, 8)  # the keyboard to the main window (no window manager)
    time.sleep(1.0)
    keys.press("Return")
    prompt = windows.waitfor(lambda name: name == "Puntamento rapido", 60)
    if prompt is None:
        fail("Enter opened no quick pointing; windows: " + ", ".join(w[0] for w in windows.shown()))
    time.sleep(1.0)
    typetext(keys, text)
    keys.press("Return")
    notice = windows.waitfor(lambda name: name == "Messaggio", 8)
    if notice is not None:
        time.sleep(0.5)
        keys.press("Return")
        time.sleep(1.0)
    return notice


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    program, scene, excerpt = (os.path.abspath(a) for a in sys.argv[1:4])
    out = sys.argv[4] if len(sys.argv) > 4 else None
    tmp = tempfile.mkdtemp(prefix="quilmar-minorbodies-")
    atexit.register(shutil.rmtree, tmp, ignore_errors=True)
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("WAYLAND_DISPLAY", None)
    for var, name in {"HOME": "home", "XDG_DATA_HOME": "data", "XDG_CONFIG_HOME": "config",
                      "XDG_CACHE_HOME": "cache", "XDG_RUNTIME_DIR": "run", "XDG_STATE_HOME": "state"}.items():
        env[var] = os.path.join(tmp, name)
        os.makedirs(env[var], mode=0o700)
    cwd = os.path.join(tmp, "cwd")
    os.makedirs(cwd)
    fbdir = os.path.join(tmp, "fb")
    os.makedirs(fbdir)
    start = os.path.join(env["XDG_DATA_HOME"], "quilmar", "default.sit")
    os.makedirs(os.path.dirname(start), mode=0o700)
    subprocess.run([scene, "write", start], check=True, timeout=300)
    # The excerpt where the user keeps it: a path without blanks for the file dialog.
    mine = os.path.join(env["HOME"], "MPCORB-excerpt.DAT")
    shutil.copy(excerpt, mine)
    table = os.path.join(env["XDG_DATA_HOME"], "quilmar", "dati", "asteroid.tab")

    xvfb, env["DISPLAY"] = startxvfb(fbdir)
    try:
        keys = Keyboard(env["DISPLAY"])
        windows = Windows(keys)
        quilmar = Program(program, env, cwd)
        quilmar.waitforframe()
        waitforchart(fbdir)

        if quickpointing(keys, windows, BODY) is None:
            fail(f"quick pointing found \"{BODY}\" before the import: pick a body the installed table lacks")
        print(f"minorbodies: \"{BODY}\" is not known before the import")

        # "Impostazioni" > "Asteroidi..." ("&Altezze odierne..." shares the A: step until the dialog is ours).
        dialog = None
        for presses in range(1, 4):
            keys.click(SCREEN[0] - 40, 8)
            time.sleep(1.0)
            keys.press("Alt_L", "i")
            time.sleep(1.5)
            for _ in range(presses):
                keys.press("a")
                time.sleep(0.5)
            keys.press("Return")
            # Any new window: "Asteroidi", or the altitude graph, which is closed again before the next try.
            opened = windows.waitfor(lambda name: name not in ("Quilmar",), 30)
            if opened is not None and opened[0] == "Asteroidi":
                dialog = opened
                break
            if opened is not None:
                keys.click(opened[1] + opened[3] // 2, opened[2] + opened[4] // 2)  # the keyboard to it
                keys.press("Escape")
                if windows.waitfor(lambda name, gone=opened[0]: name == gone, 0.1) is not None:
                    time.sleep(1.5)
        if dialog is None:
            fail("the settings menu did not open \"Asteroidi\"; windows: " + ", ".join(w[0] for w in windows.shown()))
        print(f"minorbodies: dialog \"{dialog[0]}\" at ({dialog[1]}, {dialog[2]}), {dialog[3]} x {dialog[4]}")
        time.sleep(1.5)

        # From the first check box, Tab through 202, 203, 608, list 501, 602 to 605, list 502, 609 to "MPC" (601).
        for _ in range(11):
            keys.press("Tab")
            time.sleep(0.2)
        keys.press("space")
        chooser = windows.waitfor(lambda name: name == "Importa database asteroidi MPC", 60)
        if chooser is None:
            fail("the MPC button opened no file dialog; windows: " + ", ".join(w[0] for w in windows.shown()))
        time.sleep(1.5)
        typetext(keys, mine)
        time.sleep(1.0)
        # Enter, once more when the file name's completion list took the first one.
        filterdialog = None
        for _ in range(3):
            keys.press("Return")
            filterdialog = windows.waitfor(lambda name: name == "Filtro per lista oggetti", 20)
            if filterdialog is not None:
                break
        if filterdialog is None:
            fail("no list filter after the file; windows: " + ", ".join(w[0] for w in windows.shown()))
        time.sleep(1.0)
        keys.press("Return")  # "Continua"
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if os.path.exists(table) and windows.waitfor(lambda name: name == "Filtro per lista oggetti", 0.5) is None:
                break
            time.sleep(0.5)
        else:
            fail("the import wrote no asteroid table")
        time.sleep(2.0)
        grab(fbdir, out, "asteroidi")
        with open(table, "rb") as f:
            saved = f.read()
        for name in (b"Ceres", b"Vesta", b"Eros", b"2005 CG81", b"2004 PC112"):
            if name not in saved:
                fail(f"the saved table lacks {name.decode()}")
        print(f"minorbodies: the table holds the excerpt's five bodies ({len(saved)} bytes)")
        # The keyboard back to the dialog (no window manager gives it back after the nested dialogs): a click on its
        # empty lower left corner, then Enter for the default button "Chiudi".
        keys.click(dialog[1] + 12, dialog[2] + dialog[4] - 12)
        time.sleep(1.0)
        keys.press("Return")
        time.sleep(2.0)
        if windows.waitfor(lambda name: name == "Asteroidi", 1) is not None:
            fail("the dialog is still open after Chiudi")

        before = settledview(fbdir)
        notice = quickpointing(keys, windows, BODY)
        if notice is not None:
            fail(f"quick pointing did not find \"{BODY}\" after the import")
        after = changedview(fbdir, before)
        if after == before:
            fail("the chart did not turn to the body")
        grab(fbdir, out, "pointed")
        print(f"minorbodies: quick pointing turned the chart to \"{BODY}\"")
        quilmar.end()
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=30)
    print("minorbodies: ok")
    return 0


if __name__ == "__main__":
    # The Qt file chooser, driven through XTest without a window manager, now and then takes the typed name
    # before it has the keyboard on a loaded machine: the whole run (a fresh program and folders) is tried once
    # more before it counts as failed.
    try:
        sys.exit(main())
    except SystemExit as first:
        if first.code == 0:
            raise
        print("minorbodies: trying the whole run once more")
        sys.exit(main())
