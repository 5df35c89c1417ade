#!/usr/bin/env python3
"""End-to-end run of the display settings windows on the real program.

  endtoend_display.py QUILMAR [OUT.png [SCENE]]

On a virtual X display (as tests/shell/endtoend): starts the program and, through its menus and keys,
  1. "Impostazioni > Colori...": types "sf" to select "Sfondo" and chooses "Stampa": the chart shows the print
     colours (a white background) at once; "Annulla" puts the chart back exactly as it was;
  2. "Vista > Ingrandimento...": Home takes the slider to the widest field, which the chart shows at once; Esc
     puts it back;
     "Vista > Proiezione...": the next projection and OK change the chart;
  3. "Vista > Punta coordinate equatoriali...": a new right ascension and OK turn the chart;
  4. "Impostazioni > Visualizza... > Tutto il cielo": the whole-sky overview appears, and goes with the same item;
  5. "Impostazioni > Legenda": the legend appears;
  6. "File > Configurazione avanzata...": a higher star contrast and OK brighten the stars of the chart at once;
     the contrast typed back and OK give the first picture again;
  7. "? > Riguardo Quilmar...": the about box appears, and Esc takes it away.
Exit status 0 when every check passes.
"""
import os
import re
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "shell", "endtoend"))
from endtoend import (SCREEN, fail, readxwd, writepng, startxvfb, skyviewrows, waitforchart, userfolders,
                      workfolders, grab, Keyboard, difference, Program, Windows)  # noqa: E402


class Screen:
    def __init__(self, fbdir):
        self.path = os.path.join(fbdir, "Xvfb_screen0")
        width, height, rows = readxwd(self.path)
        view = skyviewrows(width, height, rows)
        if view is None:
            fail("no sky view on the screen")
        self.top, self.bottom = view

    def grab(self):
        return readxwd(self.path)

    def chart(self, grab=None):
        _w, _h, rows = grab or self.grab()
        return tuple(tuple(r) for r in rows[self.top + 2:self.bottom - 2])

    def settled(self, limit=30.0):
        """The chart once two grabs half a second apart agree."""
        last = self.chart()
        end = time.monotonic() + limit
        while time.monotonic() < end:
            time.sleep(0.5)
            now = self.chart()
            if now == last:
                return now
            last = now
        return last


def readmelegend():
    """(x, y, width, height) of the legend window as the README's "Meant so" gives it: at the top left of the
    screen, at X, Y (...), W × H pixels."""
    readme = open(os.path.join(here, "..", "..", "..", "README.md"), encoding="utf-8").read()
    m = re.search(r"legend window opens at the top left of the screen, at (\d+), (\d+) \([^)]*\), (\d+) × (\d+)\s+"
                  r"pixels", readme)
    if not m:
        fail("the README does not say where and how large the legend window opens")
    return tuple(int(g) for g in m.groups())


def screenchange(before, after):
    """Share of the whole screen that differs between two grabs."""
    return difference(tuple(tuple(r) for r in before[2]), tuple(tuple(r) for r in after[2]))


