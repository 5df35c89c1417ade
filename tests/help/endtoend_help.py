#!/usr/bin/env python3
"""End-to-end run of the help as a user reaches it: the "?" menu's "Guida in linea" and "Indice", F1 on a
highlighted menu item, F1 in a dialog, F1 over a toolbar button and F1 on the chart.

  endtoend_help.py QUILMAR
  endtoend_help.py QUILMAR nobrowser

On a virtual X display (tests/shell/endtoend/endtoend.py) the program runs with a stand-in for the desktop's
URL opener first on the PATH ("xdg-open", which Qt's desktop services run to open a file URL): it records each
URL it is given in a file instead of starting a browser. Each step waits for the next recorded URL and checks
that it names the expected page of the help folder beside the executable and that the page, followed to the
place the topic page leads to, exists.

With "nobrowser" the desktop has no browser: first its opener is a stand-in that ends with xdg-open's error of
a desktop without a browser (exit code 3), then there is no opener at all on the PATH; "?" > "Guida in linea",
"Indice", F1 on the chart and the "Aiuto" of a dialog each tell the user (a notice in the run's notice log) that
no browser can show the help and give the page's path.

Exit status 0 when every check passes.
"""
import atexit
import os
import re
import shutil
import stat
import sys
import tempfile
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "shell", "endtoend"))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "endtoend"))
from endtoend import emptysky, fail, nobus, startxvfb, waitforchart  # noqa: E402
from objectinfo import Windows  # noqa: E402
from situation import Keyboard, Program  # noqa: E402


class Opened:
    """The URLs the stand-in opener has recorded."""

    def __init__(self, path):
        self.path = path
        self.seen = 0

    def all(self):
        if not os.path.exists(self.path):
            return []
        with open(self.path, encoding="utf-8") as f:
            return [line.strip() for line in f if line.strip()]

    def next(self, what, limit=30.0):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            urls = self.all()
            if len(urls) > self.seen:
                self.seen += 1
                return urls[self.seen - 1]
            time.sleep(0.2)
        fail(f"{what}: no page was handed to the browser")


def checkpage(url, helpdir, names, what):
    """The URL is the file URL of help/<name>, name one of names (a text or a tuple); the page (and where its
    refresh leads) exists."""
    names = (names,) if isinstance(names, str) else names
    parts = urllib.parse.urlsplit(url)
    path = urllib.parse.unquote(parts.path)
    if parts.scheme != "file" or not any(os.path.realpath(path) == os.path.realpath(os.path.join(helpdir, n))
                                         for n in names):
        fail(f"{what}: opened {url}, expected help/{' or '.join(names)}")
    name = os.path.basename(path)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    target = re.search(r'http-equiv="refresh" content="0; url=([^"#]+)(?:#([^"]+))?"', text)
    if target:
        with open(os.path.join(helpdir, target.group(1)), encoding="utf-8") as f:
            page = f.read()
        if target.group(2) and f'id="{target.group(2)}"' not in page:
            fail(f"{what}: {name} leads to {target.group(1)}#{target.group(2)}, which has no such place")
        print(f"help: {what}: {name} -> {target.group(1)}" + (f"#{target.group(2)}" if target.group(2) else ""))
    else:
        print(f"help: {what}: {name}")


