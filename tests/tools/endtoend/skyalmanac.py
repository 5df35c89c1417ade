#!/usr/bin/env python3
"""End-to-end run of the almanac tools of the sky's day and year, each opened from the "Impostazioni" menu as a
user opens it by the keyboard: "Altezze odierne...", "Pianeti interni..." (through its options dialog), "Visibilità
istantanea..." and "Cartine supernovae..." (on a small collection in the per-user data folder).

  skyalmanac.py QUILMAR SCENE [OUT-PREFIX]

On a virtual X display (tests/shell/endtoend/endtoend.py): the program starts in the known situation of the
endtoendscene tool (SCENE). For each window the run opens the menu with Alt+I and chooses the item: by its letter,
or, for an item without one, with Up from the first item (the menu wraps round to its last) and Return; it waits
for the window by its title, grabs the screen (OUT-PREFIX_<name>.png when given), checks the window's own colours
and closes it with Escape.

Exit status 0 when every check passes.
"""
import os
import struct
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "shell", "endtoend"))
from endtoend import (SCREEN, fail, startxvfb, waitforchart, userfolders, workfolders, grab, Keyboard, Program,
                      Windows)  # noqa: E402


def count(rows, window, colour, tolerance=0):
    _, x0, y0, w, h = window
    n = 0
    for y in range(max(y0, 0), min(y0 + h, len(rows))):
        row = rows[y]
        for x in range(max(x0, 0), min(x0 + w, len(row))):
            if all(abs(a - b) <= tolerance for a, b in zip(row[x][:3], colour)):
                n += 1
    return n


