#!/usr/bin/env python3
"""End-to-end run of the developer menu's checks and switches in the real program on a virtual display.

  developer.py QUILMAR SCENE

Starts the program with debugging on ("StartDebug" among the preferences), then in the Debug menu:
"Controlla integrità heap..." and "Controlla utilizzo memoria..." each open their message; "Istruzioni MMX",
"Usa DirectDraw" and "Use new globular Vistane" each change their tick in the menu, and with "Usa DirectDraw"
switched off the chart is still shown as before. In the File menu, "Cerca dati sul CD" asks whether to use the
installed data only.
Exit status 0 when every check passes, 77 when a tool the check needs is not installed.
"""
import os
import sys
import time

sys.dont_write_bytecode = True  # no compiled copies of the imported scripts in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from endtoend import developerdisplay, fail, haskeys, openmenu, settledscreen, start  # noqa: E402
from slideshow import waitfortitle, runarguments  # noqa: E402

# Down presses from the menu's first item ("Crea file posizioni pianeti").
MMX = 4         # heap check, sector limits, memory use, MMX
DIRECTDRAW = 5  # ..., DirectDraw
STARLISTS = 9   # ..., run times, script actions, time data, globular pictures


def main():
    status, args = runarguments("developer", __doc__, 2)
    if status:
        return status
    program, scene = args[:2]
    env, tmp, screen = developerdisplay(scene)
    fbdir = screen.fbdir
    try:
        keys = screen.keys
        p = start(program, env, tmp)

        for key, title in (("h", "Controllo integrità heap"), ("u", "Utilizzo memoria")):
            openmenu(keys, "d")
            keys.press(key)
            waitfortitle(env, title)
            print(f"developer: the message {title!r} opens")
            time.sleep(0.5)
            keys.press("Escape")
            waitfortitle(env, title, present=False)

        # Where the open menu lies: the box of the rows and columns where many pixels change when it opens (the
        # chart's own few changes, a star moving with the clock, stay outside it).
        def showmenu():
            openmenu(keys, "d")
            return settledscreen(fbdir)

        def closemenu():
            keys.press("Escape")
            time.sleep(0.5)
            return settledscreen(fbdir)

        shown = showmenu()
        hidden = closemenu()
        rows = [y for y, (a, b) in enumerate(zip(shown, hidden)) if sum(pa != pb for pa, pb in zip(a, b)) >= 50]
        columns = [x for x in range(len(shown[0])) if sum(shown[y][x] != hidden[y][x] for y in rows) >= 50]
        if len(rows) < 100 or len(columns) < 100:
            fail(f"the Debug menu did not open ({len(rows)} rows and {len(columns)} columns changed)")
        menu = [(y, x) for y in range(rows[0], rows[-1] + 1) for x in range(columns[0], columns[-1] + 1)]
        before = shown
        for name, downs in (("Istruzioni MMX", MMX), ("Usa DirectDraw", DIRECTDRAW),
                            ("Use new globular Vistane", STARLISTS)):
            openmenu(keys, "d")
            for _ in range(downs):
                keys.press("Down")
                time.sleep(0.2)
            keys.press("Return")
            time.sleep(1.0)
            chart = settledscreen(fbdir)
            after = showmenu()
            closemenu()
            changed = sum(1 for y, x in menu if before[y][x] != after[y][x])
            if changed < 20:
                fail(f"{name!r} did not change its tick ({changed} pixels of the menu changed)")
            print(f"developer: {name!r} changes its tick ({changed} pixels)")
            if name == "Usa DirectDraw":
                # Frames now come from a copy of the frame buffer: the same chart (a star or two may have moved).
                moved = sum(pa != pb for a, b in zip(hidden, chart) for pa, pb in zip(a, b))
                if moved > len(hidden) * len(hidden[0]) // 100:
                    fail(f"without DirectDraw the screen changed in {moved} pixels")
                print(f"developer: without DirectDraw the chart is shown as before ({moved} pixels differ)")
            before = after
        openmenu(keys, "f")
        keys.press("r")
        waitfortitle(env, "Attenzione")
        print("developer: \"Cerca dati sul CD\" asks its question")
        haskeys(keys, "Attenzione")
        keys.press("Escape")
        waitfortitle(env, "Attenzione", present=False)
        p.end()
    finally:
        screen.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
