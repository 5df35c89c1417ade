#!/usr/bin/env python3
"""End-to-end runs of what a new user meets in the first hour on the chart, through the real start-up.

  newuser.py pointing QUILMAR SCENE
  newuser.py oldelements QUILMAR SCENE
  newuser.py doubleclick QUILMAR SCENE
  newuser.py projection QUILMAR SCENE

pointing: the user's element file holds three satellites (elements of 2018 January 20-21) and the chart is the night
scene of 2018 January 21, 21:00 UTC at Milan (written by SCENE, the endtoendscene tool), with the satellites not
shown. Quick pointing (Enter) at each by name or international designator ("iss", "himawari-8", "2015-049g")
centres the chart on it: the quick situation saved afterwards (Ctrl+3) looks, as SCENE reads it, within 0.01
degrees of the satellite's topocentric place computed by PyEphem from the same elements (SGP4, where the program
propagates with SGP8; 0.002 degrees apart). The Sun's place (where a satellite not yet computed lay) is 45 to 86
degrees away, and the low satellites move 0.03 to 0.04 degrees a second across this sky: a place of another instant,
even half a second away, fails too. All three are below Milan's horizon then; HIMAWARI-8, over 140.7 E, is in the
north-east, not in the south.

oldelements: the user's element file holds three satellites (elements of 2018 January), shown in the night scene
of 2025 January 15: the elements are seven years old, and the user is told so once (the notice log of the run
holds one notice that says how to load current ones), however many frames follow; on 2018 January 21 nothing is
said.

doubleclick: in the night scene that SCENE writes, quick pointing at Barnard's Loop ("sh 2-276") centres its large
box; a double click inside the box opens one information window on it, not two; a click on the empty sky far
from the box (a zoom rectangle begins and ends there) opens none. Skipped (exit status 77) on a sky without
Barnard's Loop (the reduced one).

projection: in the night scene that SCENE writes, "Vista" > "Proiezione..." chooses the stereographic projection
(the chart changes); the user ends the program answering "Sì" to the question of the next start and starts it
again: the chart comes back as it was left, in the projection chosen, not in the automatic one's wider view.

Each run has its own per-user folders in a fresh temporary folder and a virtual X display (see endtoend.py).
Exit status 0 when every check passes.
"""
import math
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no compiled copies of the imported scripts in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from endtoend import (SCREEN, fail, waitforchart, skyviewrows, userfolders, defaultsituation, Display,  # noqa: E402
                      Windows, start, openmenu, settledview)

# Three element sets of 2018 January 20-21 (NORAD two-line elements): a low orbit, a geostationary one and a
# satellite known by its international designator.
ELEMENTS = """ISS (ZARYA)
1 25544U 98067A   18020.89808844  .00002078  00000-0  38550-4 0  9992
2 25544  51.6424  32.9776 0003646  28.7227  39.5332 15.54190080 95614
HIMAWARI-8
1 40267U 14060A   18020.27705277 -.00000273  00000-0  00000+0 0  9990
2 40267   0.0073 350.1400 0001025 300.4867  69.3623  1.00271574 12087
2015-049G
1 40905U 15049G   18021.08529185  .00000419  00000-0  26707-4 0  9997
2 40905  97.4556  25.7773 0015967 173.9672 186.1755 15.13835146129169
"""


# Topocentric places at 2018-01-21 21:00:00 UTC from Milan (45.4697 N, 9.1997 E, 128 m), geometric (no refraction):
# azimuth from north through east and altitude, degrees. PyEphem 4.1.4 (SGP4/SDP4):
#   /usr/bin/python3 -c "import ephem,math,sys; l=open(sys.argv[1]).read().splitlines(); o=ephem.Observer();
#     o.lat,o.lon,o.elevation,o.pressure,o.date='45.4697','9.1997',128,0,'2018/1/21 21:00:00'
#     [print(l[i],math.degrees(s.az),math.degrees(s.alt)) for i in range(0,9,3) for s in [ephem.readtle(*l[i:i+3])]
#     if s.compute(o) or 1]" satellit.txt   (the elements above)
POINTINGINSTANT = 2458140.375  # Julian day, UTC
POINTED = (("iss", "ISS (ZARYA)", 64.33178277335507, -32.507055920625085),
           ("himawari-8", "HIMAWARI-8", 57.77605792495011, -34.77457627223177),
           ("2015-049g", "2015-049G", 232.829510163389, -38.30982754511701))


