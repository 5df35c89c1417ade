#!/usr/bin/env python3
"""End-to-end run of the real program on a virtual X display.

  endtoend.py QUILMAR [OUT.png [SCENE]]

Starts Xvfb (its screen kept as an XWD file, read here), starts the program with every per-user folder (HOME
and the XDG folders) inside a fresh temporary folder and an empty current folder, waits for the first chart
frame (the start-up log's last line), grabs the screen and checks that the sky view shows the chart, then ends
the program with SIGTERM (the end of a desktop session) and checks the exit code and that nothing was written
outside the per-user folders: not beside the executable, not in the data folder, not in the current folder.
Nothing the first frame does not need is loaded before it (no media module, multimedia or networking library,
no media plug-in), and the first start makes none
of the derived files that come with the data folder (shapes, star sprites, deep-sky order) in the cache.

With SCENE (the endtoendscene tool), the user's default situation is a known one that the tool writes (a
fixed night instant over Milan with the alt-azimuth grid): the program starts in it, and the tool then says
where the chart's projection puts Betelgeuse and a crossing of the grid in a frame of the sky view's size; the
grab must show a bright star and the grid's colour there, to a pixel or two.

Exit status 0 when every check passes; the grab is written to OUT.png when given (for a person to look at).

The other end-to-end runs import their plumbing from here (they put this folder on sys.path): the per-user
folders, Xvfb, the program's start and first frame, keys and clicks through XTest, the top-level windows' names
and the keyboard focus, and the grabs of the screen with the waits for it to change or settle.
"""
import atexit
import collections
import ctypes
import os
import re
import select
import signal
import struct
import subprocess
import sys
import shutil
import tempfile
import time

FIRST_FRAME = "Primo disegno del cielo completato"
SCREEN = (1024, 768)
USERFOLDERS = {"HOME": "home", "XDG_DATA_HOME": "data", "XDG_CONFIG_HOME": "config", "XDG_CACHE_HOME": "cache",
               "XDG_RUNTIME_DIR": "run", "XDG_STATE_HOME": "state"}


def fail(message):
    print("endtoend: FAIL:", message)
    sys.exit(1)


def snapshot(folder):
    """Names, sizes and modification times of every file under folder."""
    found = {}
    for root, _dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            try:
                st = os.lstat(path)
            except FileNotFoundError:
                continue
            found[path] = (st.st_size, st.st_mtime_ns)
    return found


def readxwd(path):
    """The screen of an XWD file as (width, height, rows of (r, g, b))."""
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, _format, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    ncolors = fields[19]
    if bits_per_pixel != 32 or depth < 24:
        fail(f"unexpected screen format: {bits_per_pixel} bits per pixel, depth {depth}")
    offset = header_size + 12 * ncolors
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + 4 * width]
        if byte_order == 0:  # LSB first: blue, green, red, pad
            rows.append([(line[4 * x + 2], line[4 * x + 1], line[4 * x]) for x in range(width)])
        else:
            rows.append([(line[4 * x + 1], line[4 * x + 2], line[4 * x + 3]) for x in range(width)])
    return width, height, rows


