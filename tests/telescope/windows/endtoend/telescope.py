#!/usr/bin/env python3
"""End-to-end run of the telescope control on a virtual X display.

  telescope.py QUILMAR HELPER [OUT.png]

HELPER is the telescopeendtoend tool: its "mount" mode is the simulated LX200 mount on a pseudo-terminal, its
"menu" mode says how many Down keys reach "Controllo telescopio..." in the settings menu.

The run: the preferences file names the mount's terminal as COM9 (group "SerialPorts") and COM9 as the last
port used; the program starts (every per-user folder in a fresh temporary folder, as in endtoend.py); the
settings menu is opened from the keyboard (Alt+I) and "Controllo telescopio..." chosen; in the type dialog the
first button (Meade LX200) is pressed from the keyboard and the port dialog confirmed. The panel must then
connect (the mount receives the program's commands). "Guarda dove punta il telescopio" centres the chart on
the telescope: the telescope marker (a circle of radius 20 pixels in its colour) must be at the centre of the
chart. Quick pointing (Return, "M42", Return) turns the chart to M 42: the marker must leave the centre.
"Punta centro schermo" slews the mount to the centre: the mount must arrive at M 42 and the marker at the
centre again. "Data/ora PC->Telescopio" answered "Sì" from the keyboard sets the mount's clock; the panel owns
that question, so it keeps the keyboard afterwards (the pointer resting on the chart): the Up arrow must move the mount (a move command reaches it)
instead of turning the chart. The program is ended with SIGTERM and must exit with 0, its port closed.

Exit status 0 when every check passes; the last grab is written to OUT.png when given.
"""
import ctypes
import math
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shell", "endtoend"))
from endtoend import (FIRST_FRAME, SCREEN, writepng, startxvfb, skyviewrows, waitforchart, userfolders, workfolders,
                      grab, openmenu, Keyboard)  # noqa: E402

# The panel's dialog background and the telescope marker's colour (colour table entry 20, 0x800080, added to
# the dark sky by the anti-aliased lines).
PANEL = (239, 239, 239)
# M 42 (J2000 5h 35m 17.3s, -5 deg 23' 28"); the mount holds the true equator of date, some minutes of arc
# away in this century.
M42 = (math.radians((5 + 35 / 60 + 17.3 / 3600) * 15), math.radians(-(5 + 23 / 60 + 28 / 3600)))


def fail(message):
    print("telescope: FAIL:", message)
    sys.exit(1)


