#!/usr/bin/env python3
"""Start-up time as the user sees it: from the process start until the chart's pixels are on the screen, and the
reply to the first key pressed then.

  bench/shell/onscreen.py [--runs N] [--first-starts K] [--wm none|openbox|both] [--size WxH] [--interval MS]
                          [--fresh-folders] [QUILMAR]

QUILMAR defaults to build/release/bin/quilmar. The program runs on Xvfb with a session bus of its own, as in
startup.py (the first run of each kind begins with every per-user folder empty and is reported apart as the
first start ever, and with --first-starts K so do K runs spread over the N; each warm run is the same user's
next start, on the folders the first start before it left; with --fresh-folders the warm runs begin with empty
home, data, configuration and runtime folders all the same, the cache kept; one start that is not reported
comes before). An X
client of this script's (Xlib and XTest through ctypes) reads the middle row of a band of the screen's rows across
the sky view every INTERVAL milliseconds (1 unless told), and the band's left and right thirds only while that row
looks like the sky (it shares the program's processors): the chart is on the screen when that row is
mostly one dark colour (the sky's background; neither the splash window nor the root window, made grey, has such a row)
and the band's left and right thirds hold other colours too (the chart's stars, lines and names; the main window's
image before its first frame, black throughout with the splash window over its middle, is not the chart).
At that moment a Left-arrow is sent (without a window manager the bench gives the keyboard to the window under the
pointer, in the middle of the screen), and the key's reply is the time until the band changes (the changes of the
second after are counted: a window manager's resize may bring a frame of its own). Beside them: the time of the start-up
log's line "Primo disegno del cielo completato" (written once the first frame has been sent to the X server) and
how much later the pixels came.

With --wm openbox (or both, the default when openbox is there) the runs happen under the openbox window manager, as
a desktop has one: it decorates and maximises the main window after it is shown. Needs Xvfb (xvfb, from
scripts/install-deps.sh) and, for the window manager, openbox (Debian: apt-get install openbox).
Prints every run and, per kind, the medians of the warm runs and the load average.
"""
import argparse
import array
import ctypes
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from startup import FIRST_FRAME, logtime  # noqa: E402
from userfolders import freshuserfolders, keepuserfolders, prepareuserfolders  # noqa: E402