def writepng(path, width, height, rows):
    import zlib
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def startxvfb(fbdir):
    """Starts Xvfb with its screen kept in fbdir; returns the process and the display name."""
    # The display's number comes back on a pipe.
    readfd, writefd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writefd), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                             "-fbdir", fbdir, "-nolisten", "tcp", "-nocursor"], pass_fds=(writefd,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(writefd)
    ready, _, _ = select.select([readfd], [], [], 30)
    if not ready:
        xvfb.kill()
        fail("Xvfb did not start")
    # The whole line: Xvfb may write the number and its newline apart, and dies when the pipe is closed between.
    line = b""
    while not line.endswith(b"\n"):
        chunk = os.read(readfd, 32)
        if not chunk:
            break
        line += chunk
    display = line.decode().strip()
    os.close(readfd)
    socket = f"/tmp/.X11-unix/X{display}"
    for _ in range(100):
        if os.path.exists(socket):
            break
        time.sleep(0.1)
    return xvfb, ":" + display


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    out = sys.argv[2] if len(sys.argv) > 2 else None
    scene = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    bindir = os.path.dirname(program)
    # The per-user folders and the screen file; the start situation, when given, is the user's default one.
    env, tmp = userfolders(scene)
    cwd, fbdir = workfolders(tmp)
    situation = defaultsituation(env)
    before = snapshot(bindir)

    xvfb, env["DISPLAY"] = startxvfb(fbdir)

    log = os.path.join(env["XDG_DATA_HOME"], "quilmar", "start.log")
    started = time.time()
    program_process = subprocess.Popen([program], cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        # Wait for the first frame (the sanitizer build loads slowly).
        while time.time() - started < 240:
            if program_process.poll() is not None:
                fail(f"the program ended early with {program_process.returncode}:\n"
                     + program_process.stdout.read().decode(errors="replace"))
            if os.path.exists(log) and FIRST_FRAME in open(log, encoding="utf-8", errors="replace").read():
                break
            time.sleep(0.1)
        else:
            fail("no first frame within 240 s; start-up log:\n"
                 + (open(log, encoding="utf-8", errors="replace").read() if os.path.exists(log) else "(none)"))
        print(f"endtoend: first frame after {time.time() - started:.2f} s")
        # Nothing the first frame does not need is loaded before it: no media module, no multimedia library or
        # plug-in (a slide show's clip or sound loads them when it plays), no networking library.
        media = sorted(notneededatstart(program_process.pid))
        if media:
            fail("loaded before the first frame: " + ", ".join(media))
        width, height, rows = waitforchart(fbdir)
        if out:
            writepng(out, width, height, rows)
            print("endtoend: screen written to", out)
        view = checkchart(width, height, rows)
    finally:
        if program_process.poll() is None:
            program_process.send_signal(signal.SIGTERM)
        try:
            code = program_process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            program_process.kill()
            code = "killed"
        output = program_process.stdout.read().decode(errors="replace")
        xvfb.terminate()
        xvfb.wait(timeout=30)
    if code != 0:
        fail(f"exit code {code} after SIGTERM; output:\n{output}")
    # Nothing written beside the executable or in the data folder, nothing in the current folder, and under the
    # temporary folder only in the per-user folders.
    after = snapshot(bindir)
    changed = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
    if changed:
        fail("files beside the executable changed: " + ", ".join(changed[:10]))
    if os.listdir(cwd):
        fail("files written in the current folder: " + ", ".join(os.listdir(cwd)))
    if os.listdir(env["HOME"]):
        fail("files written in HOME outside the XDG folders: " + ", ".join(os.listdir(env["HOME"])))
    # The derived files that depend on the data alone come with the data folder: a first start makes none of
    # them in the per-user cache, only what depends on the user, the glyphs built from the system font.
    cached = [os.path.basename(p) for p in snapshot(os.path.join(env["XDG_CACHE_HOME"], "quilmar"))]
    derived = sorted(n for n in cached if not re.fullmatch(r"(small|med)fn.\.dat|splashf[bn]\.dat", n))
    if derived:
        fail("derived data files made at the first start: " + ", ".join(derived))
    if scene:
        checkplaces(scene, situation, view, rows)
    print("endtoend: per-user files:", ", ".join(sorted(os.path.relpath(p, tmp) for p in snapshot(tmp)
                                                         if not p.startswith(fbdir))))
    print("endtoend: ok")
    return 0


def skyviewrows(width, height, rows):
    """The first and last rows of the sky view, or None: the window covers the screen, the menu bar and the
    toolbar over the view and the status bars under it are light, and the night sky between them is dark (a
    row of the view is mostly dark even where grid lines and stars cross it)."""
    dark = [y for y in range(height) if sum(1 for px in rows[y] if sum(px) < 120) > width // 2]
    return (dark[0], dark[-1]) if dark else None


def emptysky(fbdir):
    """A point of the sky view with nothing drawn within 12 pixels of it, the nearest such point to a fifth of the
    screen from the left, half-way down: a click there picks no object (a star is picked within 4 pixels of where
    it is drawn, a label within 6, a body or a large object within what is drawn of it) and only gives the sky
    view the keyboard. The chart follows the clock: a fixed point of the screen holds empty sky at one time and a
    pair of stars, whose choice a click opens, at another."""
    width, height, rows = readxwd(os.path.join(fbdir, "Xvfb_screen0"))
    view = skyviewrows(width, height, rows)
    if view is None:
        fail("no sky view on the screen")
    top, bottom = view
    sky = collections.Counter(px for y in range(top, bottom + 1, 16) for px in rows[y] if sum(px) < 120)
    background = sky.most_common(1)[0][0]
    reach = 12

    def clear(x, y):
        return all(max(abs(a - b) for a, b in zip(px, background)) <= 3
                   for row in rows[y - reach:y + reach + 1] for px in row[x - reach:x + reach + 1])

    x0, y0 = width // 5, height // 2
    spots = [(x, y) for y in range(top + reach + 1, bottom - reach, 4) for x in range(reach, width - reach, 4)]
    spots.sort(key=lambda p: (p[0] - x0) ** 2 + (p[1] - y0) ** 2)
    for x, y in spots:
        if clear(x, y):
            return x, y
    fail("no empty sky on the screen to click")


def waitforchart(fbdir, seconds=60):
    """The screen once the main window shows the sky view and two grabs half a second apart agree (on a busy
    machine the window may still be on its way to the screen after the first frame); the last grab when that
    does not happen within `seconds` (the checks then say what is wrong)."""
    deadline = time.time() + seconds
    previous = None
    while True:
        time.sleep(0.5)
        grab = readxwd(os.path.join(fbdir, "Xvfb_screen0"))
        view = skyviewrows(*grab)
        if (view and 0 < view[0] <= 120 and grab == previous) or time.time() > deadline:
            return grab
        previous = grab


def checkchart(width, height, rows):
    """The sky view shows the chart: the sky background under the menu bar, and the chart's centre cross where
    the projection puts the chart's centre."""
    view = skyviewrows(width, height, rows)
    if view is None or view[0] == 0 or view[0] > 120:
        fail(f"no menu bar over a dark sky view (rows of the view {view})")
    top, bottom = view
    background = collections.Counter(rows[height // 2 - 100]).most_common(1)[0][0]
    dark = sum(1 for px in rows[height // 2 - 100] if px == background)  # above the horizon: the sky
    if dark < width * 0.8 or sum(background) >= 120:
        fail(f"a row of the sky view is not the chart's dark background ({dark} of {width} pixels {background})")
    # The frame buffer is the view plus 2 pixels each way; the chart's centre is ((W - 1) / 2, (H - 1) / 2) of it.
    viewheight = bottom + 1 - top
    cx, cy = (width + 2 - 1) // 2, top + (viewheight + 2 - 1) // 2
    # The start view looks at the horizon: the lower arm lies over the horizon line and the ground, which
    # change its additive colour, so the other three are compared.
    arms = [(cx - d, cy) for d in range(6, 20)] + [(cx + d, cy) for d in range(6, 20)] + \
           [(cx, cy - d) for d in range(6, 20)]
    # Arm pixels in the cross's colour, to a few levels (the pointer is hidden). The cross is added to the sky, so a
    # star or a label that the clock has brought under an arm changes a few of them: two thirds must match, which a
    # cross drawn anywhere else cannot give.
    colour = rows[cy][cx - 12]
    lit = sum(1 for (px, py) in arms if max(abs(a - b) for a, b in zip(rows[py][px], colour)) <= 8)
    if colour == background or lit < len(arms) * 2 // 3:
        fail(f"the centre cross is not at the chart's centre ({cx}, {cy}): {lit} of {len(arms)} arm pixels drawn")
    # Its middle stays open, and the arms are thin: the cross's colour is not beside the centre nor three pixels
    # off an arm. (What the sky holds there, the background or a star or object of the full sky, may differ from
    # the background: only the cross's own colour there would make it another cross.)
    def crosscoloured(px):
        return max(abs(a - b) for a, b in zip(px, colour)) <= 8
    if crosscoloured(rows[cy][cx - 2]) or crosscoloured(rows[cy - 3][cx - 12]):
        fail(f"the centre cross at ({cx}, {cy}) is not the chart's cross: {rows[cy][cx - 2]} beside its centre, "
             f"{rows[cy - 3][cx - 12]} beside an arm, cross colour {colour}")
    print(f"endtoend: chart centre cross found at ({cx}, {cy}); sky background {background}")
    return top, width, viewheight


def checkplaces(scene, situation, view, rows):
    """A bright star and the grid's colour where the chart's projection puts Betelgeuse and a grid crossing of
    the start situation; no grid between the lines. The sky view shows the frame buffer (the view plus two
    pixels each way) from its top-left corner."""
    top, width, viewheight = view
    answer = subprocess.run([scene, "points", situation, str(width + 2), str(viewheight + 2)], check=True,
                            timeout=300, capture_output=True, text=True).stdout
    places = {}
    for line in answer.splitlines():
        if line.strip():
            places.setdefault(line.split()[0], []).append(line.split()[1:])
    print("endtoend: the chart's places:", places)

    def screen(place):
        return round(float(place[0])), top + round(float(place[1]))

    def near(place, reach):
        """The pixels within `reach` of the place's pixel, on the screen, as (x, y, colour)."""
        x, y = screen(place)
        return [(px, py, rows[py][px]) for py in range(y - reach, y + reach + 1)
                for px in range(x - reach, x + reach + 1) if 0 <= px < width and top <= py < top + viewheight]

    # The star: bright, and its light centred on the place to a pixel and a half.
    star = places["star"][0]
    light = [(px, py, sum(c)) for px, py, c in near(star, 6) if sum(c) > 150]
    weight = sum(w for _, _, w in light)
    brightest = max(near(star, 2), key=lambda p: max(p[2]))
    if max(brightest[2]) < 180 or not weight:
        fail(f"no bright star at Betelgeuse's place {star}: brightest {brightest}")
    cx, cy = sum(px * w for px, _, w in light) / weight, sum(py * w for _, py, w in light) / weight
    sx, sy = float(star[0]), top + float(star[1])
    if abs(cx - sx) > 1.5 or abs(cy - sy) > 1.5:
        fail(f"Betelgeuse's light is centred at ({cx:.1f}, {cy:.1f}), the chart puts it at ({sx:.1f}, {sy:.1f})")
    # The grid: its colour at the crossing and on both lines near it, to a pixel; none inside a cell.
    grid = tuple(int(places["grid"][0][2][i:i + 2], 16) for i in (0, 2, 4))

    def gridcoloured(p):
        return max(abs(a - b) for a, b in zip(p[2], grid)) <= 16

    for point in places["grid"]:
        if not any(gridcoloured(p) for p in near(point, 1)):
            fail(f"no grid colour {grid} within a pixel of the grid line point {point[:2]}: {near(point, 1)}")
    if any(gridcoloured(p) for p in near(places["cell"][0], 2)):
        fail(f"the grid colour {grid} between the grid lines at {places['cell'][0]}")
    print(f"endtoend: Betelgeuse's light centred at ({cx:.1f}, {cy:.1f}) for ({sx:.1f}, {sy:.1f}); the grid "
          f"crossing and its lines in {grid} where the chart puts them")


# The plumbing that the end-to-end runs share: per-user folders, the display, the program, keys, window names and
# the screen's grabs.

def notneededatstart(pid):
    """The libraries and plug-ins mapped into the process that a start playing no clip or sound does not need:
    the media module, Qt Multimedia and its plug-ins, GStreamer, the sound server's client, Qt Network."""
    with open(f"/proc/{pid}/maps", encoding="utf-8", errors="replace") as maps:
        files = {line.split()[-1] for line in maps if "/" in line}
    return {f for f in files if "/plugins/multimedia/" in f or any(
        name in os.path.basename(f) for name in ("quilmarmedia", "libgst", "libQt6Multimedia", "libQt6Network",
                                                 "libpulse"))}


def nobus(folder):
    """The session-bus address of a run: none. A desktop's bus (or the one the D-Bus library would start for the
    program, writing ~/.dbus, when a desktop has dbus-x11) belongs to the desktop, not to the program under test;
    an address where no bus listens is tried once and given up, and nothing is started."""
    return "unix:path=" + os.path.join(folder, "no-bus")


def userfolders(scene=None, prefix="quilmar-e2e-"):
    """A fresh set of per-user folders (HOME and the XDG folders) under a temporary root removed at exit, with an
    empty current folder (cwd) and the screen file's folder (fb) beside them, and the night scene as the default
    situation when given; returns (environment without any display, temporary root)."""
    tmp = tempfile.mkdtemp(prefix=prefix)
    atexit.register(shutil.rmtree, tmp, ignore_errors=True)
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("WAYLAND_DISPLAY", None)
    for var, name in USERFOLDERS.items():
        env[var] = os.path.join(tmp, name)
        os.makedirs(env[var], mode=0o700)
    env["DBUS_SESSION_BUS_ADDRESS"] = nobus(env["XDG_RUNTIME_DIR"])
    os.makedirs(os.path.join(tmp, "cwd"))
    os.makedirs(os.path.join(tmp, "fb"))
    if scene:
        situation = defaultsituation(env)
        os.makedirs(os.path.dirname(situation), mode=0o700)
        subprocess.run([scene, "write", situation], check=True, timeout=300, stdout=subprocess.DEVNULL)
    return env, tmp


def developerdisplay(scene):
    """A run from `scene` with debugging on ("StartDebug" among the preferences: the Debug menu is shown) and the
    virtual display it runs on: the environment, the temporary folder and the display."""
    env, tmp = userfolders(scene)
    config = os.path.join(env["XDG_CONFIG_HOME"], "quilmar")
    os.makedirs(config, mode=0o700, exist_ok=True)
    with open(os.path.join(config, "quilmar.conf"), "w") as f:
        f.write("[AppData]\nStartDebug=1\n")
    return env, tmp, Display(env, tmp)


def openmenu(keys, letter, seconds=60):
    """Opens the main window's menu whose mnemonic is `letter`: a click on the menu bar, then Alt+letter once the
    main window has the keyboard (sent before, on a loaded machine, the key goes to the window that had it), and
    back once the menu's popup is on the screen (the keys that follow go to it)."""
    windows = Windows(keys)
    keys.click(SCREEN[0] // 2, 10)  # the menu bar
    if not windows.waitforfocus(lambda name: name.startswith("Quilmar"), seconds):
        fail(f"the main window did not take the keyboard; it is with {windows.focused()!r}")
    known = {w[0] for w in windows.mapped()}
    keys.press("Alt_L", letter)
    if windows.waitfornew(known, seconds) is None:
        fail(f"Alt+{letter} opened no menu; windows: {windows.shown()}")


def haskeys(keys, name):
    """Waits until the window whose name begins with `name` has the keyboard: keys sent before, on a loaded
    machine, go to the window that had it."""
    windows = Windows(keys)
    if not windows.waitforfocus(lambda focused: focused.startswith(name)):
        fail(f"the window {name!r} did not take the keyboard; it is with {windows.focused()!r}")


def workfolders(tmp):
    """The empty current folder and the screen file's folder of userfolders' root."""
    return os.path.join(tmp, "cwd"), os.path.join(tmp, "fb")


def defaultsituation(env):
    """The user's default situation, where "Salva come default" puts it and where the program starts from."""
    return os.path.join(env["XDG_DATA_HOME"], "quilmar", "default.sit")


def grab(fbdir, out=None, suffix=None):
    """The screen as (width, height, rows); written to OUT_SUFFIX.png (OUT.png without a suffix) when out is given."""
    width, height, rows = readxwd(os.path.join(fbdir, "Xvfb_screen0"))
    if out:
        writepng(f"{out}_{suffix}.png" if suffix else out, width, height, rows)
    return width, height, rows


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


def untilsettled(read, key=lambda grab: grab, limit=30.0):
    """What read() gives once two reads half a second apart agree (in key(read())): a loaded machine may take
    longer than any fixed pause to draw. The last read when it keeps changing for `limit` seconds."""
    last = read()
    end = time.monotonic() + limit
    while time.monotonic() < end:
        time.sleep(0.5)
        now = read()
        if key(now) == key(last):
            return now
        last = now
    return last


def settledview(fbdir, limit=30.0):
    """The sky view once it stops changing: two grabs half a second apart that are the same (a loaded machine
    may take longer than the pauses below to draw a frame). The last grab when it keeps changing."""
    return untilsettled(lambda: skyview(fbdir), lambda view: view[3], limit)


def quietview(fbdir, quiet=3.0, limit=60.0):
    """The sky view once it has not changed for `quiet` seconds: after several clicks a loaded machine may draw
    the frame of the last one well after the frame of the one before has settled for half a second."""
    last = skyview(fbdir)
    since = time.monotonic()
    end = since + limit
    while time.monotonic() < end:
        time.sleep(0.5)
        now = skyview(fbdir)
        if now[3] != last[3]:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            break
    return last


def viewuntil(fbdir, expected, limit=60.0):
    """The settled sky view (as settledview gives it) once its picture is `expected`, the last settled one after
    `limit` seconds: a loaded machine may still be drawing a loaded view (or the start-up view before it) when a
    first grab settles."""
    end = time.monotonic() + limit
    while True:
        time.sleep(1.0)
        grab = settledview(fbdir)
        if difference(expected, grab[3]) == 0 or time.monotonic() > end:
            return grab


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


def settledscreen(fbdir, limit=30.0):
    """The whole screen's rows once two grabs half a second apart are the same; the last grab when it keeps
    changing for `limit` seconds."""
    return untilsettled(lambda: screenrows(fbdir), limit=limit)


def screenrows(fbdir):
    """The whole screen's rows, for waitforwindow."""
    return readxwd(os.path.join(fbdir, "Xvfb_screen0"))[2]


# What Qt writes when the program misuses it: "QBackingStore::endPaint() called with active painter", "QWidget::repaint:
# Recursive repaint detected", "QPainter::begin: ...", "qt.qpa.xcb: ...". The program's own lines begin with
# "quilmar:", the sanitizers' with "==".
QT_WARNING = re.compile(r"(Q[A-Z]\w*(::~?\w+)?(\(\))?[: ]|qt\.[\w.]+: )")


# Qt's warnings of a widget painted from inside the paint of another (its old and new pictures then show together).
PAINT_WARNING = re.compile(r"^(QBackingStore::endPaint|QWidget::repaint: Recursive|QPainter::begin)")


def qtwarnings(output):
    """The lines of the program's output (stdout and stderr) that are Qt's warnings."""
    return [line for line in output.splitlines() if QT_WARNING.match(line)]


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
        """Ends the program with SIGTERM (the end of a desktop session): it must end with exit code 0, and Qt must
        not have said that a widget was painted from inside another's paint."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            code = self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            code = "killed"
        output = self.process.stdout.read().decode(errors="replace")
        if code != 0:
            fail(f"exit code {code}; output:\n" + output)
        painted = [w for w in qtwarnings(output) if PAINT_WARNING.search(w)]
        if painted:
            fail("a paint inside a paint, Qt says:\n" + "\n".join(painted[:10]))


class WindowAttributes(ctypes.Structure):
    """XWindowAttributes, one class for every Windows object: the argument types of the X library's function
    name it, and the library is shared."""
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("screen", ctypes.c_void_p)]


class Windows:
    """The names of the top-level windows of an X display (no window manager: they are the root's children)."""

    def __init__(self, keyboard):
        self.x11 = keyboard.x11
        self.dpy = keyboard.dpy
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                        ctypes.POINTER(ctypes.c_uint)]
        self.x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        self.x11.XFree.argtypes = [ctypes.c_void_p]

        self.Attributes = WindowAttributes
        self.x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                                  ctypes.POINTER(WindowAttributes)]

    def children(self, window):
        """The parent and the children of an X window."""
        parent, rootret = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not self.x11.XQueryTree(self.dpy, window, ctypes.byref(rootret), ctypes.byref(parent),
                                   ctypes.byref(children), ctypes.byref(count)):
            return 0, []
        found = [children[i] for i in range(count.value)]
        if children:
            self.x11.XFree(children)
        return parent.value, found

    def name(self, window):
        name = ctypes.c_char_p()
        if not self.x11.XFetchName(self.dpy, window, ctypes.byref(name)):
            return ""
        text = name.value.decode("latin-1") if name.value else ""
        self.x11.XFree(name)
        return text

    def mapped(self):
        """(window, name, x, y, width, height) of every mapped top-level window, named or not (popups such as a
        completion list have no name)."""
        found = []
        for window in self.children(self.x11.XDefaultRootWindow(self.dpy))[1]:
            attributes = self.Attributes()
            self.x11.XGetWindowAttributes(self.dpy, window, ctypes.byref(attributes))
            if attributes.map_state == 2:  # IsViewable
                found.append((window, self.name(window), attributes.x, attributes.y, attributes.width,
                              attributes.height))
        return found

    def shown(self):
        """(name, x, y, width, height) of every mapped top-level window that has a name."""
        return [w[1:] for w in self.mapped() if w[1]]

    def focused(self):
        """The name of the top-level window that has the keyboard (the X input focus), "" when none has."""
        self.x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                            ctypes.POINTER(ctypes.c_int)]
        window, revert = ctypes.c_ulong(), ctypes.c_int()
        self.x11.XGetInputFocus(self.dpy, ctypes.byref(window), ctypes.byref(revert))
        root = self.x11.XDefaultRootWindow(self.dpy)
        current = window.value
        if current in (0, 1, root):  # None, PointerRoot
            return ""
        while True:
            parent = self.children(current)[0]
            if parent in (0, root):
                return self.name(current)
            current = parent

    def waitfornew(self, known, seconds=60):
        """The first mapped top-level window (its X id) that is not among the ids `known`, or None after
        `seconds`."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for window in self.mapped():
                if window[0] not in known:
                    return window[0]
            time.sleep(0.2)
        return None

    def waitforgone(self, window, seconds=60):
        """True once no mapped top-level window is `window` (an X id, or a name)."""
        field = 1 if isinstance(window, str) else 0
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if all(w[field] != window for w in self.mapped()):
                return True
            time.sleep(0.2)
        return False

    def waitforfocus(self, name, seconds=60):
        """True once the window named `name` (or whose name passes `name`, a test) has the keyboard: keys sent
        before go to the window that had it."""
        test = name if callable(name) else (lambda focused: focused == name)
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if test(self.focused()):
                return True
            time.sleep(0.2)
        return False

    def names(self):
        """The names of the shown windows."""
        return {w[0] for w in self.shown()}

    def takes(self, name, seconds=60):
        """Waits until the window named `name` has the keyboard: keys sent before it has go to the window that
        had it. Fails when it does not take it."""
        if not self.waitforfocus(name, seconds):
            fail(f"the window {name!r} did not take the keyboard (it is with {self.focused()!r}; shown: "
                 f"{', '.join(sorted(self.names()))})")

    def takesnew(self, before, what, seconds=60):
        """The name of the first shown window not named among `before` (a grab of names()), once it has the
        keyboard (a changed screen may be a menu that opened or closed). Fails, saying `what` opened nothing,
        when none comes."""
        window = self.waitfor(lambda name: name not in before, seconds)
        if window is None:
            fail(f"{what} opened no window")
        self.takes(window[0], seconds)
        return window[0]

    def waitfor(self, test, seconds=60):
        """The first shown window whose name passes `test`, or None after `seconds`."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for window in self.shown():
                if test(window[0]):
                    return window
            time.sleep(0.5)
        return None


class Display:
    """A virtual X display with its screen file and a keyboard on it."""

    def __init__(self, env, tmp):
        self.fbdir = os.path.join(tmp, "fb")
        self.xvfb, display = startxvfb(self.fbdir)
        env["DISPLAY"] = display
        self.keys = Keyboard(display)

    def close(self):
        self.xvfb.terminate()
        self.xvfb.wait(timeout=30)


def start(program, env, tmp, args=()):
    p = Program(program, env, os.path.join(tmp, "cwd"), list(args))
    p.waitforframe()
    return p


if __name__ == "__main__":
    sys.exit(main())
