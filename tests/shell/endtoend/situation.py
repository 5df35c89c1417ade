#!/usr/bin/env python3
"""End-to-end run of the commands: keys, undo, a saved situation and --load_situation.

  situation.py QUILMAR [OUT.png]

On a virtual X display (as endtoend.py): starts the program, zooms in with the keyboard (Z), checks that the
chart changed, undoes (Backspace) and checks that the first picture came back, zooms in twice more and saves
the situation through the save dialog (Shift+F9, a file name, Enter), ends the program, starts it again with
--load_situation on the saved file and checks that the sky view shows the saved view again.

Keys go to the display through the XTest extension (libXtst). Exit status 0 when every check passes.
"""
import atexit
import ctypes
import os
import signal
import subprocess
import sys
import shutil
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from endtoend import FIRST_FRAME, SCREEN, fail, readxwd, skyviewrows, startxvfb, waitforchart, writepng  # noqa: E402


class Keyboard:
    """Key presses on an X display through XTest."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            fail("cannot open the display for the keys")

    def click(self, x, y, button=1):
        """A click at (x, y), left unless told: the window under the pointer takes the keyboard (there is no
        window manager)."""
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, button, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, button, 0, 0)
        self.x11.XFlush(self.dpy)
        time.sleep(0.5)

    def code(self, name):
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))
        if not code:
            fail(f"no key code for {name}")
        return code

    def press(self, *names):
        """Presses the keys in order and releases them in reverse (a chord such as Shift_L, F9)."""
        codes = [self.code(n) for n in names]
        for c in codes:
            self.xtst.XTestFakeKeyEvent(self.dpy, c, 1, 0)
        for c in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.dpy, c, 0, 0)
        self.x11.XFlush(self.dpy)
        time.sleep(0.3)

    def type(self, text):
        for ch in text:
            self.press({".": "period", "-": "minus"}.get(ch, ch))


def skyview(fbdir):
    """What shows the view: the sky view's rows (under the menu bar, over the status bars) and the lowest status
    bar (latitude, longitude, limiting magnitudes, the pointer's distance from the centre and the field of view;
    nothing there follows the clock), as a tuple of tuples."""
    width, height, rows = readxwd(os.path.join(fbdir, "Xvfb_screen0"))
    view = skyviewrows(width, height, rows)
    if view is None:
        fail("no sky view on the screen")
    top, bottom = view
    bar3 = height - (height - bottom - 1) // 3
    picture = rows[top + 2:bottom - 2] + rows[bar3:height]
    return width, height, rows, tuple(tuple(r) for r in picture)


def settledview(fbdir, limit=30.0):
    """The sky view once it stops changing: two grabs half a second apart that are the same (a loaded machine
    may take longer than the pauses below to draw a frame). The last grab when it keeps changing."""
    last = skyview(fbdir)
    end = time.monotonic() + limit
    while time.monotonic() < end:
        time.sleep(0.5)
        now = skyview(fbdir)
        if now[3] == last[3]:
            return now
        last = now
    return last


def changedview(fbdir, before, limit=60.0):
    """The sky view once it has changed from before and then settled: a key's frame may come later than any
    fixed pause on a loaded machine, and two equal grabs alone may still show the frame of the key before."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        now = skyview(fbdir)
        if now[3] != before:
            return settledview(fbdir)
        time.sleep(0.25)
    fail("the chart did not change after a key")


def waitforwindow(fbdir, before, limit=60.0):
    """Waits until the screen differs from the grab before (a dialog has opened on a loaded machine) and has
    settled for half a second."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if screenrows(fbdir) != before:
            time.sleep(0.5)
            return
        time.sleep(0.25)
    fail("no window opened")


def screenrows(fbdir):
    """The whole screen's rows, for waitforwindow."""
    return readxwd(os.path.join(fbdir, "Xvfb_screen0"))[2]


def difference(a, b):
    """Share of the pixels that differ between two pictures of the sky view."""
    if len(a) != len(b):
        return 1.0
    total = sum(len(r) for r in a)
    return sum(1 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb) if pa != pb) / max(1, total)


class Program:
    def __init__(self, program, env, cwd, args=()):
        self.log = os.path.join(env["XDG_DATA_HOME"], "quilmar", "start.log")
        if os.path.exists(self.log):
            os.remove(self.log)
        self.started = time.time()
        self.process = subprocess.Popen([program, *args], cwd=cwd, env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT)

    def waitforframe(self):
        while time.time() - self.started < 240:
            if self.process.poll() is not None:
                fail(f"the program ended early with {self.process.returncode}:\n"
                     + self.process.stdout.read().decode(errors="replace"))
            if os.path.exists(self.log) and FIRST_FRAME in open(self.log, encoding="utf-8", errors="replace").read():
                time.sleep(2.0)
                return
            time.sleep(0.1)
        fail("no first frame within 240 s")

    def end(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            code = self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            code = "killed"
        if code != 0:
            fail(f"exit code {code}; output:\n" + self.process.stdout.read().decode(errors="replace"))


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    out = sys.argv[2] if len(sys.argv) > 2 else None
    tmp = tempfile.mkdtemp(prefix="quilmar-sit-")
    atexit.register(shutil.rmtree, tmp, ignore_errors=True)  # the per-user folders and the screen file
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
        # A loaded machine may still be drawing the loaded view (or the start-up view before it) when a first
        # grab settles: the saved view must come back within a minute.
        end = time.monotonic() + 60.0
        while True:
            time.sleep(1.0)
            width, height, rows, again = settledview(fbdir)
            share = difference(view, again)
            if share == 0 or time.monotonic() > end:
                break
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
