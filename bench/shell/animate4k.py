#!/usr/bin/env python3
"""Frames of an animation in the window as the user sees them: the default view animated on a 3840 x 2160 screen,
the program on one processor.

  bench/shell/animate4k.py [--runs N] [--seconds S] [--cpu C] [--size WxH] [--step SECONDS] [--night]
                           QUILMAR [QUILMAR...]

Each QUILMAR (default build/release/bin/quilmar) runs on Xvfb with a session bus of its own and fresh per-user
folders, as in onscreen.py, pinned to processor C (7 unless told; run the bench itself on other processors, e.g.
`taskset -c 2-6`, so that the X server and this script do not share the program's). A first start writes the
default configuration file; its animation words are then set to the continuous motion ("Moviola", anim_mode 1)
at STEP simulated seconds per second (1 unless told, the default step; 3600 turns the sky a few pixels per frame
and brings the map of the Sun's spots, made again every quarter of an hour of simulated time, every quarter of
a second), so that the program draws the next frame as soon as the last one is shown (every frame is sent to
the screen whole, whether its pixels changed or not). In each run the program starts maximised on the
whole screen, the chart comes up, the deferred reading is given three seconds, and the key A starts the
animation for S seconds (20 unless told).
An X client of this script's counts the frames through the DAMAGE extension: the X server reports every
rectangle drawn on the screen; a frame is a rectangle that covers most of the screen's width and height (the
status bar's and the buttons' small updates are left out), at the server's time stamp (milliseconds). The
interval between two frames is what a user sees of one frame: the drawing, the copy into the window and the
X server's part. With several programs the runs alternate between them, so that a change of the machine's load
falls on each. Prints every run (frames, median, p95, worst interval and the share of intervals over 16 ms with
the program's processor time per frame (user and system, read from /proc: the part of the interval that is the
program's own) and the load average) and, per program, the same over all its runs.
Needs Xvfb (xvfb, from scripts/install-deps.sh) with the DAMAGE extension and libXdamage.
"""
import argparse
import ctypes
import os
import select
import signal
import statistics
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from onscreen import Screen as BandScreen, Session  # noqa: E402
from startup import cputime  # noqa: E402

# The configuration file's words (settings/configuration.h): 4 bytes each, little-endian; a double takes two.
ANIM_STEP_WORD = 121  # seconds of simulated time per step (per second in the continuous motion), double
ANIM_MODE_WORD = 125  # 0 fixed steps, 1 continuous
OVER_MS = 16


class Screen(BandScreen):
    """onscreen.py's screen reader, with any key."""

    def press(self, name):
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x11.XFlush(self.dpy)


class XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("gx", ctypes.c_short), ("gy", ctypes.c_short), ("gwidth", ctypes.c_ushort),
                ("gheight", ctypes.c_ushort)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", XDamageNotifyEvent), ("pad", ctypes.c_long * 24)]


