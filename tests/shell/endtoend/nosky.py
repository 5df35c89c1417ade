#!/usr/bin/env python3
"""End-to-end runs of a start without the sky data, as a build without network access leaves it.

  nosky.py unbuilt QUILMAR
  nosky.py discabove QUILMAR

Each run starts a copy of the program in a folder of its own whose data folder holds every file of the build's
but the sky's headers (dati/sectors.hdr), with every per-user folder in a fresh temporary folder.

unbuilt: the data folder also holds the reason the build left when it could not download the catalogues
(skydata-unavailable.txt). On the offscreen platform, with the notices kept in a file (QUILMAR_NOTICE_LOG), the
program ends by itself with exit code 4 after one notice that says that the sky data were not built and that
./scripts/run.sh builds them; no data disc is asked for.

discabove: no reason in the data folder (the sky data may be on a disc). On a virtual X display with the openbox
window manager, as a desktop has one, the program asks for the disc ("CD richiesto") while its splash window,
which stays above every window, is up: the question's window must be above the splash window in the window
manager's stacking order, not hidden under it.

Exit status 0 when every check passes, 77 when a tool the run needs (xprop, openbox) is not installed or the
build's data folder has no sky.
"""
import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no compiled copies of the imported scripts in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from endtoend import fail, userfolders, startxvfb  # noqa: E402

REASON = "apt-get download stellarium-data: no network"


def programcopy(program, tmp, reason):
    """A copy of the program beside a data folder of links to the build's files, without the sky's headers (and
    with the build's reason when given); the copy's path."""
    folder = os.path.join(tmp, "program")
    dati = os.path.join(folder, "dati")
    os.makedirs(dati)
    built = os.path.join(os.path.dirname(program), "dati")
    for name in os.listdir(built):
        if name not in ("sectors.hdr", "skydata-unavailable.txt"):
            os.symlink(os.path.join(built, name), os.path.join(dati, name))
    if reason:
        with open(os.path.join(dati, "skydata-unavailable.txt"), "w") as f:
            f.write(reason + "\n")
    copy = os.path.join(folder, "quilmar")
    shutil.copy2(program, copy)
    return copy


def unbuilt(program):
    env, tmp = userfolders()
    env["QT_QPA_PLATFORM"] = "offscreen"
    log = os.path.join(tmp, "notices.log")
    env["QUILMAR_NOTICE_LOG"] = log
    copy = programcopy(program, tmp, REASON)
    run = subprocess.run([copy], env=env, cwd=os.path.join(tmp, "cwd"), capture_output=True, timeout=300)
    lines = open(log, encoding="utf-8").read().splitlines() if os.path.exists(log) else []
    if run.returncode != 4:
        fail(f"the program ended with {run.returncode}, not 4; notices {lines}:\n"
             + run.stdout.decode(errors="replace") + run.stderr.decode(errors="replace"))
    if any("CD richiesto" in line for line in lines):
        fail(f"a disc was asked for sky data the build never made: {lines}")
    if len(lines) != 1 or "non sono stati costruiti" not in lines[0] or "./scripts/run.sh" not in lines[0] \
            or REASON not in lines[0]:
        fail(f"not one notice saying that the sky data were not built, why, and how to build them: {lines}")
    print(f"nosky: unbuilt: exit 4 after the notice: {lines[0]}")


def stacking(env):
    """The names of the managed windows, bottom to top, as the window manager stacks them."""
    run = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], env=env, capture_output=True, text=True,
                         timeout=30)
    if "#" not in run.stdout:
        return []
    names = []
    for window in run.stdout.split("#", 1)[1].replace(",", " ").split():
        name = subprocess.run(["xprop", "-id", window, "_NET_WM_NAME"], env=env, capture_output=True, text=True,
                              timeout=30).stdout
        names.append(name.split("=", 1)[1].strip().strip('"') if "=" in name else "")
    return names


def discabove(program):
    for tool in ("xprop", "openbox"):
        if not shutil.which(tool):
            print(f"nosky: {tool} is not installed")
            return 77
    env, tmp = userfolders()
    copy = programcopy(program, tmp, None)
    xvfb, display = startxvfb(os.path.join(tmp, "fb"))
    env["DISPLAY"] = display
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    p = None
    try:
        # The window manager is up once it says so on the root window.
        for _ in range(100):
            check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                                   text=True, timeout=30).stdout
            if "window id" in check:
                break
            time.sleep(0.1)
        else:
            fail("openbox did not start")
        p = subprocess.Popen([copy], env=env, cwd=os.path.join(tmp, "cwd"), stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
        end = time.monotonic() + 240
        names = []
        while time.monotonic() < end:
            if p.poll() is not None:
                fail(f"the program ended with {p.returncode} before asking for the disc:\n"
                     + p.stdout.read().decode(errors="replace"))
            names = stacking(env)
            if "CD richiesto" in names and "Avvio di Quilmar" in names:
                break
            time.sleep(0.5)
        else:
            fail(f"no question for the disc over the splash window within 240 s: {names}")
        time.sleep(2.0)  # what the window manager does once both are mapped
        names = stacking(env)
        if names.index("CD richiesto") < names.index("Avvio di Quilmar"):
            fail(f"the question for the disc is under the splash window: {names} (bottom to top)")
        print(f"nosky: discabove: the question is above the splash window: {names} (bottom to top)")
    finally:
        if p and p.poll() is None:
            p.kill()
            p.wait(timeout=60)
        wm.terminate()
        wm.wait(timeout=30)
        xvfb.terminate()
        xvfb.wait(timeout=30)
    return 0


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("unbuilt", "discabove"):
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[2])
    if not os.path.exists(os.path.join(os.path.dirname(program), "dati", "sectors.hdr")):
        print("nosky: the build's data folder has no sky; skipped")
        return 77
    if sys.argv[1] == "unbuilt":
        unbuilt(program)
        return 0
    return discabove(program)


if __name__ == "__main__":
    sys.exit(main())
