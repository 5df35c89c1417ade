#!/usr/bin/env python3
"""End-to-end runs of the real program as a user meets it: the command line, quick situations across runs, full
screen from the command line, the save folder of the dialogs, the desktop's file types and the installation.

  everyday.py usage QUILMAR
  everyday.py quicksituations QUILMAR SCENE [OUT.png]
  everyday.py fullscreen QUILMAR SCENE
  everyday.py savefolder QUILMAR SCENE
  everyday.py preview QUILMAR SCENE [OUT.png]
  everyday.py nightvision QUILMAR SCENE
  everyday.py italiandesktop QUILMAR SCENE
  everyday.py sessionend QUILMAR SCENE
  everyday.py filetypes QUILMAR
  everyday.py install BUILDDIR

Each run has its own per-user folders (HOME and the XDG folders) in a fresh temporary folder; the runs with a
window use a virtual X display and press keys through XTest, as endtoend.py and situation.py do, and start in
the night scene that SCENE (the endtoendscene tool) writes as the user's default situation, so that the sky
is dark whatever the computer's clock says. Exit status 0 when every check passes, 77 when a tool the check
needs is not installed.
"""
import os
import shlex
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no compiled copies of the imported scripts in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from endtoend import (SCREEN, fail, readxwd, writepng, skyviewrows, waitforchart, userfolders, settledview,
                      changedview, difference, Program, Display, Windows, start)  # noqa: E402

SITUATION_MIME = "application/x-quilmar-situation"