ZPIXMAP = 2
ALLPLANES = 0xFFFFFFFF


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """An X client that reads a band of the screen's rows and sends keys through XTest."""

    def __init__(self, display, width, height):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        x11, xtst = self.x11, self.xtst
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.POINTER(XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_ulong]
        self.dpy = x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open the display {display}")
        self.root = x11.XDefaultRootWindow(self.dpy)
        self.width = width
        # The band: rows across the upper middle of the screen, inside the sky view with or without decorations
        # (the start view looks at the horizon, below the middle); its middle row tells the chart.
        # (Bands taller than this cost Xvfb tens of times more to send.)
        self.top = height // 2 - 116
        self.rows = 32
        self.left = x11.XKeysymToKeycode(self.dpy, x11.XStringToKeysym(b"Left"))
        xtst.XTestFakeMotionEvent(self.dpy, -1, width // 2, height // 2, 0)
        # A grey root window: the bare screen is not taken for the chart's dark sky.
        x11.XSetWindowBackground.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        x11.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSetWindowBackground(self.dpy, self.root, 0x808080)
        x11.XClearWindow(self.dpy, self.root)
        x11.XSync(self.dpy, 0)

    def grab(self, left, top, width, rows):
        image = self.x11.XGetImage(self.dpy, self.root, left, top, width, rows, ALLPLANES, ZPIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed")
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * rows)
        stride = image.contents.bytes_per_line
        self.x11.XDestroyImage(image)
        return data, stride

    def band(self):
        return self.grab(0, self.top, self.width, self.rows)

    def sky(self, row):
        """The row's most common colour when it covers 80 % of the row and is dark (the chart's sky), else None."""
        pixels = array.array("I")
        pixels.frombytes(row[:4 * self.width])
        # A colour that covers 80 % of the row is (but for a pattern in step with the spacing) among 64 of its
        # pixels spread over it.
        colour = max(set(pixels[::max(1, self.width // 64)]), key=pixels.count)
        if pixels.count(colour) < self.width * 0.8:
            return None
        red, green, blue = colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF
        return colour if red + green + blue < 120 else None

    def onscreen(self):
        """The chart is on the screen: the middle row of the band is mostly one dark colour, the chart's sky, and
        the band's left and right thirds hold more than that colour: the chart's stars, lines or names. (The main
        window's image before its first frame is black throughout, with the splash window over the middle third.)
        The watcher shares the program's cores: it reads the middle row alone, then a third of the band at a time
        and only while the last part read looks like the chart (the whole band at every look would cost the X
        server and this script more than half a core)."""
        colour = self.sky(self.grab(0, self.top + self.rows // 2, self.width, 1)[0])
        if colour is None:
            return False
        third = self.width // 3
        plain = colour.to_bytes(4, "little") * third
        for left in (0, self.width - third):
            data, stride = self.grab(left, self.top, third, self.rows)
            if all(data[stride * y: stride * y + 4 * third] == plain for y in range(self.rows)):
                return False
        return True

    def focus(self):
        """Gives the keyboard to the top-level window under the pointer, as a window manager gives it to a new
        window (without one, Qt takes no key before its window is given the focus)."""
        x11 = self.x11
        x11.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.POINTER(ctypes.c_ulong)] * 2 + \
            [ctypes.POINTER(ctypes.c_int)] * 4 + [ctypes.POINTER(ctypes.c_uint)]
        x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        root, child = ctypes.c_ulong(), ctypes.c_ulong()
        ints = [ctypes.c_int() for _ in range(4)]
        mask = ctypes.c_uint()
        x11.XQueryPointer(self.dpy, self.root, ctypes.byref(root), ctypes.byref(child),
                          *(ctypes.byref(i) for i in ints), ctypes.byref(mask))
        if child.value:
            x11.XSetInputFocus(self.dpy, child.value, 2, 0)  # RevertToParent, CurrentTime

    def key(self):
        self.xtst.XTestFakeKeyEvent(self.dpy, self.left, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, self.left, 0, 0)
        self.x11.XFlush(self.dpy)


def startxvfb(width, height):
    readfd, writefd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writefd), "-screen", "0", f"{width}x{height}x24", "-nolisten",
                             "tcp", "-noreset"], pass_fds=(writefd,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(writefd)
    select.select([readfd], [], [], 30)
    line = b""
    while not line.endswith(b"\n"):
        chunk = os.read(readfd, 32)
        if not chunk:
            break
        line += chunk
    os.close(readfd)
    display = ":" + line.decode().strip()
    for _ in range(100):
        if os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"):
            break
        time.sleep(0.1)
    return xvfb, display


class Session:
    """Fresh per-user folders (the prefix names their temporary folder), an Xvfb screen of width x height and a
    session bus of its own for the program, as a desktop session has; `close()` ends them and removes the folders."""

    def __init__(self, prefix, width, height):
        self.root, self.env = freshuserfolders(prefix)
        self.xvfb, self.env["DISPLAY"] = startxvfb(width, height)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.stdout.readline().strip()

    def close(self):
        self.bus.terminate()
        self.xvfb.terminate()
        self.xvfb.wait(timeout=30)
        shutil.rmtree(self.root, ignore_errors=True)


def onerun(program, root, env, screen, interval, focus, first, freshfolders):
    prepareuserfolders(root, env, first, freshfolders)
    log = os.path.join(root, "data", "quilmar", "start.log")
    # The screen as it was: a chart left by the run before would be taken for this one's.
    while screen.onscreen():
        time.sleep(0.05)
    wall, started = time.time(), time.monotonic()
    process = subprocess.Popen([program], env=env, cwd=root, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    onscreen = reply = None
    changes = []
    try:
        while time.monotonic() - started < 120:
            if onscreen is None:
                if screen.onscreen():
                    onscreen, shown = time.monotonic(), screen.band()[0]
                    if focus:
                        screen.focus()
                    screen.key()
            else:
                band = screen.band()
                now = time.monotonic()
                if band[0] != shown:
                    # The first change after the key; then every change of the next second (a window manager's
                    # resize may bring a frame of its own before or after the key's).
                    changes.append(now)
                    reply = reply or now
                    shown = band[0]
                elif now - (reply or onscreen) > (1 if reply else 10):
                    break
            if process.poll() is not None:
                raise RuntimeError(f"the program ended with {process.returncode}")
            time.sleep(interval)
        if onscreen is None:
            raise RuntimeError("no chart on the screen within 120 s")
        drawn = None
        for _ in range(200):
            lines = open(log, encoding="utf-8", errors="replace").read().splitlines() if os.path.exists(log) else []
            if FIRST_FRAME in lines:
                drawn = logtime(lines[lines.index(FIRST_FRAME) - 1], wall) - wall
                break
            time.sleep(0.01)
        return onscreen - started, drawn, (reply - onscreen) if reply else None, len(changes), \
            (changes[-1] - onscreen) if changes else None
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
        process.wait(timeout=60)


def runs(program, kind, args, width, height):
    session = Session("quilmar-onscreen-", width, height)
    root, env = session.root, session.env
    wm = None
    results = []
    try:
        if kind == "openbox":
            wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
            time.sleep(1.0)
        screen = Screen(env["DISPLAY"], width, height)
        focus = kind == "none"
        onerun(program, root, dict(env, XDG_CACHE_HOME=os.path.join(root, "warmup")), screen, args.interval / 1000,
               focus, True, True)
        shutil.rmtree(os.path.join(root, "warmup"), ignore_errors=True)
        firsts = max(1, min(args.first_starts, args.runs - 1))
        spacing = args.runs // firsts
        for run in range(args.runs):
            time.sleep(0.5)
            first = run % spacing == 0 and run // spacing < firsts
            onscreen, drawn, reply, changes, last = onerun(program, root, env, screen, args.interval / 1000, focus,
                                                           first, args.fresh_folders)
            if first:
                keepuserfolders(root)
            load = os.getloadavg()[0]
            results.append((first, onscreen, drawn, reply, load))
            print(f"{kind:7s} run {run:2d}: on the screen after {onscreen * 1000:7.1f} ms (drawn by the log after "
                  + (f"{drawn * 1000:7.1f} ms, {(onscreen - drawn) * 1000:6.1f} ms before the pixels)" if drawn
                     else "   ?   ms)")
                  + (f", first key's reply {reply * 1000:6.1f} ms ({changes} changes, the last after "
                     f"{last * 1000:6.1f} ms)" if reply else ", no reply to the first key")
                  + f"  load {load:.1f}" + ("  first start" if first else ""), flush=True)
    finally:
        if wm:
            wm.terminate()
            wm.wait(timeout=30)
        session.close()
    warm = [r for r in results if not r[0]]
    first = [r for r in results if r[0]]

    def median(values):
        values = [v for v in values if v is not None]
        return statistics.median(values) * 1000 if values else float("nan")

    print(f"{kind}: median of {len(warm)} warm runs: on the screen {median(r[1] for r in warm):.1f} ms, drawn "
          f"{median(r[2] for r in warm):.1f} ms, first key's reply {median(r[3] for r in warm):.1f} ms "
          f"({sum(1 for r in warm if r[3] is None)} without reply); first start"
          f"{' (median of %d)' % len(first) if len(first) > 1 else ''} on the screen "
          f"{median(r[1] for r in first):.1f} ms ({median(r[1] for r in first) / median(r[1] for r in warm):.2f} x "
          f"warm); load average {min(r[4] for r in results):.1f}-{max(r[4] for r in results):.1f}", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", nargs="?", default="build/release/bin/quilmar")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--wm", choices=("none", "openbox", "both"),
                        default="both" if shutil.which("openbox") else "none")
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("--interval", type=float, default=1.0)
    parser.add_argument("--fresh-folders", action="store_true")
    parser.add_argument("--first-starts", type=int, default=1)
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    program = os.path.abspath(args.program)
    for kind in (("none", "openbox") if args.wm == "both" else (args.wm,)):
        runs(program, kind, args, width, height)
    return 0


if __name__ == "__main__":
    sys.exit(main())
