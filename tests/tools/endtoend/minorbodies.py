#!/usr/bin/env python3
"""End-to-end run of the asteroid database: the committed excerpt of MPCORB.DAT is imported through the
"Asteroidi" dialog, and quick pointing then finds one of its bodies.

  minorbodies.py QUILMAR SCENE EXCERPT [OUT-PREFIX]

On a virtual X display (tests/shell/endtoend/endtoend.py): the program starts in the known situation of the
endtoendscene tool (SCENE). Quick pointing (Enter) for "2004 PC112" first says that no such object exists. The
run then opens "Impostazioni" > "Asteroidi..." with the keyboard (Alt+I, A until the dialog that opens is
"Asteroidi"), moves with Tab to the import button "MPC" and presses it, types the excerpt's name into the file
dialog (it opens in the user's saved folder, where the run put the excerpt), confirms the list filter with Enter,
waits for the import to fill the table, grabs the screen (OUT-PREFIX_asteroidi.png) and closes the dialog with
"Chiudi" (Enter). Quick pointing for "2004 PC112" must now
turn the chart without any notice, and the user's asteroid table must hold the excerpt's bodies.

Exit status 0 when every check passes.
"""
import os
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "shell", "endtoend"))
from endtoend import (SCREEN, fail, startxvfb, waitforchart, userfolders, workfolders, grab, Keyboard, settledview,
                      settledscreen, changedview, Program, Windows)  # noqa: E402

BODY = "2004 PC112"
MAIN = "Quilmar"
CHOOSER = "Importa database asteroidi MPC"
FILTER = "Filtro per lista oggetti"
KEYS = {".": "period", "-": "minus", "/": "slash", " ": "space", "_": "underscore"}


def typetext(keys, text):
    """Types a text of letters, digits and the characters of KEYS (capitals with Shift)."""
    for ch in text:
        if ch.isupper():
            keys.press("Shift_L", ch.lower())
        else:
            keys.press(KEYS.get(ch, ch))


def quickpointing(keys, windows, text):
    """Enter on the chart, the name, Enter; the first notice's window when notices come (all closed again), else
    None."""
    keys.click(SCREEN[0] - 40, 8)  # the keyboard to the main window (no window manager)
    if not windows.waitforfocus(MAIN, 30):
        fail(f"a click on the main window did not give it the keyboard (it is with \"{windows.focused()}\")")
    keys.press("Return")
    prompt = windows.waitfor(lambda name: name == "Puntamento rapido", 60)
    if prompt is None:
        fail("Enter opened no quick pointing; windows: " + ", ".join(w[0] for w in windows.shown()))
    if not windows.waitforfocus("Puntamento rapido", 30):
        fail(f"the quick pointing did not take the keyboard (it is with \"{windows.focused()}\")")
    typetext(keys, text)
    keys.press("Return")
    # The notices that come, closed one by one: the first search may first say what it skipped in an installed
    # table, then that no such object exists.
    notice = None
    while True:
        shown = windows.waitfor(lambda name: name == "Messaggio", 8)
        if shown is None:
            break
        notice = notice or shown
        if not windows.waitforfocus("Messaggio", 30):
            fail(f"the notice did not take the keyboard (it is with \"{windows.focused()}\")")
        known = {w[0] for w in windows.mapped() if w[1] == "Messaggio"}
        keys.press("Return")
        deadline = time.monotonic() + 30
        while any(w[0] in known for w in windows.mapped()):
            if time.monotonic() > deadline:
                fail("Enter did not close the notice")
            time.sleep(0.2)
    return notice


