#!/usr/bin/env python3
"""End-to-end run of the script editor in the real program on a virtual display.

  scripteditor.py QUILMAR SCENE [OUT.png]

Starts the program on the night scene, opens "Crea nuovo script" from the Script menu (Alt+S, N), fixes a first
slide (Alt+D), adds a text callout (Alt+T, "vega", OK) and puts it down on the chart with two clicks (the box,
then the anchor of its reference line), adds a two-second pause (Alt+P, "Attendi tasto" off, the duration, OK),
checks that "Esegui dalla diapositiva..." is greyed meanwhile, fixes a second slide, closes the editor with Esc, saves the script (Alt+S, S, a name, Enter) and runs it from its
first slide (Alt+S, D, Enter, then PageDown): the callout's green frame shows on the chart, and after the pause the script goes on to the
second slide and rests at its end; PageDown then ends it. OUT.png receives the screen with the editor and the
placed callout. Exit status 0 when every check passes, 77 when a tool the check needs is not installed.
"""
import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no compiled copies of the imported scripts in the source tree
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "..", "shell", "endtoend"))
from endtoend import SCREEN, fail, haskeys, openmenu, readxwd, writepng, userfolders, Display, start  # noqa: E402
from slideshow import titles, waitfortitle, runarguments  # noqa: E402


def geometry(env, name):
    """(x, y, width, height) of the window named `name`."""
    run = subprocess.run(["xwininfo", "-name", name], env=env, capture_output=True, timeout=30)
    text = run.stdout.decode("utf-8", errors="replace")
    values = {}
    for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
        m = re.search(re.escape(key) + r":\s+(-?\d+)", text)
        if not m:
            fail(f"no geometry for the window {name!r}:\n{text}")
        values[key] = int(m.group(1))
    return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])


def focus(env, keys, name):
    """Gives the keyboard to a window by a click on its margin (there is no window manager) and waits until it
    has it: keys sent before, on a loaded machine, go to the window that had it."""
    x, y, _w, _h = geometry(env, name)
    keys.click(x + 3, y + 3)
    haskeys(keys, name)


def greens(fbdir, box):
    """The pure green pixels (the callout's frame and line) in a screen rectangle (x0, y0, x1, y1)."""
    _w, _h, rows = readxwd(os.path.join(fbdir, "Xvfb_screen0"))
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if rows[y][x] == (0, 255, 0))


def find(root, name):
    for folder, _dirs, files in os.walk(root):
        if name in files:
            return os.path.join(folder, name)
    return None