def pngfile(path, width, height, colour):
    """A plain PNG; the finder-chart window reads JPEG pictures, so this stands in only as a wrong file."""
    raw = b"".join(b"\x00" + bytes(colour) * width for _ in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Menu:
    def __init__(self, keys, windows, debug=None):
        self.keys, self.windows, self.debug = keys, windows, debug

    def focuschart(self):
        self.keys.click(SCREEN[0] - 40, 8)
        time.sleep(1.0)

    def open(self, item, test, seconds=60):
        """Alt+I and the item: its letter (a string), or the number of Up presses from the first item that reach
        it, then Return; the window that passes `test`, or None."""
        self.focuschart()
        self.keys.press("Alt_L", "i")
        time.sleep(1.0)
        if isinstance(item, str):
            self.keys.press(item)
        else:
            for _ in range(item):
                self.keys.press("Up")
                time.sleep(0.3)
            if self.debug:
                grab(self.debug[0], self.debug[1], f"menu_up{item}")
            self.keys.press("Return")
        window = self.windows.waitfor(test, seconds)
        if window:
            print(f"skyalmanac: \"{window[0]}\" from the menu, {window[3]} x {window[4]}")
        return window


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    program, scene = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    out = sys.argv[3] if len(sys.argv) > 3 else None
    env, tmp = userfolders(scene, prefix="quilmar-skyalmanac-")
    cwd, fbdir = workfolders(tmp)
    # A finder-chart collection of two entries in the per-user data folder.
    charts = os.path.join(env["XDG_DATA_HOME"], "quilmar", "cartine")
    os.makedirs(charts)
    with open(os.path.join(charts, "lista.dat"), "wb") as f:
        f.write(b"SN 2024prova,prova.png\r\nSN 2024altra,altra.png\r\n")
    pngfile(os.path.join(charts, "prova.png"), 40, 30, (0, 200, 0))

    xvfb, env["DISPLAY"] = startxvfb(fbdir)
    try:
        keys = Keyboard(env["DISPLAY"])
        windows = Windows(keys)
        menu = Menu(keys, windows, (fbdir, out) if out else None)
        quilmar = Program(program, env, cwd)
        quilmar.waitforframe()
        waitforchart(fbdir)

        # The altitude graph: night and day backgrounds.
        window = menu.open("o", lambda name: name.startswith("Grafico altezza"))  # "Altezze &odierne..."
        if window is None:
            fail("the menu opened no altitude graph; windows: " + ", ".join(w[0] for w in windows.shown()))
        time.sleep(2.0)
        _, _, rows = grab(fbdir, out, "altitudes")
        night = count(rows, window, (0, 0, 64)) + count(rows, window, (48, 48, 92))
        day = count(rows, window, (192, 192, 64))
        print(f"skyalmanac: altitude graph, {night} night and {day} day pixels")
        if night < 2000 or day < 2000:
            fail("the altitude graph shows no day and night background")
        keys.click(window[1] + 20, window[2] + window[4] - 10)
        keys.press("Escape")
        time.sleep(1.5)

        # The inner planets: the options dialog, OK, the window with its green ground.
        dialog = menu.open("i", lambda name: name.startswith("Opzioni pianeti interni"))  # "Pianeti &interni..."
        if dialog is None:
            fail("the menu opened no inner-planets options; windows: " + ", ".join(w[0] for w in windows.shown()))
        keys.click(dialog[1] + 10, dialog[2] + 10)
        keys.press("Return")
        window = windows.waitfor(lambda name: name.startswith("Posizione dei pianeti interni") or
                                 name.startswith("Pianeti interni"), 180)
        if window is None:
            fail("OK in the options opened no inner-planets view")
        time.sleep(3.0)
        _, _, rows = grab(fbdir, out, "innerplanets")
        ground = count(rows, window, (0, 255, 0))
        print(f"skyalmanac: \"{window[0]}\", {ground} pixels of ground")
        if ground < 5000:
            fail("the inner-planets view shows no ground")
        keys.click(window[1] + window[3] // 2, window[2] + 200)
        keys.press("Escape")
        time.sleep(1.5)

        # The visibility map: the red horizon circle and the blue zenith point over the Earth.
        # "Visibilità istantanea...", the ninth item from the end of the menu.
        window = menu.open(9, lambda name: name.startswith("Visibilit"))
        if window is None:
            fail("the menu opened no visibility map; windows: " + ", ".join(w[0] for w in windows.shown()))
        time.sleep(3.0)
        _, _, rows = grab(fbdir, out, "visibility")
        red = count(rows, window, (255, 0, 0))
        blue = count(rows, window, (0, 0, 255))
        print(f"skyalmanac: visibility map, {red} red and {blue} blue pixels")
        if red < 200 or blue < 10:
            fail("the visibility map shows no horizon circle or zenith point")
        keys.click(window[1] + 20, window[2] + 20)
        keys.press("Escape")
        time.sleep(1.5)

        # The finder charts: the list of the collection; the entry whose picture is no JPEG gives the message.
        # "Cartine supernovae...", the eighth item from the end.
        window = menu.open(8, lambda name: name == "Cartine supernovae")
        if window is None:
            fail("the menu opened no finder-chart window; windows: " + ", ".join(w[0] for w in windows.shown()))
        time.sleep(2.0)
        grab(fbdir, out, "cartine")
        if window[3] < 400:
            fail("the finder-chart window is not the collection's window")
        keys.click(window[1] + window[3] - 60, window[2] + 5 + 120 + 8)  # the first name of the list
        time.sleep(0.5)
        keys.click(window[1] + window[3] - 60, window[2] + 5 + 12)       # "Mostra cartina"
        end = time.monotonic() + 20
        message = None
        while message is None and time.monotonic() < end:
            message = next((w for w in windows.shown() if w[0] == "Cartine supernovae" and w[3] < 700), None)
            time.sleep(0.5)
        if message is None:
            fail("a chart that is no JPEG gave no message; windows: " + ", ".join(w[0] for w in windows.shown()))
        grab(fbdir, out, "cartine_message")
        keys.press("Return")
        time.sleep(1.0)
        quilmar.end()
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=30)
    print("skyalmanac: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