class Damage:
    """Every rectangle drawn on the screen, as the X server reports it (its own connection to the display)."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xdamage = ctypes.CDLL("libXdamage.so.1")
        x11, xd = self.x11, self.xdamage
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xd.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int)]
        xd.XDamageCreate.restype = ctypes.c_ulong
        xd.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self.dpy = x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open the display {display}")
        base, error = ctypes.c_int(), ctypes.c_int()
        if not xd.XDamageQueryExtension(self.dpy, ctypes.byref(base), ctypes.byref(error)):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.notify = base.value  # XDamageNotify is event 0 of the extension
        xd.XDamageCreate(self.dpy, x11.XDefaultRootWindow(self.dpy), 0)  # XDamageReportRawRectangles
        x11.XFlush(self.dpy)
        self.fd = x11.XConnectionNumber(self.dpy)

    def rectangles(self, seconds):
        """(server milliseconds, x, y, width, height) of every rectangle drawn in the next `seconds`."""
        found = []
        event = XEvent()
        end = time.monotonic() + seconds
        while True:
            while self.x11.XPending(self.dpy):
                self.x11.XNextEvent(self.dpy, ctypes.byref(event))
                if event.type == self.notify:
                    d = event.damage
                    found.append((d.timestamp, d.x, d.y, d.width, d.height))
            left = end - time.monotonic()
            if left <= 0:
                return found
            select.select([self.fd], [], [], min(left, 0.1))

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(p * (len(values) - 1) + 0.5))] if values else float("nan")


def frametimes(rectangles, width, height):
    """The intervals (milliseconds) between the frames among the rectangles: those over most of the screen, one
    per time stamp."""
    stamps = sorted({t for t, _x, _y, w, h in rectangles if w >= width * 0.6 and h >= height * 0.6})
    return [b - a for a, b in zip(stamps, stamps[1:])]


def setanimation(config, step):
    with open(config, "r+b") as f:
        f.seek(4 * ANIM_STEP_WORD)
        f.write(struct.pack("<d", step))
        f.seek(4 * ANIM_MODE_WORD)
        f.write(struct.pack("<i", 1))


def waitforchart(screen, process):
    started = time.monotonic()
    while not screen.onscreen():
        if process.poll() is not None:
            raise RuntimeError(f"the program ended with {process.returncode}")
        if time.monotonic() - started > 120:
            raise RuntimeError("no chart on the screen within 120 s")
        time.sleep(0.05)


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
    process.wait(timeout=60)


def onerun(program, root, env, screen, damage, args, width, height):
    """The intervals between the frames of one run of the animation."""
    process = subprocess.Popen(["taskset", "-c", str(args.cpu), program], env=env, cwd=root,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        waitforchart(screen, process)
        time.sleep(3.0)  # the deferred reading, and the window settled
        screen.focus()
        if args.night:
            screen.press("v")
            damage.rectangles(1.0)
        damage.rectangles(0.2)  # what came before
        used = cputime(process.pid)
        screen.press("a")
        drawn = damage.rectangles(args.seconds)
        used = cputime(process.pid) - used
        screen.press("a")
        return frametimes(drawn, width, height), used
    finally:
        stop(process)


def report(label, intervals, used, loads):
    if not intervals:
        print(f"{label}: no frames", flush=True)
        return
    over = sum(1 for v in intervals if v > OVER_MS)
    print(f"{label}: {len(intervals) + 1} frames, interval median {statistics.median(intervals):.1f} ms, p95 "
          f"{percentile(intervals, 0.95):.1f} ms, worst {max(intervals)} ms, over {OVER_MS} ms "
          f"{100.0 * over / len(intervals):.1f} % ({over}); the program's processor time "
          f"{1000.0 * used / (len(intervals) + 1):.1f} ms a frame; load average "
          f"{min(loads):.1f}-{max(loads):.1f}", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("programs", nargs="*", default=["build/release/bin/quilmar"])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--cpu", type=int, default=7)
    parser.add_argument("--size", default="3840x2160")
    parser.add_argument("--step", type=float, default=1.0)
    parser.add_argument("--night", action="store_true")
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    programs = [os.path.abspath(p) for p in args.programs]
    session = Session("quilmar-animate-", width, height)
    root, env = session.root, session.env
    for name in ("home", "data", "config", "run"):
        os.makedirs(os.path.join(root, name), mode=0o700, exist_ok=True)
    results = {p: ([], [0.0], []) for p in programs}
    damage = None
    try:
        screen = Screen(env["DISPLAY"], width, height)
        damage = Damage(env["DISPLAY"])
        # The first start writes the default configuration; the animation words are set in it.
        first = subprocess.Popen([programs[0]], env=env, cwd=root, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        try:
            waitforchart(screen, first)
        finally:
            stop(first)
        setanimation(os.path.join(env["XDG_CONFIG_HOME"], "quilmar", "quilmar.cfg"), args.step)
        for run in range(args.runs):
            for number, program in enumerate(programs):
                time.sleep(0.5)
                intervals, used = onerun(program, root, env, screen, damage, args, width, height)
                load = os.getloadavg()[0]
                results[program][0].extend(intervals)
                results[program][1][0] += used
                results[program][2].append(load)
                report(f"run {run} program {number}", intervals, used, [load])
    finally:
        if damage:
            damage.close()
        session.close()
    for number, program in enumerate(programs):
        intervals, used, loads = results[program]
        report(f"program {number} ({program}), {args.runs} runs", intervals, used[0], loads)
    return 0


if __name__ == "__main__":
    sys.exit(main())