def choosefile(keys, windows, name):
    """Types the file name into the open file chooser and confirms it with Enter; the list filter's window that the
    import opens next.

    The keys wait until the chooser has the keyboard: until then they go to the dialog under it (blocked by the
    modal chooser, which drops them), and the chooser gets a part of the name only. The chooser's completion list
    (a popup, shown once the chooser has read the typed folder) is awaited for a few seconds: Enter closes it and
    usually confirms the name too; when it closed the list only, the chooser stays without the list, and Enter is
    given once more."""
    if not windows.waitforfocus(CHOOSER, 60):
        fail(f"the file dialog did not take the keyboard (it is with \"{windows.focused()}\")")
    before = {w[0] for w in windows.mapped()}
    typetext(keys, name)
    popup = windows.waitfornew(before, 5)
    for _ in range(3):
        keys.press("Return")
        deadline = time.monotonic() + 60
        listclosed = None
        while time.monotonic() < deadline:
            shown = windows.mapped()
            found = next((w[1:] for w in shown if w[1] == FILTER), None)
            if found is not None:
                return found
            if popup is not None and all(w[0] != popup for w in shown) and any(w[1] == CHOOSER for w in shown):
                listclosed = listclosed or time.monotonic()
                if time.monotonic() - listclosed > 2.0:
                    break  # the list took the Enter for itself: the chooser waits for another
            time.sleep(0.2)
        else:
            break
        popup = None
    fail(f"no list filter after the file (a second \"{CHOOSER}\" is the chooser's notice that no such file exists); "
         "windows: " + ", ".join(w[0] for w in windows.shown()))


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    program, scene, excerpt = (os.path.abspath(a) for a in sys.argv[1:4])
    out = sys.argv[4] if len(sys.argv) > 4 else None
    env, tmp = userfolders(scene, prefix="quilmar-minorbodies-")
    cwd, fbdir = workfolders(tmp)
    # The excerpt in the user's saved folder, where the file dialog opens: its name alone is typed. (A whole path
    # makes the dialog's completion list come and go at every folder of it, and a key that comes while the list
    # goes away is lost.)
    mine = os.path.join(env["XDG_DATA_HOME"], "quilmar", "SAVED", "MPCORB-excerpt.DAT")
    os.makedirs(os.path.dirname(mine), mode=0o700)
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

        # "Impostazioni" > "&Asteroidi...": the letter chooses the item.
        keys.click(SCREEN[0] - 40, 8)
        if not windows.waitforfocus(MAIN, 30):
            fail(f"a click on the main window did not give it the keyboard (it is with \"{windows.focused()}\")")
        known = {w[0] for w in windows.mapped()}
        keys.press("Alt_L", "i")
        if windows.waitfornew(known, 30) is None:
            fail("Alt+I opened no menu")
        keys.press("a")
        dialog = windows.waitfor(lambda name: name == "Asteroidi", 30)
        if dialog is None:
            fail("the settings menu did not open \"Asteroidi\"; windows: " + ", ".join(w[0] for w in windows.shown()))
        print(f"minorbodies: dialog \"{dialog[0]}\" at ({dialog[1]}, {dialog[2]}), {dialog[3]} x {dialog[4]}")
        if not windows.waitforfocus(dialog[0], 30):
            fail(f"the dialog did not take the keyboard (it is with \"{windows.focused()}\")")

        # From the first check box, Tab through 202, 203, 608, list 501, 602 to 605, list 502, 609 to "MPC" (601).
        for _ in range(11):
            keys.press("Tab")
        keys.press("space")
        chooser = windows.waitfor(lambda name: name == CHOOSER, 60)
        if chooser is None:
            fail("the MPC button opened no file dialog; windows: " + ", ".join(w[0] for w in windows.shown()))
        choosefile(keys, windows, os.path.basename(mine))
        if not windows.waitforfocus(FILTER, 30):
            fail(f"the list filter did not take the keyboard (it is with \"{windows.focused()}\")")
        keys.press("Return")  # "Continua"
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if os.path.exists(table) and windows.waitfor(lambda name: name == FILTER, 0.5) is None:
                break
            time.sleep(0.5)
        else:
            fail("the import wrote no asteroid table")
        # The import's own windows (its progress) closed: the dialog shows the filled table.
        deadline = time.monotonic() + 60
        while sorted(w[0] for w in windows.shown()) != sorted([MAIN, dialog[0]]) and time.monotonic() < deadline:
            time.sleep(0.2)
        settledscreen(fbdir)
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
        if not windows.waitforfocus(dialog[0], 30):
            fail(f"a click on the dialog did not give it the keyboard (it is with \"{windows.focused()}\")")
        keys.press("Return")
        if not windows.waitforgone(dialog[0], 30):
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
    sys.exit(main())
