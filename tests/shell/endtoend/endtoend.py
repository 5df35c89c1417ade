#!/usr/bin/env python3
"""End-to-end run of the real program on a virtual X display.

  endtoend.py QUILMAR [OUT.png [SCENE]]

Starts Xvfb (its screen kept as an XWD file, read here), starts the program with every per-user folder (HOME
and the XDG folders) inside a fresh temporary folder and an empty current folder, waits for the first chart
frame (the start-up log's last line), grabs the screen and checks that the sky view shows the chart, then ends
the program with SIGTERM (the end of a desktop session) and checks the exit code and that nothing was written
outside the per-user folders: not beside the executable, not in the data folder, not in the current folder.

With SCENE (the endtoendscene tool), the user's default situation is a known one that the tool writes (a
fixed night instant over Milan with the alt-azimuth grid): the program starts in it, and the tool then says
where the chart's projection puts Betelgeuse and a crossing of the grid in a frame of the sky view's size; the
grab must show a bright star and the grid's colour there, to a pixel or two.

Exit status 0 when every check passes; the grab is written to OUT.png when given (for a person to look at).
"""
import atexit
import collections
import os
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
    tmp = tempfile.mkdtemp(prefix="quilmar-e2e-")
    atexit.register(shutil.rmtree, tmp, ignore_errors=True)  # the per-user folders and the screen file
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("WAYLAND_DISPLAY", None)
    folders = {"HOME": "home", "XDG_DATA_HOME": "data", "XDG_CONFIG_HOME": "config", "XDG_CACHE_HOME": "cache",
               "XDG_RUNTIME_DIR": "run", "XDG_STATE_HOME": "state"}
    for var, name in folders.items():
        env[var] = os.path.join(tmp, name)
        os.makedirs(env[var], mode=0o700)
    cwd = os.path.join(tmp, "cwd")
    os.makedirs(cwd)
    fbdir = os.path.join(tmp, "fb")
    os.makedirs(fbdir)
    if scene:
        # The start situation: the user's default situation, where "Salva come default" puts it.
        situation = os.path.join(env["XDG_DATA_HOME"], "quilmar", "default.sit")
        os.makedirs(os.path.dirname(situation), mode=0o700)
        subprocess.run([scene, "write", situation], check=True, timeout=300)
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


if __name__ == "__main__":
    sys.exit(main())