def anglebetween(azimuth1, altitude1, azimuth2, altitude2):
    """The angle in degrees between two directions given by azimuth and altitude in degrees."""
    a1, h1, a2, h2 = (math.radians(v) for v in (azimuth1, altitude1, azimuth2, altitude2))
    c = math.sin(h1) * math.sin(h2) + math.cos(h1) * math.cos(h2) * math.cos(a1 - a2)
    return math.degrees(math.acos(max(-1.0, min(1.0, c))))


def aim(scene, situation):
    """What SCENE says of the situation: {"instant": [jd], "observer": [lat, lon, h], "centre": [az, alt]}."""
    run = subprocess.run([scene, "aim", situation], capture_output=True, text=True, timeout=300)
    if run.returncode != 0:
        fail(f"the scene tool cannot read {situation}: {run.stdout}{run.stderr}")
    return {line.split()[0]: [float(v) for v in line.split()[1:]] for line in run.stdout.splitlines() if line}


def pointing(program, scene):
    env, tmp = userfolders()
    own = os.path.join(env["XDG_DATA_HOME"], "quilmar")
    os.makedirs(os.path.join(own, "dati"), mode=0o700)
    subprocess.run([scene, "write", defaultsituation(env), "2018", "1", "21"], check=True, timeout=300,
                   stdout=subprocess.DEVNULL)
    with open(os.path.join(own, "dati", "satellit.txt"), "w") as f:
        f.write(ELEMENTS)
    slot = os.path.join(own, "qsit03.sit")
    screen = Display(env, tmp)
    try:
        keys = screen.keys
        windows = Windows(keys)
        program_run = start(program, env, tmp)
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # the keyboard to the sky view
        time.sleep(1.0)
        for typed, name, azimuth, altitude in POINTED:
            quickpoint(keys, windows, typed)
            if windows.waitfor(lambda n: n == "Messaggio", 2) is not None:
                fail(f"quick pointing at {typed!r} answered with a message")
            if os.path.exists(slot):
                os.remove(slot)
            # The keyboard back to the main window (no window manager gives it back when the box closes): a click
            # on the empty end of its menu bar, which changes nothing of the chart.
            keys.click(SCREEN[0] - 40, 8)
            if not windows.waitforfocus("Quilmar", 30):
                fail(f"a click on the menu bar did not give the main window the keyboard ({windows.focused()})")
            keys.press("Control_L", "3")
            for _ in range(100):
                if os.path.exists(slot):
                    break
                time.sleep(0.2)
            else:
                fail("Ctrl+3 wrote no quick situation")
            time.sleep(0.5)  # written whole (renamed into place), but give the program its moment
            view = aim(scene, slot)
            if abs(view["instant"][0] - POINTINGINSTANT) * 86400 > 1.0:
                fail(f"the chart's instant moved: JD {view['instant'][0]:.6f}, not {POINTINGINSTANT}")
            if abs(view["observer"][0] - 45.4697) > 1e-4 or abs(view["observer"][1] - 9.1997) > 1e-4:
                fail(f"the site is not Milan's: {view['observer']}")
            centre = view["centre"]
            off = anglebetween(centre[0], centre[1], azimuth, altitude)
            print(f"newuser: {typed!r}: the chart's centre is at azimuth {centre[0]:.3f}, altitude {centre[1]:.3f}, "
                  f"{off:.4f} degrees from {name}")
            if off > 0.01:
                fail(f"quick pointing at {typed!r} centred the chart {off:.3f} degrees from {name} "
                     f"(azimuth {azimuth:.3f}, altitude {altitude:.3f})")
        program_run.end()
    finally:
        screen.close()