def main():
    status, args = runarguments("scripteditor", __doc__, 2)
    if status:
        return status
    program, scene = args[:2]
    out = args[2] if len(args) > 2 else None
    env, tmp = userfolders(scene)
    screen = Display(env, tmp)
    try:
        keys = screen.keys
        p = start(program, env, tmp)
        openmenu(keys, "s")
        keys.press("n")
        waitfortitle(env, "Creazione script")
        focus(env, keys, "Creazione script")
        print("scripteditor: \"Crea nuovo script\" opens the editor")

        keys.press("Alt_L", "d")  # "Fissa nuova diapositiva": the caption names the script in memory
        waitfortitle(env, "Script senza nome")
        ex, ey, ew, eh = geometry(env, "Creazione script")
        chartgreens = greens(screen.fbdir, (0, 60, ex if ex > 0 else SCREEN[0], SCREEN[1] - 80))
        keys.press("Alt_L", "t")  # "Aggiungi testo"
        waitfortitle(env, "Inserimento testo")
        haskeys(keys, "Inserimento testo")
        keys.type("vega")
        for _ in range(7):  # the colour and font buttons and the two check boxes, then OK
            keys.press("Tab")
        keys.press("space")
        waitfortitle(env, "Inserimento testo", present=False)

        # The box, then the anchor of the reference line, on the chart left of the editor (the chart's own marks
        # may be green too: what counts is what the callout adds).
        ex, ey, ew, eh = geometry(env, "Creazione script")
        region = (0, 60, ex if ex > 0 else SCREEN[0], SCREEN[1] - 80)
        left = max(40, ex - 260)
        keys.click(left, 300)
        time.sleep(1.0)
        keys.click(left + 150, 420)
        time.sleep(2.0)
        placed = greens(screen.fbdir, region) - chartgreens
        if placed < 40:
            fail(f"no callout with a green frame on the chart after the two clicks ({placed} green pixels)")
        print(f"scripteditor: the callout is placed with two clicks ({placed} green pixels of its frame and line)")
        if out:
            width, height, rows = readxwd(os.path.join(screen.fbdir, "Xvfb_screen0"))
            writepng(out, width, height, rows)

        focus(env, keys, "Creazione script")
        keys.press("Alt_L", "p")  # "Inserisci pausa"
        waitfortitle(env, "Pausa script")
        haskeys(keys, "Pausa script")
        keys.press("space")  # "Attendi tasto" off: a timed pause
        keys.press("Tab")
        keys.press("Control_L", "a")
        keys.type("2")
        keys.press("space")
        keys.type("s")
        keys.press("Return")
        waitfortitle(env, "Pausa script", present=False)

        # While the editor is open the commands that run the script are greyed: "Esegui dalla diapositiva..."
        # does not open the slide chooser.
        openmenu(keys, "s")
        keys.press("d")
        time.sleep(3.0)
        if "Diapositive" in titles(env):
            fail("\"Esegui dalla diapositiva...\" runs while the script editor is open")
        keys.press("Escape")
        time.sleep(0.5)
        print("scripteditor: the script cannot be run from the menu while the editor is open")

        focus(env, keys, "Creazione script")
        keys.press("Alt_L", "d")  # the second slide; the question about carrying the callout over: No
        waitfortitle(env, "Attenzione")
        haskeys(keys, "Attenzione")
        keys.press("Escape")
        waitfortitle(env, "Attenzione", present=False)
        focus(env, keys, "Creazione script")
        keys.press("Escape")
        waitfortitle(env, "Creazione script", present=False)
        print("scripteditor: a pause and a second slide recorded; Esc closes the editor")

        # Save the script.
        openmenu(keys, "s")
        keys.press("s")
        waitfortitle(env, "Salva script")
        haskeys(keys, "Salva script")
        keys.type("due")
        keys.press("Return")
        end = time.monotonic() + 30
        package = None
        while time.monotonic() < end and package is None:
            package = find(tmp, "due.vscr")
            time.sleep(0.5)
        if package is None:
            fail("the saved script due.vscr is nowhere in the user's folders")
        with open(package, "rb") as f:
            data = f.read()
        for word in (b"NEWDIA", b"CALLOUT", b"vega", b"PAUSE 2 s"):
            if word not in data:
                fail(f"the saved script lacks {word!r}")
        if data.count(b"NEWDIA") != 2:
            fail(f"the saved script has {data.count(b'NEWDIA')} slides, not 2")
        print(f"scripteditor: saved as {os.path.basename(package)} with two slides, the callout and the pause")

        # Run it: the first slide shows the callout, pauses, and the script goes on to the second slide.
        openmenu(keys, "s")
        keys.press("d")  # "Esegui dalla diapositiva...": the first slide
        waitfortitle(env, "Diapositive")
        haskeys(keys, "Diapositive")
        keys.press("Return")
        running = "due.vscr in esecuzione"
        waitfortitle(env, running)
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # the keyboard to the sky view
        whole = (0, 60, SCREEN[0], SCREEN[1] - 80)
        time.sleep(1.0)
        before = greens(screen.fbdir, whole)
        keys.press("Page_Down")
        time.sleep(0.8)
        shown = greens(screen.fbdir, whole) - before
        if shown < 40:
            fail(f"the running script does not show the callout ({shown} green pixels more)")
        time.sleep(4.0)
        after = greens(screen.fbdir, whole) - before
        if data.count(b"CALLOUT") == 1 and after >= shown // 2:
            fail(f"after the pause the second slide still shows the callout ({after} green pixels more)")
        if running not in titles(env):
            fail("the script stopped before its end")
        print(f"scripteditor: the script shows the callout ({shown} green pixels more), pauses and goes on to slide 2")
        keys.press("Page_Down")
        waitfortitle(env, running, present=False)
        print("scripteditor: PageDown at the end stops the script")
        p.end()
    finally:
        screen.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