class Mount:
    def __init__(self, helper):
        self.process = subprocess.Popen([helper, "mount"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.path = self.process.stdout.readline().strip()
        if not self.path:
            fail("the simulated mount did not start")

    def ask(self, request):
        self.process.stdin.write(request + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().split()

    def commands(self):
        return int(self.ask("commands")[0])

    def seen(self, name):
        """How many commands NAME (or NAME and its arguments) the mount received."""
        return int(self.ask("seen " + name)[0])

    def position(self):
        ra, dec = self.ask("state")
        return float(ra), float(dec)

    def end(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)


def pointer(keys, x, y):
    """Moves the pointer to (x, y) without a click."""
    keys.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                               ctypes.c_ulong]
    keys.xtst.XTestFakeMotionEvent(keys.dpy, -1, x, y, 0)
    keys.x11.XFlush(keys.dpy)
    time.sleep(0.3)


def chartcentre(width, height, rows):
    """The chart's centre on the screen: the frame buffer is the sky view plus 2 pixels each way and its centre
    is ((W - 1) / 2, (H - 1) / 2)."""
    view = skyviewrows(width, height, rows)
    if view is None:
        fail("no sky view on the screen")
    top, bottom = view
    viewheight = bottom + 1 - top
    return (width + 2 - 1) // 2, top + (viewheight + 2 - 1) // 2


def markerat(rows, x, y):
    """Share of the points of a circle of radius 20 around (x, y) that show the marker's colour (purple: red
    and blue well above green), to a pixel."""
    hits = 0
    for k in range(36):
        a = k * math.pi / 18
        found = False
        for r in (19, 20, 21):
            px, py = round(x + r * math.cos(a)), round(y + r * math.sin(a))
            red, green, blue = rows[py][px]
            if red > 50 and blue > 50 and green < min(red, blue) * 0.6:
                found = True
        hits += found
    return hits / 36


def waitformarker(fbdir, x, y, present, seconds=20):
    deadline = time.time() + seconds
    while True:
        width, height, rows = grab(fbdir)
        share = markerat(rows, x, y)
        if (share >= 0.6) == present:
            return width, height, rows, share
        if time.time() > deadline:
            return width, height, rows, share
        time.sleep(0.5)


def panelbox(rows, width, height):
    """The control panel on the screen: the bounds of the region in the dialog background colour over the left
    part of the sky view (contiguous runs through a row and a column inside it)."""
    def run(values, at):
        a = b = at
        while a > 0 and values(a - 1):
            a -= 1
        while b < len(rows) - 1 and values(b + 1):
            b += 1
        return a, b

    view = skyviewrows(width, height, rows)
    first = view[0] if view else 80
    for y in range(first + 40, height - 40, 4):
        xs = [x for x in range(0, width // 2) if rows[y][x] == PANEL]
        if len(xs) < 150:
            continue
        left, right = run(lambda x: x < width and rows[y][x] == PANEL, xs[0])
        if right - left < 150:
            continue
        top, bottom = run(lambda yy: rows[yy][left + 1] == PANEL, y)
        return left, top, right, bottom
    return None


def panelbuttons(rows, box):
    """The boxes (top, bottom) crossed by a column 20 pixels inside the panel's right edge, from the bottom up: a
    box is a run of rows between two dark border rows 16 to 40 pixels apart. The last boxes are the buttons:
    "Aiuto", then the command buttons from the bottom up."""
    left, top, right, bottom = box
    x = right - 20
    dark = [y for y in range(top, bottom + 1) if sum(rows[y][x]) < 3 * 200]
    runs = []
    for y in dark:
        if runs and y - runs[-1][1] <= 1:
            runs[-1][1] = y
        else:
            runs.append([y, y])
    boxes = []
    for a, b in zip(runs, runs[1:]):
        if 16 <= b[0] - a[1] <= 40:
            boxes.append((a[1], b[0]))
    return list(reversed(boxes)), x


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    program, helper = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    out = sys.argv[3] if len(sys.argv) > 3 else None
    downs = int(subprocess.run([helper, "menu"], check=True, capture_output=True, text=True, timeout=120).stdout)
    env, tmp = userfolders(prefix="quilmar-telescope-")
    cwd, fbdir = workfolders(tmp)

    mount = Mount(helper)
    os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "quilmar"))
    with open(os.path.join(env["XDG_CONFIG_HOME"], "quilmar", "quilmar.conf"), "w") as f:
        f.write(f"[AppData]\nDefaultCOM=9\n\n[SerialPorts]\nCOM9={mount.path}\n")

    xvfb, env["DISPLAY"] = startxvfb(fbdir)
    log = os.path.join(env["XDG_DATA_HOME"], "quilmar", "start.log")
    started = time.time()
    process = subprocess.Popen([program], cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    last = None
    try:
        while time.time() - started < 240:
            if process.poll() is not None:
                fail(f"the program ended early with {process.returncode}")
            if os.path.exists(log) and FIRST_FRAME in open(log, encoding="utf-8", errors="replace").read():
                break
            time.sleep(0.1)
        else:
            fail("no first frame within 240 s")
        waitforchart(fbdir)
        keys = Keyboard(env["DISPLAY"])
        # The menu: Impostazioni, "Controllo telescopio...". The keyboard goes to the main window by a click on its
        # menu bar: on the full sky a click on the chart may fall on an object and open its information.
        openmenu(keys, "i")
        for _ in range(downs):
            keys.press("Down")
        keys.press("Return")
        time.sleep(2.0)
        keys.press("space")  # the type dialog: "Meade LX200", the first button
        time.sleep(2.0)
        keys.press("Return")  # the port dialog: COM9, the last port used
        deadline = time.time() + 30
        while mount.commands() < 3 and time.time() < deadline:
            time.sleep(0.3)
        if mount.commands() < 3:
            fail("the mount received nothing: no connection from the menu")
        # Without a window manager the dialogs closed before the panel may stay on the screen until the chart
        # behind repaints them away (slow on a busy machine): look again for up to 30 seconds.
        deadline = time.time() + 30
        while True:
            time.sleep(2.0)
            width, height, rows = grab(fbdir)
            box = panelbox(rows, width, height)
            buttons, bx = panelbuttons(rows, box) if box else ([], 0)
            if len(buttons) >= 9 or time.time() > deadline:
                break
        if box is None:
            fail("no control panel on the screen")
        # From the bottom: Aiuto, Sito Telescopio->PC, Sito PC->Telescopio, Data/ora Telescopio->PC,
        # Data/ora PC->Telescopio, Uguaglia coordinate, Punta centro schermo, STOP, Guarda dove punta.
        if len(buttons) < 9:
            fail(f"the panel at {box} shows {len(buttons)} buttons in its right column, not the nine of the LX200")
        gotocentre, lookat = buttons[6], buttons[8]
        print(f"telescope: connected; panel at {box}")

        # The marker on the chart: centre the chart on the telescope.
        keys.click(bx, (lookat[0] + lookat[1]) // 2)
        cx, cy = chartcentre(width, height, rows)
        width, height, rows, share = waitformarker(fbdir, cx, cy, True)
        if share < 0.6:
            last = (width, height, rows)
            fail(f"no telescope marker at the chart's centre ({cx}, {cy}) after centring on the telescope "
                 f"({share:.2f} of the circle)")
        print(f"telescope: the marker is at the chart's centre ({cx}, {cy}), {share:.2f} of its circle seen")

        # M 42 to the centre of the chart: the marker leaves it.
        keys.click(SCREEN[0] // 2, 10)  # the keyboard back to the main window (the menu bar, as above)
        time.sleep(0.5)
        keys.press("Return")
        time.sleep(1.5)
        keys.type("M42")
        keys.press("Return")
        width, height, rows, share = waitformarker(fbdir, cx, cy, False)
        if share >= 0.6:
            fail("the chart did not turn to M 42 (the marker is still at its centre)")
        before = mount.position()

        # GoTo: the mount slews to the centre, the marker arrives there.
        keys.click(bx, (gotocentre[0] + gotocentre[1]) // 2)

        def fromm42():
            ra, dec = mount.position()
            return ra, dec, math.degrees(math.acos(min(1.0, math.sin(dec) * math.sin(M42[1]) +
                                                       math.cos(dec) * math.cos(M42[1]) * math.cos(ra - M42[0]))))

        # A loaded machine may take a while to send the GoTo and to follow the slew.
        deadline = time.time() + 90
        ra, dec, error = fromm42()
        while error > 0.6 and time.time() < deadline:
            time.sleep(0.5)
            ra, dec, error = fromm42()
        width, height, rows, share = waitformarker(fbdir, cx, cy, True, seconds=60)
        last = (width, height, rows)
        ra, dec, error = fromm42()
        print(f"telescope: mount from ({before[0]:.4f}, {before[1]:.4f}) to ({ra:.4f}, {dec:.4f}) rad, "
              f"{error * 60:.1f}' from M 42 (J2000)")
        if error > 0.6:
            fail(f"the mount is {error:.2f} degrees from M 42")
        if share < 0.6:
            fail(f"the marker did not arrive at the chart's centre ({share:.2f} of its circle)")
        print("telescope: the marker arrived at M 42")

        # "Data/ora PC->Telescopio", answered "Sì" (the question's default button) from the keyboard: the mount's
        # date is set.
        settime = buttons[4]
        keys.click(bx, (settime[0] + settime[1]) // 2)
        # The pointer then rests on the chart: without a window manager a window that nobody activates leaves
        # the keys to the window under the pointer, as a window manager would give them to the main window.
        pointer(keys, SCREEN[0] * 3 // 4, cy)
        time.sleep(2.0)
        keys.press("Return")
        deadline = time.time() + 30
        while mount.seen("SC") == 0 and time.time() < deadline:
            time.sleep(0.3)
        if mount.seen("SC") == 0:
            fail("the mount's date was not set after the answer \"S\u00ec\"")
        print("telescope: the mount's date was set")
        # The panel owns that question and keeps the keys after it: the Up arrow moves the mount north (Mn) and
        # stops it (Qn) instead of turning the chart.
        time.sleep(1.0)
        keys.press("Up")
        deadline = time.time() + 20
        while mount.seen("Qn") == 0 and time.time() < deadline:
            time.sleep(0.3)
        moves, stops = mount.seen("Mn"), mount.seen("Qn")
        if moves == 0 or stops == 0:
            last = grab(fbdir)
            fail(f"the Up arrow after the question did not reach the panel ({moves} Mn, {stops} Qn received)")
        print(f"telescope: the Up arrow moved the mount ({moves} Mn, {stops} Qn)")
    finally:
        if last is None:
            try:
                last = grab(fbdir)
            except Exception:  # noqa: BLE001 - the display may be gone
                last = None
        if out and last:
            writepng(out, *last)
            print("telescope: screen written to", out)
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
        try:
            code = process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            process.kill()
            code = "killed"
        output = process.stdout.read().decode(errors="replace")
        xvfb.terminate()
        xvfb.wait(timeout=30)
        mount.end()
    if code != 0:
        fail(f"exit code {code} after SIGTERM; output:\n{output}")
    print("telescope: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
