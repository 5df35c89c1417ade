#!/usr/bin/env python3
"""End-to-end run of the developer's list of the script actions in the real program on a virtual display.

  scriptactions.py QUILMAR SCENE

Starts the program with debugging on ("StartDebug" among the preferences), makes a one-slide script in the
script editor ("Crea nuovo script", "Fissa nuova diapositiva", Esc), then picks "Mostra lista azioni script" in
the Debug menu: a message with the list of the script's lines opens.
Exit status 0 when every check passes, 77 when a tool the check needs is not installed.
"""
import os
import sys

sys.dont_write_bytecode = True  # no compiled copies of the imported scripts in the source tree
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "..", "shell", "endtoend"))
from endtoend import developerdisplay, fail, openmenu, start, Windows  # noqa: E402
from slideshow import waitfortitle, runarguments  # noqa: E402


def main():
    status, args = runarguments("scriptactions", __doc__, 2)
    if status:
        return status
    program, scene = args[:2]
    env, tmp, screen = developerdisplay(scene)
    try:
        keys = screen.keys
        windows = Windows(keys)
        p = start(program, env, tmp)
        # Each key waits for the state it needs: the window it goes to has the keyboard, the menu is open.
        openmenu(keys, "s")
        keys.press("n")
        waitfortitle(env, "Creazione script")
        if not windows.waitforfocus(lambda name: name.startswith("Creazione script")):
            fail(f"the script editor did not take the keyboard; it is with {windows.focused()!r}")
        keys.press("Alt_L", "d")  # "Fissa nuova diapositiva": the caption names the script in memory
        waitfortitle(env, "Script senza nome")
        keys.press("Escape")
        waitfortitle(env, "Creazione script", present=False)
        print("scriptactions: a one-slide script made in the editor")

        openmenu(keys, "d")  # the Debug menu
        # The menu opens on its first item, "Crea file posizioni pianeti"; then "Controlla integrità heap...",
        # "Visualizza limiti settori...", "Controlla utilizzo memoria...", "Istruzioni MMX", "Usa DirectDraw",
        # "Mostra tempi di esecuzione", "Mostra lista azioni script".
        for _ in range(7):
            keys.press("Down")
        keys.press("Return")
        waitfortitle(env, "Messaggio")
        print("scriptactions: \"Mostra lista azioni script\" shows the list of the script's lines")
        if not windows.waitforfocus("Messaggio"):
            fail(f"the message did not take the keyboard; it is with {windows.focused()!r}")
        keys.press("Escape")
        waitfortitle(env, "Messaggio", present=False)
        # The script made here was never saved: a normal end would stop at the save question.
        p.process.kill()
        p.process.wait()
    finally:
        screen.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