def oldelements(program, scene):
    for date, told in ((("2025", "1", "15"), 1), (("2018", "1", "21"), 0)):
        env, tmp = userfolders()
        own = os.path.join(env["XDG_DATA_HOME"], "quilmar")
        os.makedirs(os.path.join(own, "dati"), mode=0o700)
        subprocess.run([scene, "write", defaultsituation(env), *date, "1"], check=True, timeout=300,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(own, "dati", "satellit.txt"), "w") as f:
            f.write(ELEMENTS)
        log = os.path.join(tmp, "notices.log")
        env["QUILMAR_NOTICE_LOG"] = log
        screen = Display(env, tmp)
        try:
            keys = screen.keys
            program_run = start(program, env, tmp)
            waitforchart(screen.fbdir)
            keys.click(SCREEN[0] // 5, SCREEN[1] // 2)
            for key in ("z", "z", "x", "x"):  # more frames
                keys.press(key)
                time.sleep(1.0)
            program_run.end()
        finally:
            screen.close()
        lines = open(log, encoding="utf-8").read().splitlines() if os.path.exists(log) else []
        notices = [line for line in lines if "Elementi orbitali vecchi" in line]
        if len(notices) != told:
            fail(f"{'-'.join(date)}: {len(notices)} notices of old elements, not {told}: {lines}")
        if told and "Carica elementi TLE" not in notices[0]:
            fail("the notice does not say how to load current elements: " + notices[0])
        print(f"newuser: {'-'.join(date)}: {len(notices)} notice of old elements")


def quickpoint(keys, windows, typed):
    """Quick pointing (Enter) at what `typed` names."""
    keys.press("Return")
    if not windows.waitfor(lambda n: n == "Puntamento rapido", 30):
        fail("Enter opened no quick pointing")
    if not windows.waitforfocus("Puntamento rapido"):
        fail(f"the quick pointing did not take the keyboard; it is with {windows.focused()!r}")
    keys.type(typed)
    keys.press("Return")
    if not windows.waitforgone("Puntamento rapido", 30):
        fail(f"{typed}: the quick pointing stayed open")
    time.sleep(1.5)


def doubleclick(program, scene):
    env, tmp = userfolders(scene)
    screen = Display(env, tmp)
    try:
        keys = screen.keys
        windows = Windows(keys)
        program_run = start(program, env, tmp)
        width, height, rows = waitforchart(screen.fbdir)
        top, bottom = skyviewrows(width, height, rows)
        cx, cy = width // 2, (top + bottom) // 2
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # the keyboard to the sky view
        time.sleep(1.0)
        quickpoint(keys, windows, "sh 2-276")
        if windows.waitfor(lambda n: n == "Messaggio", 3) is not None:
            print("newuser: Barnard's Loop is not in this build's sky (the reduced one): skipped")
            program_run.process.kill()  # its message box is open
            program_run.process.wait(timeout=60)
            sys.exit(77)
        before = {w[0] for w in windows.mapped()}
        # Inside the box, away from the smaller objects in front of it.
        x, y = cx + 33, cy - 38
        keys.xtst.XTestFakeMotionEvent(keys.dpy, -1, x, y, 0)
        for _ in range(2):
            keys.xtst.XTestFakeButtonEvent(keys.dpy, 1, 1, 0)
            keys.xtst.XTestFakeButtonEvent(keys.dpy, 1, 0, 0)
        keys.x11.XFlush(keys.dpy)
        if windows.waitfornew(before, 30) is None:
            fail("the double click in Barnard's Loop opened no window")
        time.sleep(3.0)
        opened = [w for w in windows.mapped() if w[0] not in before]
        names = [w[1] for w in opened if w[1]]
        if names != ["Anello di Barnard"]:
            fail(f"the double click in Barnard's Loop opened {names}")
        print("newuser: a double click in Barnard's Loop opens one information window")
        # A click on empty sky far from the box: no window.
        known = {w[0] for w in windows.mapped()}
        keys.click(cx + 300, cy + 150)
        time.sleep(2.0)
        new = [w[1] for w in windows.mapped() if w[0] not in known]
        if new:
            fail(f"a click on empty sky opened {new}")
        print("newuser: a click on empty sky opens nothing")
        program_run.end()
    finally:
        screen.close()


def projection(program, scene):
    env, tmp = userfolders(scene)
    screen = Display(env, tmp)
    try:
        keys = screen.keys
        windows = Windows(keys)
        program_run = start(program, env, tmp)
        waitforchart(screen.fbdir)
        keys.click(SCREEN[0] // 5, SCREEN[1] // 2)  # the keyboard to the sky view
        time.sleep(1.0)
        automatic = chartrows(screen.fbdir)
        openmenu(keys, "v")
        keys.press("Down")  # "Proiezione...", below "Ingrandimento..."
        keys.press("Return")
        dialog = windows.waitfor(lambda n: n in ("Impostazioni mappa", "Imposta ingrandimento"), 30)
        if dialog is None or dialog[0] != "Impostazioni mappa":
            fail(f"Vista > Proiezione... opened {dialog}")
        if not windows.waitforfocus("Impostazioni mappa"):
            fail(f"the projection dialog did not take the keyboard; it is with {windows.focused()!r}")
        keys.press("Down")  # from "Automatico" to "Proiezione gnomonica"
        keys.press("Down")  # "Proiezione stereografica"
        keys.press("Return")
        if not windows.waitforgone("Impostazioni mappa", 30):
            fail("OK left the projection dialog open")
        chosen = chartrows(screen.fbdir, automatic)
        print("newuser: the stereographic projection is chosen")
        openmenu(keys, "f")
        keys.press("Up")  # "Esci"
        keys.press("Return")
        if windows.waitfor(lambda n: n == "Uscita dal programma", 30) is None:
            fail("Esci did not ask about the next start")
        if not windows.waitforfocus("Uscita dal programma"):
            fail(f"the question did not take the keyboard; it is with {windows.focused()!r}")
        keys.press("Return")  # "Sì"
        try:
            code = program_run.process.wait(timeout=120)
        except subprocess.TimeoutExpired:
            fail("the program did not end after Esci")
        if code != 0:
            fail(f"the program ended with {code}")
        program_run = start(program, env, tmp)
        waitforchart(screen.fbdir)
        again = chartrows(screen.fbdir)
        if again != chosen:
            changed = sum(1 for a, b in zip(again, chosen) if a != b)
            fail(f"the chart came back otherwise than it was left ({changed} of {len(chosen)} rows differ)")
        print("newuser: after Esci > Sì the chart comes back in the projection chosen")
        program_run.end()
    finally:
        screen.close()


def chartrows(fbdir, unlike=None, limit=60.0):
    """The settled rows of the sky view (without the status bars, where the pointer's place shows); with
    `unlike`, once they differ from those rows."""
    end = time.monotonic() + limit
    while True:
        width, height, full, _ = settledview(fbdir)
        top, bottom = skyviewrows(width, height, full)
        rows = tuple(tuple(r) for r in full[top + 2:bottom - 2])
        if unlike is None or rows != unlike:
            return rows
        if time.monotonic() > end:
            fail("the chart did not change")
        time.sleep(0.5)


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    what, program, scene = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    if what == "pointing":
        pointing(program, scene)
    elif what == "oldelements":
        oldelements(program, scene)
    elif what == "doubleclick":
        doubleclick(program, scene)
    elif what == "projection":
        projection(program, scene)
    else:
        print(__doc__)
        return 2
    print("newuser: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
