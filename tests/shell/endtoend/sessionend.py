#!/usr/bin/env python3
"""End-to-end runs of the end of the desktop session (SIGTERM) while the program is at work or about to tell the
user something, on a virtual display.

  sessionend.py film QUILMAR SCENE PACKAGE
  sessionend.py help QUILMAR SCENE

film: a one-slide script that pauses 20 s (its slide taken from PACKAGE, the committed threeslides.vscr) is
exported with File > "Crea file AVI..." at 160 x 120 pixels and 25 frames per second; SIGTERM comes while the
film is written. The film is written whole (ffprobe counts the frames of 20 s), then the program ends by itself
with exit code 0 and its preferences written.

help: F1 in the sky view, with a desktop opener of pages (xdg-open, a stand-in first on PATH) that finds no
browser and ends the session: the notice "Nessun browser disponibile..." and SIGTERM come together, the notice
either already up when the signal comes or after it. The program ends with exit code 0 and no box keeps it.

Each run starts in the night scene SCENE (the endtoendscene tool) writes. Exit status 0 when every check passes,
77 when a tool the check needs is not installed.
"""
import os
import shutil
import signal
import stat
import struct
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no compiled copies of the imported scripts in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from endtoend import SCREEN, fail, openmenu, qtwarnings, userfolders, waitforchart, Display, Windows, start  # noqa: E402
from slideshow import runarguments, waitfortitle  # noqa: E402

PAUSE_S = 20
FPS = 25


def pausepackage(package, out, seconds):
    """Writes a script package of one slide, the first slide of `package`, that pauses `seconds`: the lines, each
    ended by a NUL, an empty line, the slide's file (its name and a NUL, its length as a 32-bit little-endian
    number, its bytes), four zero bytes."""
    with open(package, "rb") as f:
        data = f.read()
    end = data.index(b"\0\0")
    first = data[:end].split(b"\0")[0]
    name, _, rest = data[end + 2:].partition(b"\0")
    length = struct.unpack("<I", rest[:4])[0]
    lines = [first, f"PAUSE {seconds} s".encode()]
    with open(out, "wb") as f:
        f.write(b"".join(line + b"\0" for line in lines) + b"\0")
        f.write(name + b"\0" + rest[:4 + length])
        f.write(b"\0\0\0\0")


def frames(path):
    """The frames of a film as ffprobe counts them by decoding it."""
    run = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_frames", "-of", "csv=p=0", path], capture_output=True, text=True,
                         timeout=300)
    if run.returncode != 0:
        fail(f"ffprobe cannot read {path}: {run.stderr}")
    return int(run.stdout.strip())


def ended(p, seconds, what):
    """The program's output once it has ended by itself within `seconds` with exit code 0."""
    try:
        code = p.process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        p.process.kill()
        p.process.wait()
        fail(f"the program did not end within {seconds} s of SIGTERM {what}:\n"
             + p.process.stdout.read().decode(errors="replace"))
    output = p.process.stdout.read().decode(errors="replace")
    if code != 0:
        fail(f"exit code {code} at the end of the session {what}:\n{output}")
    warnings = qtwarnings(output)
    if warnings:
        fail("Qt's warnings:\n" + "\n".join(warnings[:10]))
    return output


def focused(windows, title):
    if not windows.waitforfocus(lambda name: name.startswith(title)):
        fail(f"no window {title!r} with the keyboard; it is with {windows.focused()!r}; windows: {windows.shown()}")


def film(program, scene, package):
    if not shutil.which("ffprobe"):
        print("sessionend: ffprobe is not installed")
        sys.exit(77)
    env, tmp = userfolders(scene)
    config = os.path.join(env["XDG_CONFIG_HOME"], "quilmar", "quilmar.conf")
    os.makedirs(os.path.dirname(config), mode=0o700)
    with open(config, "w", encoding="utf-8") as f:
        f.write(f"[AppData]\nAVIxsize=160\nAVIysize=120\nAVIframerate={FPS}\n")
    script = os.path.join(tmp, "cwd", "pausa.vscr")
    pausepackage(package, script, PAUSE_S)
    screen = Display(env, tmp)
    try:
        keys = screen.keys
        windows = Windows(keys)
        p = start(program, env, tmp, ["--execute_script", script])
        waitfortitle(env, "pausa.vscr in esecuzione")
        openmenu(keys, "f")
        keys.press("v")  # "Crea file AVI..."
        focused(windows, "Creazione filmato AVI")
        keys.press("Return")  # the size and rate of the preferences
        focused(windows, "Nome del file AVI")
        keys.type("film")  # in the folder of the dialogs
        keys.press("Return")
        focused(windows, "Compressione video")
        keys.press("Return")
        if not windows.waitfor(lambda name: name == "Generazione file AVI", 60):
            fail(f"no film under way; windows: {windows.shown()}")
        p.process.send_signal(signal.SIGTERM)
        print("sessionend: SIGTERM while the film is written")
        ended(p, 400, "during the film")
        films = [os.path.join(r, n) for r, _, ns in os.walk(tmp) for n in ns if n == "film.avi"]
        if len(films) != 1:
            fail(f"not one film.avi written: {films}")
        count = frames(films[0])
        if not PAUSE_S * FPS <= count <= PAUSE_S * FPS + 2:
            fail(f"the film has {count} frames, not the {PAUSE_S * FPS} of its {PAUSE_S} s")
        with open(config, encoding="utf-8") as f:
            written = f.read()
        if "MaxStars" not in written:
            fail(f"the preferences were not written at the end:\n{written}")
        print(f"sessionend: the film is written whole ({count} frames), then the program ends and writes its "
              "preferences")
    finally:
        screen.close()


# The desktop's opener of pages as the help finds it on PATH: it finds no browser (exit status 3, as xdg-open's
# own) and the session ends while it does, the signal before or after its end.
OPENERS = {
    "a notice already up": "(sleep 3; kill -TERM $PPID) >/dev/null 2>&1 &\nexit 3\n",
    "a notice after the signal": "kill -TERM $PPID\nexit 3\n",
}


def helpnotice(program, scene):
    for case, body in OPENERS.items():
        env, tmp = userfolders(scene)
        folder = os.path.join(tmp, "bin")
        os.makedirs(folder)
        opener = os.path.join(folder, "xdg-open")
        with open(opener, "w") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(opener, stat.S_IRWXU)
        env["PATH"] = folder + os.pathsep + env.get("PATH", "")
        screen = Display(env, tmp)
        try:
            keys = screen.keys
            p = start(program, env, tmp)
            waitforchart(screen.fbdir)
            keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # the keyboard to the sky view
            keys.press("F1")
            ended(p, 60, f"with {case}")
            print(f"sessionend: F1 without a browser and the end of the session, {case}: the program ends")
        finally:
            screen.close()


def main():
    what = sys.argv[1] if len(sys.argv) > 1 else ""
    count = {"film": 3, "help": 2}.get(what)
    if count is None:
        print(__doc__)
        return 2
    sys.argv = sys.argv[:1] + sys.argv[2:]
    status, args = runarguments("sessionend", __doc__, count)
    if status:
        return status
    if what == "film":
        film(*args[:3])
    else:
        helpnotice(*args[:2])
    print("sessionend: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
