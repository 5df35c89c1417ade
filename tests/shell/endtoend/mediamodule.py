#!/usr/bin/env python3
"""The media module as the real program loads it: at a slide show's first sound, not before.

  mediamodule.py QUILMAR

The program starts offscreen with "--execute_script" of a package whose first slide is followed by a sound and a
wait for a key. From the build tree the program loads the media module beside it (quilmarmedia.so) when the
sound plays, with no notice; it had loaded neither the module nor Qt Multimedia nor Qt Network at its first
frame unless the script had already reached the sound. A copy of the program in a folder without the module
plays the same script: it says once, in Italian, that the module cannot be loaded, and goes on to its end on
SIGTERM. Exit status 0 when every check passes, 77 when the build has no media module or no data folder.
"""
import atexit
import io
import math
import os
import shutil
import struct
import sys
import tempfile
import time
import wave

sys.dont_write_bytecode = True  # no compiled copies of the imported scripts in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from badinput import Run, checknotices, fail, failures, package, partialsituation, viewblock  # noqa: E402
from endtoend import notneededatstart  # noqa: E402

MODULE = "quilmarmedia.so"
NOT_LOADED = "non può essere caricato: gli script vengono mostrati senza suoni né filmati"


def tone(seconds=2.0, rate=8000):
    """A 440 Hz tone as a mono 16-bit WAV file."""
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate)))
                               for i in range(int(seconds * rate))))
    return out.getvalue()


def mapped(run, name):
    with open(f"/proc/{run.process.pid}/maps", encoding="utf-8", errors="replace") as maps:
        return any(os.path.basename(line.split()[-1]) == name for line in maps if "/" in line)


def playsound(program, tmp, name):
    """Starts the program on the script with a sound: the run and what was mapped at its first frame (None when
    no first frame came), once the module is loaded, a notice is told or a minute has passed."""
    run = Run(program, tmp, name)
    script = run.path("suono.vscr")
    with open(script, "wb") as f:
        f.write(package([b'NEWDIA "SS000001.SIT",Y,802', b"STARTSOUND tono.wav", b"WAITKEY"],
                        [(b"SS000001.SIT", partialsituation(0x1, viewblock())), (b"tono.wav", tone())]))
    run.launch("--execute_script", script)
    if not run.firstframe():
        fail(name, f"no first frame (exit {run.process.poll()}):\n{run.output()[-3000:]}")
        run.end()
        return None
    early = notneededatstart(run.process.pid)
    # The script plays its first slide and then the sound: the module comes when the sound plays.
    until = time.time() + 60
    while time.time() < until and not mapped(run, MODULE) and not run.noticelines():
        time.sleep(0.2)
    return run, early


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    bindir = os.path.dirname(program)
    if not os.path.exists(os.path.join(bindir, MODULE)):
        print("mediamodule: this build has no media module; skipped")
        return 77
    if not os.path.exists(os.path.join(bindir, "dati", "sectors.hdr")):
        print("mediamodule: the data folder is not built; skipped")
        return 77
    tmp = tempfile.mkdtemp(prefix="quilmar-media-")
    atexit.register(shutil.rmtree, tmp, ignore_errors=True)

    # The build tree: the module beside the program is loaded at the sound, silently.
    name = "module beside the program"
    result = playsound(program, tmp, name)
    if result:
        run, early = result
        if not mapped(run, MODULE):
            fail(name, "the media module was not loaded when the script's sound played")
        elif early and MODULE not in {os.path.basename(f) for f in early}:
            fail(name, "loaded before the first frame without the module: " + ", ".join(sorted(early)))
        code = run.end()
        if code != 0:
            fail(name, f"exit code {code} after SIGTERM (0 expected):\n{run.output()[-3000:]}")
        checknotices(run, [])
        print(f"mediamodule: {name}: loaded at the script's sound", flush=True)

    # A copy of the program without the module: the sound is told as not playable once, the program goes on.
    name = "module missing"
    alone = os.path.join(tmp, "alone")
    os.makedirs(alone)
    shutil.copy2(program, os.path.join(alone, "quilmar"))
    os.symlink(os.path.join(bindir, "dati"), os.path.join(alone, "dati"))
    result = playsound(os.path.join(alone, "quilmar"), tmp, name)
    if result:
        run, _ = result
        time.sleep(1.0)
        if run.process.poll() is not None:
            fail(name, f"ended by itself with {run.process.returncode}:\n{run.output()[-3000:]}")
        code = run.end()
        if code != 0:
            fail(name, f"exit code {code} after SIGTERM (0 expected):\n{run.output()[-3000:]}")
        checknotices(run, [NOT_LOADED])
        print(f"mediamodule: {name}: told {run.noticelines()}", flush=True)
    print(f"mediamodule: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