def offcentre(keys):
    """A click on empty sky (no zoom rectangle from a click), then a right click that centres the view off the
    meridian (see situation.py)."""
    keys.click(SCREEN[0] // 5, SCREEN[1] // 2)
    time.sleep(1.0)
    keys.click(SCREEN[0] // 5, SCREEN[1] // 2, button=3)
    time.sleep(1.5)


# ---- The command line ------------------------------------------------------------------------------------------

def usage(program):
    """--help, an unknown option and a file option without its file end with exit code 4 and the usage on stderr."""
    env, tmp = userfolders()
    cases = [(["--help"], None), (["--activate", "--plein_ecran"], "opzione sconosciuta: --plein_ecran"),
             (["--load_situation"], "manca il nome del file dopo --load_situation")]
    for args, first in cases:
        run = subprocess.run([program, *args], env=env, cwd=os.path.join(tmp, "cwd"), capture_output=True,
                             timeout=120)
        err = run.stderr.decode("utf-8", errors="replace")
        if run.returncode != 4:
            fail(f"{args}: exit code {run.returncode}, not 4")
        if "Uso: quilmar" not in err or "--load_situation FILE" not in err or "--associate_files" not in err:
            fail(f"{args}: no usage on stderr:\n{err}")
        if first and not err.startswith("quilmar: " + first + "\n"):
            fail(f"{args}: the first line does not say what is wrong:\n{err}")
        if run.stdout:
            fail(f"{args}: something on stdout: {run.stdout!r}")
        print(f"everyday: {' '.join(args)}: exit code 4 and the usage")


# ---- Quick situations across runs -----------------------------------------------------------------------------

def quicksituations(program, scene, out=None):
    """Ctrl+3 saves quick situation 3; the program ends and starts again; 3 brings the saved view back."""
    env, tmp = userfolders(scene)
    screen = Display(env, tmp)
    slot = os.path.join(env["XDG_DATA_HOME"], "quilmar", "qsit03.sit")
    try:
        keys = screen.keys
        first = start(program, env, tmp)
        waitforchart(screen.fbdir)
        offcentre(keys)
        keys.press("z")
        keys.press("z")
        time.sleep(1.5)
        _, _, _, saved = settledview(screen.fbdir)
        keys.press("Control_L", "3")
        time.sleep(1.5)
        if not os.path.exists(slot):
            fail("Ctrl+3 wrote no quick situation at " + slot)
        first.end()
        if not os.path.exists(slot):
            fail("the quick situation went with the program's end")
        print("everyday: quick situation 3 saved and kept after the end")

        second = start(program, env, tmp)
        waitforchart(screen.fbdir)
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # the pointer where it was for the saved view
        time.sleep(1.0)
        _, _, _, fresh = settledview(screen.fbdir)
        if difference(fresh, saved) == 0:
            fail("the new run starts in the saved view already: the check would prove nothing")
        keys.press("3")
        time.sleep(1.5)
        width, height, rows, loaded = settledview(screen.fbdir)
        if out:
            writepng(out, width, height, rows)
        share = difference(saved, loaded)
        if share != 0:
            fail(f"3 did not bring the saved view back in the next run ({share:.4f} of the pixels differ)")
        second.end()
        print("everyday: 3 in the next run shows the saved view")
    finally:
        screen.close()


# ---- Full screen from the command line -------------------------------------------------------------------------

def coversscreen(fbdir):
    width, height, rows = readxwd(os.path.join(fbdir, "Xvfb_screen0"))
    view = skyviewrows(width, height, rows)
    return view is not None and view[0] == 0 and view[1] == height - 1


def fullscreen(program, scene):
    """--full_screen=yes opens the chart over the whole screen in mode 2: F11 goes to mode 1 (still the whole
    screen), a second F11 back to the window with its menu and bars."""
    env, tmp = userfolders(scene)
    screen = Display(env, tmp)
    try:
        keys = screen.keys
        p = start(program, env, tmp, ["--full_screen=yes"])
        time.sleep(3.0)
        if not coversscreen(screen.fbdir):
            fail("--full_screen=yes: the chart does not cover the screen")
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # empty sky: the keyboard to the window
        keys.press("F11")
        time.sleep(2.0)
        if not coversscreen(screen.fbdir):
            fail("F11 after --full_screen=yes left full screen: the start was in mode 1, not 2")
        keys.press("F11")
        time.sleep(2.0)
        width, height, rows = readxwd(os.path.join(screen.fbdir, "Xvfb_screen0"))
        view = skyviewrows(width, height, rows)
        if view is None or view[0] == 0 or view[1] >= height - 1:
            fail(f"the second F11 did not bring the menu and the bars back (rows of the view {view})")
        p.end()
        print("everyday: --full_screen=yes is mode 2; F11 twice comes back to the window")
    finally:
        screen.close()


# ---- Night vision ----------------------------------------------------------------------------------------------

def nightvision(program, scene):
    """V shows the chart in red alone (no green or blue in the sky view, the stars and lines still there); a second
    V brings the same colours back."""
    env, tmp = userfolders(scene)
    screen = Display(env, tmp)
    try:
        keys = screen.keys
        p = start(program, env, tmp, [])
        waitforchart(screen.fbdir)
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # empty sky: the keyboard to the window
        _, _, _, day = settledview(screen.fbdir)
        keys.press("v")
        _, _, _, night = changedview(screen.fbdir, day)
        view = [px for row in night for px in row]
        coloured = sum(1 for r, g, b in view if g > r // 4 or b > r // 4)
        lit = sum(1 for r, g, b in view if r >= 96)
        if coloured:
            fail(f"night vision: {coloured} pixels of the view hold green or blue")
        if lit < 50:
            fail(f"night vision: only {lit} pixels of the view are lit (the chart is gone)")
        keys.press("v")
        _, _, _, back = changedview(screen.fbdir, night)
        if back != day:
            fail("the second V did not bring the chart's colours back")
        p.end()
        print(f"everyday: night vision shows the chart in red ({lit} lit pixels) and V again brings it back")
    finally:
        screen.close()


# ---- A desktop set to Italian --------------------------------------------------------------------------------

def italianlocale(tmp):
    """The Italian locale (decimal comma) made with localedef into a folder of the run: (LOCPATH, name), or None
    when localedef or the locale's source (Debian: locales) is not installed."""
    localedef = shutil.which("localedef")
    if not localedef or not os.path.exists("/usr/share/i18n/locales/it_IT"):
        return None
    folder = os.path.join(tmp, "locales")
    os.makedirs(folder)
    made = subprocess.run([localedef, "-i", "it_IT", "-f", "UTF-8", os.path.join(folder, "it_IT.UTF-8")],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    return (folder, "it_IT.UTF-8") if made.returncode in (0, 1) and os.path.isdir(os.path.join(folder, "it_IT.UTF-8")) else None


def startsteps(env):
    """The start-up log's steps and notes without their times."""
    log = os.path.join(env["XDG_DATA_HOME"], "quilmar", "start.log")
    lines = open(log, encoding="utf-8", errors="replace").read().splitlines()
    return [line for line in lines if not (len(line) == 12 and line[2] == ":" and line[5] == ":" and line[8] == ".")]


def italiandesktop(program, scene):
    """On a desktop set to Italian, whose numbers have a decimal comma, the program starts as on one in the C
    locale: the same steps and notes in the start-up log (no data file turned away) and the same chart; and so
    does a start from a desktop's menu with a start-up notification id (Qt takes it out of the environment while
    the chart's data load)."""
    env, tmp = userfolders(scene)
    locale = italianlocale(tmp)
    if locale is None:
        print("everyday: localedef or the Italian locale's source (Debian: locales) is not installed")
        sys.exit(77)
    runs = []
    for lang, startupid in (("C.UTF-8", None), (locale[1], None), (locale[1], "quilmar-e2e_TIME0")):
        runenv = dict(env, LANG=lang, LOCPATH=locale[0])
        for name in ("LC_ALL", "LC_NUMERIC", "LANGUAGE", "DESKTOP_STARTUP_ID"):
            runenv.pop(name, None)
        if startupid:
            runenv["DESKTOP_STARTUP_ID"] = startupid
        screen = Display(runenv, tmp)
        try:
            p = start(program, runenv, tmp, [])
            waitforchart(screen.fbdir)
            _, _, _, view = settledview(screen.fbdir)
            p.end()
            runs.append((startsteps(runenv), view))
        finally:
            screen.close()
    (csteps, cview) = runs[0]
    for (steps, view), what in zip(runs[1:], ("the Italian locale", "a start-up notification id")):
        if steps != csteps:
            extra = [line for line in steps if line not in csteps] + [line for line in csteps if line not in steps]
            fail(f"the start-up under {what} differs from the C locale's: " + "; ".join(extra[:6]))
        if difference(cview, view) > 0.01:
            fail(f"the chart under {what} differs from the C locale's ({difference(cview, view):.1%} of the view)")
    print(f"everyday: the Italian desktop starts as the C locale's ({len(csteps)} log lines), with a start-up "
          "notification id too, and shows the same chart")


# ---- The dialogs' folder -------------------------------------------------------------------------------------

def savefolder(program, scene):
    """With the preference DefaultSaveDir set, Shift+F9 saves a typed name into that folder and F9 opens it from
    there: the view saved comes back."""
    env, tmp = userfolders(scene)
    folder = os.path.join(tmp, "mappe salvate")
    os.makedirs(folder)
    config = os.path.join(env["XDG_CONFIG_HOME"], "quilmar")
    os.makedirs(config)
    with open(os.path.join(config, "quilmar.conf"), "w", encoding="utf-8") as f:
        f.write(f"[AppData]\nDefaultSaveDir={folder}\n")
    screen = Display(env, tmp)
    try:
        keys = screen.keys
        p = start(program, env, tmp)
        waitforchart(screen.fbdir)
        offcentre(keys)
        keys.press("z")
        time.sleep(1.5)
        _, _, _, saved = settledview(screen.fbdir)
        keys.press("Shift_L", "F9")
        time.sleep(2.0)
        keys.type("qui")
        keys.press("Return")
        time.sleep(2.0)
        target = os.path.join(folder, "qui.sit")
        if not os.path.exists(target):
            others = [os.path.join(r, n) for r, _, ns in os.walk(tmp) for n in ns if n.startswith("qui")]
            fail(f"Shift+F9 did not save into the DefaultSaveDir folder ({others})")
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # the keyboard back to the window (there is no window manager)
        keys.press("z")
        keys.press("z")
        time.sleep(1.5)
        _, _, _, moved = settledview(screen.fbdir)
        if difference(moved, saved) == 0:
            fail("Z did not change the chart")
        keys.press("F9")
        time.sleep(2.0)
        keys.type("qui.sit")
        keys.press("Return")
        time.sleep(2.0)
        _, _, _, loaded = settledview(screen.fbdir)
        share = difference(saved, loaded)
        if share != 0:
            fail(f"F9 did not open the file from the DefaultSaveDir folder ({share:.4f} of the pixels differ)")
        p.end()
        print("everyday: Shift+F9 and F9 work in the DefaultSaveDir folder")
    finally:
        screen.close()


def sessionend(program, scene):
    """A script made in the window and not saved, then the end of the desktop session (SIGTERM): the program ends
    at once with exit code 0, asking nothing (a question would keep the session waiting)."""
    env, tmp = userfolders(scene)
    screen = Display(env, tmp)
    try:
        keys = screen.keys
        windows = Windows(keys)
        p = start(program, env, tmp)
        waitforchart(screen.fbdir)
        keys.click(396, 8)  # the "Script" menu
        keys.click(461, 29)  # "Crea nuovo script..."
        if not windows.waitfor(lambda name: name.startswith("Creazione script"), 30):
            fail(f"no script editor; windows: {windows.shown()}")
        keys.click(341, 109)  # "Fissa nuova diapositiva": the caption names the script in memory
        if not windows.waitfor(lambda name: name.startswith("Quilmar - Script senza nome"), 30):
            fail(f"no slide made; windows: {windows.shown()}")
        keys.click(610, 578)  # the editor's "OK": the script has a slide and is not saved
        if not windows.waitforgone("Creazione script", 30):
            fail(f"the script editor did not close; windows: {windows.shown()}")
        p.process.send_signal(signal.SIGTERM)
        try:
            code = p.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            shown = windows.shown()
            p.process.kill()
            fail(f"the program did not end within 20 s of SIGTERM; windows: {shown}")
        if code != 0:
            fail(f"exit code {code} at the end of the session")
        print("everyday: the end of the session closes the program with an unsaved script, asking nothing")
    finally:
        screen.close()


# ---- Print preview -------------------------------------------------------------------------------------------

def preview(program, scene, out=None):
    """"Anteprima di stampa..." from the File menu (Alt+F, A) shows the printed page: white paper with the chart's
    marks in the middle of the screen, no grey chart background."""
    env, tmp = userfolders(scene)
    screen = Display(env, tmp)
    try:
        keys = screen.keys
        p = start(program, env, tmp)
        waitforchart(screen.fbdir)
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # the keyboard to the window
        keys.press("Alt_L", "f")
        time.sleep(1.0)
        keys.press("a")
        time.sleep(8.0)
        width, height, rows = readxwd(os.path.join(screen.fbdir, "Xvfb_screen0"))
        if out:
            writepng(out, width, height, rows)
        # The middle of the screen: the upper part of the page, the chart on paper.
        box = [px for row in rows[height // 4:height // 2] for px in row[width // 2 - 80:width // 2 + 80]]
        white = sum(1 for px in box if min(px) >= 235) / len(box)
        grey = sum(1 for px in box if 100 <= min(px) and max(px) <= 200 and max(px) - min(px) < 16) / len(box)
        if white < 0.75 or grey > 0.05:
            fail(f"the preview does not show the paper: {white:.2f} of the middle white, {grey:.2f} grey")
        keys.press("Escape")
        time.sleep(1.0)
        p.end()
        print(f"everyday: the preview shows the printed page ({white:.2f} of the middle is paper)")
    finally:
        screen.close()


# ---- The desktop's file types --------------------------------------------------------------------------------

def tool(name):
    path = shutil.which(name)
    if not path:
        print(f"everyday: SKIP: {name} is not installed")
        sys.exit(77)
    return path


def contenttype(gio, env, path):
    run = subprocess.run([gio, "info", "-a", "standard::content-type", path], env=env, capture_output=True,
                         timeout=60)
    for line in run.stdout.decode(errors="replace").splitlines():
        if "standard::content-type:" in line:
            return line.split(":", 3)[-1].strip()
    return ""


def validate(validator, files):
    for f in files:
        run = subprocess.run([validator, f], capture_output=True, timeout=60)
        if run.returncode != 0 or b"error:" in run.stdout + run.stderr:
            fail(f"desktop-file-validate {f}:\n" + (run.stdout + run.stderr).decode(errors="replace"))


def filetypes(program):
    """--associate_files: exit code 5, a visible application entry and two handlers that validate, and the
    desktop takes a situation for a situation under either name, ".sit" or ".vsit" (by the tag at the start of
    the file), while another program's ".sit" archive stays that program's."""
    gio, validator = tool("gio"), tool("desktop-file-validate")
    tool("update-mime-database")
    env, tmp = userfolders()
    run = subprocess.run([program, "--associate_files"], env=env, cwd=os.path.join(tmp, "cwd"), capture_output=True,
                         timeout=120)
    if run.returncode != 5:
        fail(f"--associate_files: exit code {run.returncode}, not 5")
    apps = os.path.join(env["XDG_DATA_HOME"], "applications")
    entries = [os.path.join(apps, n) for n in ("quilmar.desktop", "quilmar-situation.desktop",
                                               "quilmar-script.desktop")]
    for e in entries:
        if not os.path.exists(e):
            fail("missing " + e)
    validate(validator, entries)
    launcher = open(entries[0], encoding="utf-8").read()
    if "NoDisplay" in launcher or "Icon=quilmar" not in launcher:
        fail("the application entry is hidden or has no icon:\n" + launcher)
    if not os.path.exists(os.path.join(env["XDG_DATA_HOME"], "icons", "hicolor", "64x64", "apps", "quilmar.png")):
        fail("no icon")
    files = os.path.join(tmp, "files")
    os.makedirs(files)
    samples = {"cielo.sit": b"SITUFILE10" + bytes(64), "cielo.vsit": b"SITUFILE13" + bytes(64),
               "vecchia.sit": b"SITUAZIONE" + bytes(64),
               "archivio.sit": b"StuffIt (c)1997-2001 Aladdin Systems, Inc., http://www.aladdinsys.com/StuffIt/\r\n"}
    want = {"cielo.sit": SITUATION_MIME, "cielo.vsit": SITUATION_MIME, "vecchia.sit": SITUATION_MIME,
            "archivio.sit": "application/x-stuffit"}
    for name, data in samples.items():
        with open(os.path.join(files, name), "wb") as f:
            f.write(data)
        got = contenttype(gio, env, os.path.join(files, name))
        if got != want[name]:
            fail(f"{name} is taken for {got!r}, not {want[name]}")
    handlers = subprocess.run([gio, "mime", SITUATION_MIME], env=env, capture_output=True, timeout=60)
    if b"quilmar-situation.desktop" not in handlers.stdout:
        fail("no handler for the situations:\n" + handlers.stdout.decode(errors="replace"))
    print("everyday: file types registered; .sit and .vsit situations open with Quilmar")


# ---- The installation ----------------------------------------------------------------------------------------

def desktopexec(entry):
    """The command line of a desktop entry's Exec key, its field codes left out (the desktop-entry format's string
    escapes, then its quoting rules, which shlex follows for double quotes)."""
    with open(entry, encoding="utf-8") as f:
        for line in f:
            if line.startswith("Exec="):
                value = line[len("Exec="):].rstrip("\n").replace("\\\\", "\\")
                return [w for w in shlex.split(value) if not (len(w) == 2 and w[0] == "%")]
    fail(f"{entry} has no Exec line")
    return []


def quilmarleftovers(folders):
    """The files and links under the folders that are Quilmar's: named after it or naming it inside."""
    found = []
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            for name in dirs + files:
                path = os.path.join(root, name)
                if "quilmar" in name.lower():
                    found.append(path)
                elif name in files and os.path.isfile(path) and not os.path.islink(path):
                    with open(path, "rb") as f:
                        if b"quilmar" in f.read().lower():
                            found.append(path)
    return found


def install(build):
    """cmake --install into a temporary prefix: the program, its data and help folders, the desktop files (which
    validate); the menu entry starts the installed program by its whole path, with the prefix's bin not on the
    PATH, and it draws its first frame; "--associate_files" writes the same entries into the user's folder; then
    scripts/uninstall.sh leaves nothing of Quilmar in the prefix or in the user's desktop files."""
    validator = tool("desktop-file-validate")
    env, tmp = userfolders()
    prefix = os.path.join(tmp, "prefix with blanks")
    run = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True, timeout=600)
    if run.returncode != 0:
        fail("cmake --install failed:\n" + (run.stdout + run.stderr).decode(errors="replace"))
    for path in ("bin/quilmar", "lib/quilmar/quilmar", "lib/quilmar/dati", "lib/quilmar/help",
                 "share/applications/quilmar.desktop", "share/applications/quilmar-situation.desktop",
                 "share/applications/quilmar-script.desktop", "share/mime/packages/quilmar.xml",
                 "share/icons/hicolor/64x64/apps/quilmar.png"):
        if not os.path.exists(os.path.join(prefix, path)):
            fail(f"the installation has no {path}")
    # The media module beside the installed program, as beside the built one.
    if os.path.exists(os.path.join(build, "bin", "quilmarmedia.so")) and \
            not os.path.exists(os.path.join(prefix, "lib/quilmar/quilmarmedia.so")):
        fail("the installation has no lib/quilmar/quilmarmedia.so")
    if not os.listdir(os.path.join(prefix, "lib/quilmar/dati")):
        fail("the installed data folder is empty")
    applications = os.path.join(prefix, "share", "applications")
    validate(validator, [os.path.join(applications, n) for n in sorted(os.listdir(applications))
                         if n.endswith(".desktop")])
    print("everyday: installed; the desktop entries validate")
    installed = os.path.join(prefix, "lib", "quilmar", "quilmar")
    for name in ("quilmar.desktop", "quilmar-situation.desktop", "quilmar-script.desktop"):
        command = desktopexec(os.path.join(applications, name))
        if not command or command[0] != installed:
            fail(f"{name} starts {command[:1]}, not the installed program {installed}")
    env["QT_QPA_PLATFORM"] = "offscreen"
    env["ASAN_OPTIONS"] = "detect_leaks=0"
    env["PATH"] = "/usr/bin:/bin"
    p = Program(desktopexec(os.path.join(applications, "quilmar.desktop"))[0], env, os.path.join(tmp, "cwd"))
    p.waitforframe()
    p.end()
    print("everyday: the menu entry starts the installed program without the PATH and it draws its first frame")

    run = subprocess.run([os.path.join(prefix, "bin", "quilmar"), "--associate_files"], env=env,
                         cwd=os.path.join(tmp, "cwd"), capture_output=True, timeout=120)
    if run.returncode != 5:
        fail(f"--associate_files ended with {run.returncode}, not 5")
    userapps = os.path.join(env["XDG_DATA_HOME"], "applications")
    for name in ("quilmar.desktop", "quilmar-situation.desktop", "quilmar-script.desktop"):
        with open(os.path.join(userapps, name), "rb") as mine, open(os.path.join(applications, name), "rb") as theirs:
            if mine.read() != theirs.read():
                fail(f"--associate_files wrote another {name} than the installation's")
    print("everyday: --associate_files writes the installation's own entries")

    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "uninstall.sh")
    run = subprocess.run(["bash", script, build], env=env, capture_output=True, timeout=300)
    if run.returncode != 0:
        fail("uninstall.sh failed:\n" + (run.stdout + run.stderr).decode(errors="replace"))
    left = quilmarleftovers([prefix, env["XDG_DATA_HOME"], env["XDG_CACHE_HOME"]])
    left = [f for f in left if not f.startswith(os.path.join(env["XDG_DATA_HOME"], "quilmar"))]
    if left:
        fail("after uninstall.sh these are left:\n" + "\n".join(left))
    if not os.path.isdir(os.path.join(env["XDG_DATA_HOME"], "quilmar")):
        fail("uninstall.sh removed the user's own folder without --purge")
    print("everyday: uninstall.sh leaves nothing of Quilmar in the prefix or the desktop's files; the user's folder stays")


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    what, target = sys.argv[1], os.path.abspath(sys.argv[2])
    scene = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    if what in ("quicksituations", "fullscreen", "savefolder", "preview", "nightvision", "italiandesktop",
                "sessionend") and not scene:
        print(__doc__)
        return 2
    if what == "usage":
        usage(target)
    elif what == "quicksituations":
        quicksituations(target, scene, sys.argv[4] if len(sys.argv) > 4 else None)
    elif what == "fullscreen":
        fullscreen(target, scene)
    elif what == "savefolder":
        savefolder(target, scene)
    elif what == "preview":
        preview(target, scene, sys.argv[4] if len(sys.argv) > 4 else None)
    elif what == "nightvision":
        nightvision(target, scene)
    elif what == "italiandesktop":
        italiandesktop(target, scene)
    elif what == "sessionend":
        sessionend(target, scene)
    elif what == "filetypes":
        filetypes(target)
    elif what == "install":
        install(target)
    else:
        print(__doc__)
        return 2
    print("everyday: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
