#!/usr/bin/env python3
"""End-to-end run of the keypad's keys on a virtual X display.

  keypad.py QUILMAR SCENE

Starts the program in the night scene that SCENE (tests/shell/endtoend/scene.cpp) writes as the user's default
situation and presses, through XTest, the keypad's keys as a keyboard sends them (the keypad's own key codes):
+ and - move the clock an hour forward and back, * and / a day; Ctrl with + and - make the animation step larger
and smaller (1 s, 1.5 s, then 1 s again), and T then moves the clock by the step. After each key Ctrl and a digit
save a quick situation, whose clock SCENE reads back. With NumLock off (as the display starts) the keypad's arrows
(KP_Up, KP_Left: the keysyms X gives those keys then) turn the view as the arrows do: the view changes, and the
main keyboard's opposite arrow turns it back to where it was. The keypad's Enter opens quick pointing as Return
does. Exit status 0 when every check passes.
"""
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no compiled copies of the imported scripts in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from endtoend import (SCREEN, Display, Windows, changedview, difference, fail, settledview, start,  # noqa: E402
                      userfolders, viewuntil, waitforchart)

DAY = 86400.0


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    program, scene = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    env, tmp = userfolders(scene, prefix="quilmar-keypad-")
    screen = Display(env, tmp)
    folder = os.path.join(env["XDG_DATA_HOME"], "quilmar")
    try:
        keys = screen.keys
        run = start(program, env, tmp)
        waitforchart(screen.fbdir)
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # empty sky: the main window takes the keyboard
        time.sleep(1.0)
        slot = [0]

        def clock():
            """The clock and the step as a quick situation saved now keeps them: (Julian date, seconds, text)."""
            slot[0] = slot[0] % 9 + 1
            path = os.path.join(folder, f"qsit{slot[0]:02d}.sit")
            if os.path.exists(path):
                os.remove(path)
            keys.press("Control_L", str(slot[0]))
            end = time.monotonic() + 60
            while not os.path.exists(path) and time.monotonic() < end:
                time.sleep(0.25)
            if not os.path.exists(path):
                fail(f"Ctrl+{slot[0]} saved no quick situation")
            time.sleep(0.5)  # written whole
            line = subprocess.run([scene, "clock", path], check=True, timeout=300, capture_output=True,
                                  text=True).stdout.split(maxsplit=3)
            return float(line[1]), float(line[2]), line[3].strip()

        jd, step, text = clock()
        print(f"keypad: the clock starts at JD {jd:.6f} with a step of {text!r}")
        for names, seconds, what in ((("KP_Add",), 3600.0, "keypad + moves the clock an hour forward"),
                                     (("KP_Subtract",), -3600.0, "keypad - moves it an hour back"),
                                     (("KP_Multiply",), DAY, "keypad * moves it a day forward"),
                                     (("KP_Divide",), -DAY, "keypad / moves it a day back")):
            keys.press(*names)
            now, _, _ = clock()
            moved = (now - jd) * DAY
            if abs(moved - seconds) > 0.5:
                fail(f"{'+'.join(names)}: the clock moved by {moved:.3f} s, not {seconds:.0f} s")
            print(f"keypad: {what} ({moved:.3f} s)")
            jd = now

        if text != "1 s":
            fail(f"the scene's animation step is {text!r}, not \"1 s\"")
        keys.press("Control_L", "KP_Add")
        _, step, text = clock()
        if text != "1.5 s" or abs(step - 1.5) > 1e-9:
            fail(f"Ctrl+keypad + made the step {text!r} ({step} s), not \"1.5 s\"")
        keys.press("t")
        now, _, _ = clock()
        if abs((now - jd) * DAY - 1.5) > 0.05:
            fail(f"T then moved the clock by {(now - jd) * DAY:.3f} s, not the step of 1.5 s")
        print("keypad: Ctrl+keypad + makes the step 1.5 s, and T moves the clock by it")
        jd = now
        keys.press("Control_L", "KP_Subtract")
        _, step, text = clock()
        if text != "1 s" or abs(step - 1.0) > 1e-9:
            fail(f"Ctrl+keypad - made the step {text!r} ({step} s), not \"1 s\"")
        print("keypad: Ctrl+keypad - makes it 1 s again")

        # The keypad's arrows with NumLock off, as X delivers them.
        for keypad, back in (("KP_Up", "Down"), ("KP_Left", "Right"), ("KP_Down", "Up"), ("KP_Right", "Left")):
            before = settledview(screen.fbdir)[3]
            keys.press(keypad)
            changedview(screen.fbdir, before)
            keys.press(back)
            after = viewuntil(screen.fbdir, before)[3]
            if difference(before, after) > 0.001:
                fail(f"{keypad} then {back} did not bring the view back ({difference(before, after):.4f} differs)")
            print(f"keypad: {keypad} turns the view, and {back} turns it back")

        # The keypad's Enter: quick pointing, as Return.
        windows = Windows(keys)
        keys.press("KP_Enter")
        if windows.waitfor(lambda name: name == "Puntamento rapido", 60) is None:
            fail("the keypad's Enter did not open \"Puntamento rapido\"; windows: " + repr(windows.shown()))
        if not windows.waitforfocus("Puntamento rapido"):
            fail(f"the quick pointing did not take the keyboard; it is with {windows.focused()!r}")
        keys.press("Escape")
        if not windows.waitforgone("Puntamento rapido"):
            fail("Esc did not close \"Puntamento rapido\"")
        print("keypad: the keypad's Enter opens \"Puntamento rapido\"")
        run.end()
    finally:
        screen.close()
    print("keypad: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