def nobrowser(program):
    helpdir = os.path.join(os.path.dirname(program), "help")
    for opener in ("failing", "none"):
        tmp = tempfile.mkdtemp(prefix="quilmar-help-")
        atexit.register(shutil.rmtree, tmp, ignore_errors=True)
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        env.pop("WAYLAND_DISPLAY", None)
        for var in ("BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                    "GNOME_DESKTOP_SESSION_ID"):
            env.pop(var, None)
        for var, name in {"HOME": "home", "XDG_DATA_HOME": "data", "XDG_CONFIG_HOME": "config",
                          "XDG_CACHE_HOME": "cache", "XDG_RUNTIME_DIR": "run", "XDG_STATE_HOME": "state"}.items():
            env[var] = os.path.join(tmp, name)
            os.makedirs(env[var], mode=0o700)
        env["DBUS_SESSION_BUS_ADDRESS"] = nobus(env["XDG_RUNTIME_DIR"])
        log = os.path.join(tmp, "notices.log")
        env["QUILMAR_NOTICE_LOG"] = log
        bindir = os.path.join(tmp, "bin")
        os.makedirs(bindir)
        if opener == "failing":
            with open(os.path.join(bindir, "xdg-open"), "w") as f:
                f.write('#!/bin/sh\necho "xdg-open: no method available for opening $1" >&2\nexit 3\n')
            os.chmod(os.path.join(bindir, "xdg-open"), stat.S_IRWXU)
        cwd = os.path.join(tmp, "cwd")
        os.makedirs(cwd)
        fbdir = os.path.join(tmp, "fb")
        os.makedirs(fbdir)
        xvfb, env["DISPLAY"] = startxvfb(fbdir)
        env["PATH"] = bindir  # nothing else the program could start a browser with
        seen = 0

        def told(what, pages):
            nonlocal seen
            pages = (pages,) if isinstance(pages, str) else pages
            end = time.monotonic() + 30
            while time.monotonic() < end:
                lines = open(log, encoding="utf-8").read().splitlines() if os.path.exists(log) else []
                if len(lines) > seen:
                    seen += 1
                    line = lines[seen - 1]
                    if "Nessun browser" not in line or not any(os.path.join(helpdir, p) in line for p in pages):
                        fail(f"{opener} opener, {what}: the notice does not say that no browser shows "
                             f"help/{' or '.join(pages)}: {line}")
                    print(f"help: no browser ({opener} opener), {what}: the user is told where the page is")
                    return
                time.sleep(0.2)
            fail(f"{opener} opener, {what}: nothing said")

        try:
            keys = Keyboard(env["DISPLAY"])
            quilmar = Program(program, env, cwd)
            quilmar.waitforframe()
            waitforchart(fbdir)
            keys.click(*emptysky(fbdir))
            time.sleep(1.0)
            keys.press("Alt_L", "s")
            keys.press("Right")
            keys.press("Return")
            told("Guida in linea", "contents.html")
            keys.press("Alt_L", "s")
            keys.press("Right")
            keys.press("Down")
            keys.press("Return")
            told("Indice", "index.html")
            keys.click(*emptysky(fbdir))
            keys.press("F1")
            told("F1 on the chart", "666.html")
            keys.press("d")
            dialog = Windows(keys).waitfor(lambda name: name == "Data e ora", 60)
            if dialog is None:
                fail("D opened no window \"Data e ora\"")
            keys.click(dialog[1] + 4, dialog[2] + 4)
            keys.press("F1")
            told("F1 in Data e ora", ("14010.html", "15010.html"))
            keys.press("Escape")
            time.sleep(1.0)
            quilmar.end()
        finally:
            xvfb.terminate()
            xvfb.wait(timeout=30)
    print("help: ok")
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[2] == "nobrowser":
        return nobrowser(os.path.abspath(sys.argv[1]))
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    helpdir = os.path.join(os.path.dirname(program), "help")
    tmp = tempfile.mkdtemp(prefix="quilmar-help-")
    atexit.register(shutil.rmtree, tmp, ignore_errors=True)
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("WAYLAND_DISPLAY", None)
    for var in ("BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                "GNOME_DESKTOP_SESSION_ID"):
        env.pop(var, None)
    for var, name in {"HOME": "home", "XDG_DATA_HOME": "data", "XDG_CONFIG_HOME": "config",
                      "XDG_CACHE_HOME": "cache", "XDG_RUNTIME_DIR": "run", "XDG_STATE_HOME": "state"}.items():
        env[var] = os.path.join(tmp, name)
        os.makedirs(env[var], mode=0o700)
    env["DBUS_SESSION_BUS_ADDRESS"] = nobus(env["XDG_RUNTIME_DIR"])
    # The stand-in opener.
    bindir = os.path.join(tmp, "bin")
    os.makedirs(bindir)
    record = os.path.join(tmp, "opened.txt")
    opener = os.path.join(bindir, "xdg-open")
    with open(opener, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{record}"\n')
    os.chmod(opener, stat.S_IRWXU)
    env["PATH"] = bindir + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    cwd = os.path.join(tmp, "cwd")
    os.makedirs(cwd)
    fbdir = os.path.join(tmp, "fb")
    os.makedirs(fbdir)
    xvfb, env["DISPLAY"] = startxvfb(fbdir)
    opened = Opened(record)
    try:
        keys = Keyboard(env["DISPLAY"])
        quilmar = Program(program, env, cwd)
        quilmar.waitforframe()
        waitforchart(fbdir)
        keys.click(*emptysky(fbdir))  # the window takes the keyboard
        time.sleep(1.0)

        # "?" > "Guida in linea": the menu right of "Script" (Alt+S, then Right); its first item is highlighted.
        keys.press("Alt_L", "s")
        keys.press("Right")
        keys.press("Return")
        checkpage(opened.next("Guida in linea"), helpdir, "contents.html", "Guida in linea")
        # "?" > "Indice".
        keys.press("Alt_L", "s")
        keys.press("Right")
        keys.press("Down")
        keys.press("Return")
        checkpage(opened.next("Indice"), helpdir, "index.html", "Indice")
        # F1 on a highlighted menu item: "File" > "Carica situazione..." (command 100).
        keys.press("Alt_L", "f")
        keys.press("F1")
        checkpage(opened.next("F1 on Carica situazione"), helpdir, "100.html", "F1 on File > Carica situazione")
        keys.press("Escape")
        keys.press("Escape")
        time.sleep(0.5)
        # F1 on "Impostazioni" > "Stelle..." (command 2027), the item under the highlighted first one,
        # "Orizzonte..." (its own letter S would choose it at once).
        keys.press("Alt_L", "i")
        keys.press("Down")
        keys.press("F1")
        checkpage(opened.next("F1 on Stelle"), helpdir, "2027.html", "F1 on Impostazioni > Stelle")
        keys.press("Escape")
        keys.press("Escape")
        time.sleep(0.5)
        # F1 in a dialog: D opens "Data e ora" (template 4010 or its variant 4011: topic 14010; with the simplified
        # dialogs of a first start, template 5010 or 5011: topic 15010).
        keys.click(*emptysky(fbdir))
        keys.press("d")
        dialog = Windows(keys).waitfor(lambda name: name == "Data e ora", 60)
        if dialog is None:
            fail("D opened no window \"Data e ora\"")
        keys.click(dialog[1] + 4, dialog[2] + 4)  # the dialog's margin takes the keyboard
        keys.press("F1")
        checkpage(opened.next("F1 in Data e ora"), helpdir, ("14010.html", "15010.html"), "F1 in the dialog Data e ora")
        keys.press("Escape")
        time.sleep(1.0)
        # F1 on the chart: topic 666.
        keys.click(*emptysky(fbdir))
        keys.press("F1")
        checkpage(opened.next("F1 on the chart"), helpdir, "666.html", "F1 on the chart")
        # F1 with the mouse over the toolbar's first button ("Ingrandisci", 2030): topic 22030. The toolbar lies
        # under the menu bar; the pointer goes down the left edge until F1 there opens a button's topic.
        found = None
        for y in range(20, 110, 6):
            for x in (24, 34):
                keys.xtst.XTestFakeMotionEvent(keys.dpy, -1, x, y, 0)
                keys.x11.XFlush(keys.dpy)
                time.sleep(0.3)
                keys.press("F1")
                url = opened.next("F1 over the toolbar")
                if not url.endswith("/666.html"):
                    found = url
                    break
            if found:
                break
        if not found:
            fail("F1 over the toolbar's left end opened no button's topic")
        checkpage(found, helpdir, "22030.html", "F1 over the button Ingrandisci")
        quilmar.end()
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=30)
    print("help: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