def share(picture, test):
    total = sum(len(r) for r in picture)
    return sum(1 for r in picture for px in r if test(px)) / max(1, total)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    out = sys.argv[2] if len(sys.argv) > 2 else None
    # The night scene as the start: at the computer's own clock the typed right ascension below may lie under
    # the horizon, and the stars whose contrast is changed with it.
    scene = sys.argv[3] if len(sys.argv) > 3 else None
    env, tmp = userfolders(scene, prefix="quilmar-ds-")
    env["TZ"] = "UTC"
    cwd, fbdir = workfolders(tmp)
    shots = os.environ.get("QUILMAR_ENDTOEND_SHOTS")
    xvfb, display = startxvfb(fbdir)
    env["DISPLAY"] = display
    try:
        keys = Keyboard(display)
        run = Program(program, env, cwd)
        run.waitforframe()
        waitforchart(fbdir)
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # the keyboard to the sky view (no window manager)
        time.sleep(1.0)
        screen = Screen(fbdir)
        start = screen.settled()

        # 1. Colours: "Colo&ri...".
        keys.press("Alt_L", "i")
        time.sleep(0.8)
        keys.press("r")
        time.sleep(2.0)
        keys.type("sf")  # the list's type-ahead: "Sfondo"
        time.sleep(0.5)
        keys.press("Tab")  # the swatch
        keys.press("Tab")  # "Simula crepuscolo", the option of "Sfondo"
        keys.press("Tab")  # "Schermo"
        keys.press("Down")  # "Stampa": the chart shows the print set, white, while it is edited
        time.sleep(2.0)
        printed = screen.settled()
        if shots:
            writepng(shots + "/colours.png", *screen.grab())
        whites = share(printed, lambda px: min(px) > 200)
        if whites < 0.3:
            fail(f"the chart did not show the print colours ({whites:.3f} of it is white)")
        keys.press("Escape")  # "Annulla"
        time.sleep(2.0)
        back = screen.settled()
        if difference(start, back) > 0.002:
            fail(f"Annulla did not restore the chart ({difference(start, back):.3f} of it differs)")
        print(f"endtoend: the print set showed at once ({whites:.3f} of the chart white) and Annulla restored it")

        # 2. Magnification: the first item of "Vista"; its slider has the focus.
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # the keyboard back to the sky view
        keys.press("Alt_L", "v")
        time.sleep(0.8)
        keys.press("Return")
        time.sleep(2.0)
        keys.press("Home")  # the slider has the focus: the widest field, 270 degrees
        time.sleep(2.0)
        wide = screen.settled()
        if shots:
            writepng(shots + "/zoom.png", *screen.grab())
        if difference(start, wide) < 0.05:
            fail("the chart did not follow the zoom preset")
        keys.press("Escape")
        time.sleep(2.0)
        back = screen.settled()
        if difference(start, back) > 0.002:
            fail(f"Esc did not restore the zoom ({difference(start, back):.3f} of the chart differs)")
        print(f"endtoend: the widest zoom changed the chart ({difference(start, wide):.3f}) and Esc restored it")

        # 2b. Projection: "Vista > Proiezione..."; the radio after the checked one ("Automatico" at the start is
        # followed by the gnomonic projection) and OK.
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # the keyboard back to the sky view
        keys.press("Alt_L", "v")
        time.sleep(0.8)
        keys.press("o")
        time.sleep(2.0)
        keys.press("Down")
        keys.press("Return")
        time.sleep(2.0)
        projected = screen.settled()
        if difference(back, projected) < 0.02:
            fail("the chart did not follow the new projection")
        print(f"endtoend: the new projection changed the chart ({difference(back, projected):.3f})")
        start = projected

        # 3. Point to a right ascension and declination.
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # the keyboard back to the sky view
        keys.press("Alt_L", "v")
        time.sleep(0.8)
        keys.press("e")
        time.sleep(2.0)
        keys.press("Control_L", "a")
        keys.type("6")  # hours, the first field: Orion, high in the south-east of the night scene
        keys.press("Return")
        time.sleep(2.0)
        turned = screen.settled()
        if difference(start, turned) < 0.05:
            fail("the chart did not turn to the typed coordinates")
        print(f"endtoend: the typed coordinates turned the chart ({difference(start, turned):.3f})")

        # 4. The overview: the last item of "Impostazioni" is the "Visualizza..." submenu.
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)
        before = screen.grab()
        keys.press("Alt_L", "i")
        time.sleep(0.8)
        keys.press("Up")
        keys.press("Right")
        time.sleep(0.5)
        keys.press("t")
        time.sleep(2.0)
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)
        time.sleep(1.5)
        shown = screen.grab()
        if shots:
            writepng(shots + "/overview.png", *shown)
        changed = screenchange(before, shown)
        if changed < 0.02:
            fail("the overview did not appear")
        print(f"endtoend: the overview appeared ({changed:.3f} of the screen)")

        # 5. The legend: "&Legenda".
        keys.press("Alt_L", "i")
        time.sleep(0.8)
        keys.press("l")
        time.sleep(2.0)
        legend = screen.grab()
        if out:
            writepng(out, *legend)
        changed = screenchange(shown, legend)
        if changed < 0.01:
            fail("the legend did not appear")
        print(f"endtoend: the legend appeared ({changed:.3f} of the screen)")
        # Where and how large the README says it opens.
        said = readmelegend()
        window = Windows(keys).waitfor(lambda name: name == "Legenda", 30)
        if window is None:
            fail("no window named \"Legenda\" is shown")
        if tuple(window[1:]) != said:
            fail(f"the legend opens at {window[1]},{window[2]}, {window[3]} x {window[4]} pixels; the README says "
                 f"{said[0]},{said[1]}, {said[2]} x {said[3]}")
        keys.press("Alt_L", "i")  # the legend goes with the same item
        time.sleep(0.8)
        keys.press("l")
        time.sleep(1.5)

        # 6. The advanced configuration: its first page holds the stars' contrast, after the page tabs.
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)
        plain = screen.settled()

        def contrast(text):
            keys.press("Alt_L", "f")
            time.sleep(0.8)
            keys.press("z")  # "Configurazione avan&zata..."
            time.sleep(2.0)
            keys.press("Tab")  # from the page tabs to "Contrasto"
            if shots:
                writepng(shots + f"/advanced{text}.png", *screen.grab())
            keys.press("Control_L", "a")
            keys.type(text)
            keys.press("Return")
            time.sleep(2.0)
            keys.click(SCREEN[0] // 5, SCREEN[1] // 2)
            return screen.settled()

        def brightness(picture):
            return sum(sum(px) for r in picture for px in r)

        bright = contrast("3.0")
        if brightness(bright) <= brightness(plain) * 1.01:
            fail("a higher star contrast did not brighten the chart")
        print(f"endtoend: the star contrast brightened the chart ({difference(plain, bright):.3f} of it changed)")
        again = contrast("1.0")
        if difference(plain, again) > 0.002:
            fail(f"the first contrast did not give the first picture ({difference(plain, again):.3f} differs)")
        print("endtoend: the first contrast gave the first picture back")

        # 7. The about box: the last menu, "?", is left of "File".
        before = screen.grab()
        keys.press("Alt_L", "f")
        time.sleep(0.8)
        keys.press("Left")
        time.sleep(0.5)
        keys.press("Down")  # past "Guida in linea" and "Indice"
        keys.press("Down")
        keys.press("Return")  # "Riguardo Quilmar..."
        time.sleep(2.0)
        about = screen.grab()
        if shots:
            writepng(shots + "/about.png", *about)
        changed = screenchange(before, about)
        if changed < 0.01:
            fail("the about box did not appear")
        keys.press("Escape")
        time.sleep(1.5)
        gone = screen.grab()
        if screenchange(before, gone) > 0.002:
            fail("Esc did not take the about box away")
        print(f"endtoend: the about box appeared ({changed:.3f} of the screen) and Esc took it away")
        run.end()
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=30)
    print("endtoend: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
