#!/usr/bin/env python3
"""End-to-end run of a slide show in the real program on a virtual display.

  slideshow.py QUILMAR SCENE PACKAGE [OUT.png]

The program starts with "--execute_script PACKAGE" (the committed three-slide script threeslides.vscr, written by
"endtoendscene script"): its caption says that the script runs, the three slide files arrive in the per-user
SCRIPT folder, the first slide pauses and the second waits for a key; a key goes on to the third slide (the chart
changes), which pauses and leaves the script at its end; PageDown then ends the script (the caption loses "in
esecuzione"). A second start with "--execute_script PACKAGE" hands the script to the running window, which runs
it again. Then a start with "--show_script_interface" hands the option to the running program, which shows its
control bar and enters presentation mode, where Esc in the sky view ends the program with exit code 0. Qt said
nothing on the way: the status bars and the toolbar, which follow the script, are painted in their own turn, not
from inside the chart's paint (Qt's "QBackingStore::endPaint() called with active painter").
Exit status 0 when every check passes, 77 when a tool the check needs is not installed.
"""
import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no compiled copies of the imported scripts in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from endtoend import (SCREEN, fail, haskeys, writepng, userfolders, settledview, difference, qtwarnings,  # noqa: E402
                      Display, start)


def runarguments(name, doc, count):
    """(0, arguments) for a run that reads the window names: its first `count` arguments as absolute paths, then
    the rest as given; (2, None) after the usage when some are missing, (77, None) when xwininfo is not
    installed."""
    if len(sys.argv) < count + 1:
        print(doc)
        return 2, None
    if not shutil.which("xwininfo"):
        print(f"{name}: xwininfo is not installed")
        return 77, None
    return 0, [os.path.abspath(a) for a in sys.argv[1:count + 1]] + sys.argv[count + 1:]


def titles(env):
    """The names of every window on the display."""
    run = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, timeout=30)
    return run.stdout.decode("utf-8", errors="replace")


def waitfortitle(env, text, present=True, limit=30.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if (text in titles(env)) == present:
            return
        time.sleep(0.3)
    fail(f"after {limit:.0f} s a window named with {text!r} is {'missing' if present else 'still there'}:\n"
         + titles(env))


def main():
    status, args = runarguments("slideshow", __doc__, 3)
    if status:
        return status
    program, scene, package = args[:3]
    out = args[3] if len(args) > 3 else None
    env, tmp = userfolders(scene)
    script = os.path.join(tmp, "cwd", "threeslides.vscr")
    shutil.copyfile(package, script)
    screen = Display(env, tmp)
    try:
        keys = screen.keys
        p = start(program, env, tmp, ["--execute_script", script])
        running = "threeslides.vscr in esecuzione"
        waitfortitle(env, running)
        folder = os.path.join(env["XDG_DATA_HOME"], "quilmar", "SCRIPT")
        slides = sorted(f for f in os.listdir(folder) if f.upper().endswith(".SIT"))
        if slides != ["SS000000.SIT", "SS000001.SIT", "SS000002.SIT"]:
            fail(f"the working folder holds {slides}, not the three slide files")
        print("slideshow: --execute_script runs the script; its three slides are in the working folder")

        # Slide 1 pauses a second, slide 2 waits for a key.
        time.sleep(3.0)
        second = settledview(screen.fbdir)
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # the keyboard to the window
        keys.press("space")
        time.sleep(3.0)
        third = settledview(screen.fbdir)
        changed = difference(second[3], third[3])
        if changed < 0.05:
            fail(f"the key at the wait did not bring the third slide ({changed:.1%} of the view changed)")
        if running not in titles(env):
            fail("the script stopped before its end")
        print(f"slideshow: a key goes on from the wait to the last slide ({changed:.0%} of the view changed)")
        if out:
            writepng(out, third[0], third[1], third[2])

        # At its end the script rests; PageDown (play on) finds nothing left and ends it.
        keys.press("Page_Down")
        waitfortitle(env, running, present=False)
        if "threeslides.vscr" not in titles(env):
            fail("the caption no longer names the script")
        print("slideshow: PageDown after the end stops the script; the caption says so")

        # The script handed to the running window runs again there.
        handover = subprocess.run([program, "--execute_script", script], env=env, cwd=os.path.join(tmp, "cwd"),
                                  capture_output=True, timeout=120)
        if handover.returncode != 3:
            fail(f"the hand-over of the script ended with {handover.returncode}, not 3: "
                 + handover.stderr.decode(errors="replace"))
        waitfortitle(env, running)
        print("slideshow: --execute_script hands the script to the running window, which runs it")

        # Presentation mode through a second start: Esc ends the program without a question.
        handover = subprocess.run([program, "--show_script_interface"], env=env, cwd=os.path.join(tmp, "cwd"),
                                  capture_output=True, timeout=120)
        if handover.returncode != 3:  # 3: the running instance took the arguments
            fail(f"the second start ended with {handover.returncode}, not 3 (handed over): "
                 + handover.stderr.decode(errors="replace"))
        waitfortitle(env, "Controllo script")
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # the keyboard back to the main window from the control bar
        haskeys(keys, "Quilmar")
        keys.press("Escape")
        try:
            code = p.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            fail("Esc in presentation mode did not end the program")
        output = p.process.stdout.read().decode(errors="replace")
        if code != 0:
            fail(f"the program ended with {code}: " + output)
        print("slideshow: --show_script_interface shows the control bar; Esc then ends the program")
        warnings = qtwarnings(output)
        if warnings:
            fail("Qt's warnings during the slide show:\n" + "\n".join(warnings[:10]))
        print("slideshow: no warning of Qt's")
    finally:
        screen.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
