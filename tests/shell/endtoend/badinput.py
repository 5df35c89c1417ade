#!/usr/bin/env python3
"""Bad input at the program's doors: the real program, started as a user or another program would start it.

  badinput.py QUILMAR GROUP

GROUP is one of "situations" (bad situation files given at start), "datafiles" (bad files where the program
reads its own: preferences, configuration, sites, colours, sky data, shapes, satellites, the runtime folder,
what killed runs left), "handover" (second starts against a running window) and "scripts" (script packages
given at start or handed to a running window: endless loops, damaged slides, packages cut short or that are no
package, more than any script holds; situation files with more horizon points or field-of-view frames than any
file holds). Each case runs the program on
the offscreen platform with every per-user folder (HOME and the XDG folders) in a fresh temporary folder and an
empty current folder, and checks:
  - it starts (the start-up log's first-frame line) and ends on SIGTERM with exit code 0, or it ends by itself
    with the exit code the case documents;
  - within a bounded time (a FIFO or a device must not stop it);
  - it shows at most one notice per file and problem (no flood), and the notices the case expects: the notices
    are kept in a file through the environment variable QUILMAR_NOTICE_LOG (see widgets/windowservices.h), except in the
    case of the notice box that outlives the splash window, which needs the real box;
  - it writes nothing outside the per-user folders: not beside the executable, not in the current folder, not
    in HOME, not in /tmp.

Exit status 0 when every case passes.
"""
import atexit
import os
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time

from endtoend import nobus  # noqa: E402

FIRST_FRAME = "Primo disegno del cielo completato"
START_LIMIT = 240  # seconds to the first frame (the sanitizer build under load)
END_LIMIT = 60     # seconds from SIGTERM to the end

# The program's texts (UTF-8, as the notice file holds them).
NOT_SITUATION = "Questo non è un file situazione valido"
READ_ERROR = "Errore durante la lettura del file"
TOO_LARGE = "non è un file normale o è troppo grande e non viene letto"
HANDOVER_REFUSED = "Quilmar è già aperto, ma la sua finestra non ha preso gli argomenti"

failures = []


def fail(case, message):
    failures.append(f"{case}: {message}")
    print(f"badinput: FAIL {case}: {message}", flush=True)


def snapshot(folder):
    """Names, sizes and modification times of every file under folder."""
    found = {}
    for root, dirs, files in os.walk(folder):
        for name in files + dirs:
            path = os.path.join(root, name)
            try:
                st = os.lstat(path)
            except FileNotFoundError:
                continue
            found[path] = (st.st_size, st.st_mtime_ns, stat.S_IFMT(st.st_mode))
    return found


def tmpentries():
    """The entries of /tmp that a run of the program could leave (its old runtime folder, Qt's)."""
    uid = os.getuid()
    names = {f"quilmar-{uid}", "runtime-" + (os.environ.get("USER") or str(uid))}
    try:
        import pwd
        names.add("runtime-" + pwd.getpwuid(uid).pw_name)
    except (ImportError, KeyError):
        pass
    result = {}
    for name in names:
        path = os.path.join("/tmp", name)
        try:
            st = os.lstat(path)
            result[path] = st.st_mtime_ns
        except FileNotFoundError:
            pass
    return result


class Run:
    """One program with its own per-user folders."""

    count = 0

    def __init__(self, program, tmp, name, noticelog=True, runtime=True):
        self.program = program
        self.name = name
        # Short folder names: the socket's whole path must fit a local socket's address (108 bytes).
        Run.count += 1
        self.root = os.path.join(tmp, f"r{Run.count}")
        os.makedirs(self.root)
        self.env = dict(os.environ)
        for var in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", QUILMAR_NOTICE_LOG):
            self.env.pop(var, None)
        self.env["QT_QPA_PLATFORM"] = "offscreen"
        folders = {"HOME": "home", "XDG_DATA_HOME": "data", "XDG_CONFIG_HOME": "config", "XDG_CACHE_HOME": "cache",
                   "XDG_STATE_HOME": "state"}
        if runtime:
            folders["XDG_RUNTIME_DIR"] = "run"
        for var, sub in folders.items():
            self.env[var] = os.path.join(self.root, sub)
            os.makedirs(self.env[var], mode=0o700)
            os.chmod(self.env[var], 0o700)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = nobus(self.root)
        self.data = os.path.join(self.env["XDG_DATA_HOME"], "quilmar")
        self.cache = os.path.join(self.env["XDG_CACHE_HOME"], "quilmar")
        self.config = os.path.join(self.env["XDG_CONFIG_HOME"], "quilmar")
        for folder in (self.data, self.cache, self.config, os.path.join(self.data, "dati")):
            os.makedirs(folder, exist_ok=True)
        self.cwd = os.path.join(self.root, "cwd")
        os.makedirs(self.cwd)
        self.log = os.path.join(self.data, "start.log")
        self.notices = os.path.join(self.root, "notices.txt")
        if noticelog:
            self.env[QUILMAR_NOTICE_LOG] = self.notices
        self.process = None

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def start(self, *args, env=None, cwd=None):
        self.started = time.time()
        return subprocess.Popen([self.program, *args], cwd=cwd or self.cwd, env=env or self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def launch(self, *args):
        self.process = self.start(*args)

    def firstframe(self):
        """True once the start-up log has its first-frame line; False when the program ended or the time is up."""
        while time.time() - self.started < START_LIMIT:
            if os.path.exists(self.log):
                with open(self.log, encoding="utf-8", errors="replace") as f:
                    if FIRST_FRAME in f.read():
                        return True
            if self.process.poll() is not None:
                return False
            time.sleep(0.1)
        return False

    def end(self):
        """SIGTERM, then the exit code (None when it had to be killed)."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(timeout=END_LIMIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None

    def output(self):
        return self.process.stdout.read().decode(errors="replace") if self.process else ""

    def noticelines(self):
        if not os.path.exists(self.notices):
            return []
        with open(self.notices, encoding="utf-8", errors="replace") as f:
            return [line.rstrip("\n").split("\t")[-1] for line in f if line.strip()]


QUILMAR_NOTICE_LOG = "QUILMAR_NOTICE_LOG"


def checknotices(run, expected, allowed=()):
    """At most one notice per text (the program's notices name their file); every expected text (a part of it)
    among them; nothing else but the allowed ones."""
    lines = run.noticelines()
    for line in set(lines):
        if lines.count(line) > 1:
            fail(run.name, f"notice shown {lines.count(line)} times: {line}")
    for text in expected:
        if not any(text in line for line in lines):
            fail(run.name, f"no notice with '{text}'; notices: {lines}")
    for line in lines:
        if not any(text in line for text in list(expected) + list(allowed)):
            fail(run.name, f"unexpected notice: {line}")


def waitfornotice(run, text, limit=60):
    """Waits until a notice holds `text` (the window reads what it is given in order)."""
    end = time.time() + limit
    while time.time() < end:
        if any(text in line for line in run.noticelines()):
            return
        time.sleep(0.2)
    fail(run.name, f"no notice with '{text}' within {limit} s; notices: {run.noticelines()}")


def startandend(run, *args, expected=(), allowed=(), settle=1.0):
    """The program starts (first frame), runs a moment (the queued commands), and ends on SIGTERM with 0."""
    run.launch(*args)
    if not run.firstframe():
        code = run.process.poll()
        if code is None:
            run.process.kill()
            run.process.wait()
            fail(run.name, f"no first frame within {START_LIMIT} s")
        else:
            fail(run.name, f"ended with {code} before its first frame:\n{run.output()[-3000:]}")
        return False
    took = time.time() - run.started
    time.sleep(settle)
    # What the run must tell may come later on a busy machine: wait for it rather than for a fixed time.
    for text in expected:
        waitfornotice(run, text)
    if run.process.poll() is not None:
        fail(run.name, f"ended by itself with {run.process.returncode} after its first frame:\n{run.output()[-3000:]}")
        return False
    code = run.end()
    if code != 0:
        fail(run.name, f"exit code {code} after SIGTERM (0 expected):\n{run.output()[-3000:]}")
        return False
    checknotices(run, expected, allowed)
    print(f"badinput: {run.name}: first frame after {took:.1f} s, notices {run.noticelines()}", flush=True)
    return True


def fifo(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    os.mkfifo(path, 0o600)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def package(lines, members):
    """A script package as the program writes it: the lines, the members, the terminator."""
    out = b"".join(line + b"\0" for line in lines) + b"\0"
    for name, data in members:
        out += name + b"\0" + struct.pack("<I", len(data)) + data
    return out + b"\0\0\0\0"


def viewblock(axes=(1, 0, 0, 0, 1, 0, 0, 0, 1)):
    """Blocks 1 and 7 of a situation file (mask bit 0x1): the time, Milan, the view's axes as given, the frames
    the identity; no lock."""
    systemtime = struct.pack("<8H", 2024, 3, 5, 20, 21, 0, 0, 0)
    b = systemtime * 3 + struct.pack("<i3di", 0, 2460390.375, 8830.875, 1.24, 40)
    b += b"Milano\0" + struct.pack("<3d2i3d", 0.7929, -0.1609, 120.0, 3, 0, 0.0, 0.0, 0.0)
    b += struct.pack("<9d", *axes) + struct.pack("<9d", 1, 0, 0, 0, 1, 0, 0, 0, 1) * 3
    return b + struct.pack("<i", -1)


def partialsituation(mask, blocks):
    """A partial situation file (version 14) of the blocks given."""
    return b"SITUFILE14" + b"\x01" + struct.pack("<I", mask) + blocks


def fovframe(shape, reserved, label=b""):
    return struct.pack("<hhdddfffI", shape, 0, 0.01, 0.01, 0.0, 0.0, 0.0, 1.0, reserved) + label + b"\0"


def bindata(program, name):
    with open(os.path.join(os.path.dirname(program), "dati", name), "rb") as f:
        return f.read()


# ---- The groups ----------------------------------------------------------------------------------------------------

def situations(program, tmp):
    """Bad situation files given at start; the first case keeps the real notice box, which must outlive the splash
    window (the first frame is painted while it is open)."""
    run = Run(program, tmp, "empty situation file, real notice box", noticelog=False)
    write(run.path("e.vsit"), b"")
    run.launch("--load_situation", run.path("e.vsit"))
    if run.firstframe():
        time.sleep(4.0)  # the old program aborted about a second after the first frame
        if run.process.poll() is not None:
            fail(run.name, f"ended by itself with {run.process.returncode}:\n{run.output()[-3000:]}")
        else:
            code = run.end()
            if code is None or code < 0 or code > 128:
                fail(run.name, f"did not end properly on SIGTERM ({code}):\n{run.output()[-3000:]}")
    else:
        fail(run.name, f"no first frame (exit {run.process.poll()}):\n{run.output()[-3000:]}")

    cases = [
        ("empty situation file", lambda r: write(r.path("e.vsit"), b"") or r.path("e.vsit"), [NOT_SITUATION]),
        ("situation whose view is all zeros",
         lambda r: write(r.path("z.vsit"), partialsituation(0x1, viewblock((0,) * 9))) or r.path("z.vsit"),
         [NOT_SITUATION]),
        ("random situation file", lambda r: write(r.path("r.vsit"), b"SITUFILE10" + os.urandom(4096)) or r.path("r.vsit"),
         [NOT_SITUATION]),
        ("situation FIFO", lambda r: fifo(r.path("f.vsit")) or r.path("f.vsit"), [READ_ERROR]),
        ("situation /dev/zero", lambda r: "/dev/zero", [READ_ERROR]),
        ("situation folder", lambda r: os.makedirs(r.path("dir.vsit")) or r.path("dir.vsit"), [READ_ERROR]),
    ]
    for name, prepare, expected in cases:
        run = Run(program, tmp, name)
        startandend(run, "--load_situation", prepare(run), expected=expected)


def datafiles(program, tmp):
    """Bad files where the program reads its own, several in one run (each file has its own notices), and what
    killed runs left."""
    def dati(r, name):
        return os.path.join(r.data, "dati", name)

    def truncated(r, name, fraction):
        data = bindata(program, name)
        write(dati(r, name), data[:int(len(data) * fraction)])

    def fifos(r):
        # Every file the start reads from the per-user folders, as a FIFO without a writer.
        fifo(os.path.join(r.config, "quilmar.conf"))
        fifo(os.path.join(r.config, "quilmar.cfg"))
        fifo(os.path.join(r.data, "default.sit"))
        for name in ("location.dat", "default.clr", "satellit.txt", "surface.dat", "shapes.dat", "sectors.hdr"):
            fifo(dati(r, name))

    def links(r):
        # Links to what is not a regular file of the user's: nothing is read through them, nothing written.
        fifo(r.path("elsewhere", "pipe"))
        os.symlink(r.path("elsewhere", "pipe"), os.path.join(r.config, "quilmar.conf"))
        for name in ("location.dat", "default.clr", "satellit.txt", "deepsky.tab"):
            os.symlink("/dev/zero", dati(r, name))

    def damaged(r):
        write(dati(r, "location.dat"), b"\x05\x00\x00\x00garbage")
        write(dati(r, "shapes.dat"), b"\x01\x02\xff garbage,5\n")
        truncated(r, "deepsky.tab", 0.1)
        write(dati(r, "sect_6.tab"), os.urandom(len(bindata(program, "sect_6.tab"))))
        write(dati(r, "satellit.txt"), os.urandom(20000))

    prefs = "Il file delle preferenze"
    cases = [
        ("FIFOs in place of the files", fifos, [prefs], ()),
        ("links to FIFOs and devices", links, [prefs], ()),
        ("damaged files", damaged, ["dati/location.dat è danneggiato", "dati/shapes.dat è danneggiato"],
         ["dati/deepsky.tab", "dati/sect_6.tab", "satellit.txt"]),
    ]
    for name, prepare, expected, allowed in cases:
        run = Run(program, tmp, name)
        prepare(run)
        before = snapshot(run.root)
        if startandend(run, expected=expected, allowed=allowed):
            # What stood under the names is as it was: nothing written through a link, a FIFO still a FIFO.
            for path, (size, mtime, kind) in before.items():
                if kind in (stat.S_IFIFO, stat.S_IFLNK):
                    try:
                        if stat.S_IFMT(os.lstat(path).st_mode) != kind:
                            fail(name, f"{path} was replaced")
                    except FileNotFoundError:
                        fail(name, f"{path} was removed")

    # What killed runs left (their run folders, the temporary files of saves killed half-way), and no runtime
    # folder of the session: the lock and the socket go to a private folder of the user's cache, nothing to /tmp.
    run = Run(program, tmp, "leftovers of killed runs, no XDG_RUNTIME_DIR", runtime=False)
    dead = os.path.join(run.cache, "run-999999999")
    write(os.path.join(dead, "undo000.sit"), b"x")
    old = time.time() - 3600
    for path in (os.path.join(run.cache, "qsit-1.sit.Ab12Cd"), os.path.join(run.data, "default.sit.x1Y2z3")):
        write(path, b"half a situation")
        os.utime(path, (old, old))
    keep = os.path.join(run.data, "SAVED", "notes.sit.backup")
    write(keep, b"the user's")
    os.utime(keep, (old, old))
    before = tmpentries()
    run.launch()
    if run.firstframe():
        for path in (dead, os.path.join(run.cache, "qsit-1.sit.Ab12Cd"), os.path.join(run.data, "default.sit.x1Y2z3")):
            if os.path.exists(path):
                fail(run.name, f"{path} is still there")
        if not os.path.exists(keep):
            fail(run.name, "a file of the user's was removed")
        found = [os.path.join(run.cache, n) for n in os.listdir(run.cache) if n.startswith("runtime-")]
        if not found or not os.path.exists(os.path.join(found[0], "instance.lock")):
            fail(run.name, f"no instance lock in a runtime folder of the cache: {os.listdir(run.cache)}")
        elif stat.S_IMODE(os.lstat(found[0]).st_mode) != 0o700:
            fail(run.name, f"runtime folder {found[0]} is not private")
        code = run.end()
        if code != 0:
            fail(run.name, f"exit code {code}:\n{run.output()[-3000:]}")
    else:
        fail(run.name, f"no first frame:\n{run.output()[-3000:]}")
        run.end()
    if tmpentries() != before:
        fail(run.name, f"written in /tmp: {before} -> {tmpentries()}")


def trickle(peers, every, stop):
    """Each peer starts a frame of the largest size, then sends one byte of it every `every` seconds until
    `stop` is set (a peer the window closed is left alone)."""
    alive = list(peers)
    first = True
    while alive:
        for s in list(alive):
            try:
                s.send(struct.pack("<I", 32768) if first else b"x")
            except OSError:
                alive.remove(s)
        first = False
        if stop.wait(every):
            return


def handover(program, tmp):
    """Second starts against a running window: refused arguments end with exit code 6 and leave nothing queued;
    peers that hold the window's door do not keep a second start out; a damaged or stale lock file does not keep
    the first start from serving later ones."""
    def first(name, prepare=None):
        run = Run(program, tmp, name)
        if prepare:
            prepare(run)
        run.launch()
        if not run.firstframe():
            fail(name, f"the first instance did not start:\n{run.output()[-3000:]}")
            run.end()
            return None
        return run

    def second(run, case, expected, *args, limit=30, cwd=None):
        """A second start with the first's folders (from `cwd`, else the first's current folder) must end with
        `expected` within `limit` seconds; one that ends with 6 tells the user once, in a notice of its own (kept
        apart from the window's)."""
        started = time.time()
        env = dict(run.env)
        ownnotices = run.path(f"notices-second-{len(os.listdir(run.root))}.txt")
        env[QUILMAR_NOTICE_LOG] = ownnotices
        process = run.start(*args, env=env, cwd=cwd)
        try:
            process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            fail(case, f"the second start did not end within {limit} s")
            return
        out = process.stdout.read().decode(errors="replace")
        if process.returncode != expected:
            fail(case, f"the second start ended with {process.returncode} ({expected} expected): {out[-500:]}")
        told = []
        if os.path.exists(ownnotices):
            with open(ownnotices, encoding="utf-8", errors="replace") as f:
                told = [line for line in f if line.strip()]
        wanted = 1 if expected == 6 else 0
        if len(told) != wanted or (wanted and HANDOVER_REFUSED not in told[0]):
            fail(case, f"the second start told {told} ({wanted} notice of a refused hand-over expected)")
        print(f"badinput: {case}: exit {process.returncode} after {time.time() - started:.1f} s", flush=True)

    def runtime(r):
        return os.path.join(r.env["XDG_RUNTIME_DIR"], "quilmar")

    run = first("hand-overs to one window")
    if run:
        # A path longer than a frame holds: refused, and the window does not take "--activate" for a file.
        second(run, "path too long", 6, "--load_situation", "/" + "p" * 40000 + ".vsit")
        # Every connection held by other processes of the user, idle or sending a byte every 3 s, as many as the
        # window serves or more: the one silent the longest gives way, and the second start reaches the window
        # (it was refused at once, with nothing on the screen, as long as they stayed).
        for case, count, every in (("every connection held", 8, None), ("more peers than are served", 20, None),
                                   ("every connection trickling", 8, 3.0)):
            peers = []
            for _ in range(count):
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.connect(os.path.join(runtime(run), "instance.sock"))
                peers.append(s)
                time.sleep(0.05)
            stop = threading.Event()
            trickler = threading.Thread(target=trickle, args=(peers, every, stop)) if every else None
            if trickler:
                trickler.start()
            time.sleep(0.5)
            # No file: the window tells every missing file with the same text, which the last case checks once.
            second(run, case, 3, "--full_screen=no")
            stop.set()
            if trickler:
                trickler.join()
            for s in peers:
                s.close()
            time.sleep(1.0)  # the window lets them go before the next case
        # A window that does not answer (stopped): 6 in bounded time, and nothing taken when it wakes up.
        run.process.send_signal(signal.SIGSTOP)
        second(run, "window that does not answer", 6, "--load_situation", run.path("stopped.vsit"), limit=40)
        run.process.send_signal(signal.SIGCONT)
        time.sleep(2.0)
        # Relative names given in another folder than the window's: read from the folder of the second start.
        # A good situation and a good script, so the window tells nothing about them.
        elsewhere = run.path("elsewhere")
        write(os.path.join(elsewhere, "zoomed.vsit"), partialsituation(0x1, viewblock()))
        slide = partialsituation(0x1, viewblock())
        write(os.path.join(elsewhere, "threeslides.vscr"),
              package([b'NEWDIA "SS000001.SIT",Y,802'], [(b"SS000001.SIT", slide)]))
        second(run, "relative situation name", 3, "--load_situation", "zoomed.vsit", cwd=elsewhere)
        second(run, "relative script name", 3, "--execute_script", "threeslides.vscr", cwd=elsewhere)
        # A hand-over that works: the window reads the (missing) file and says so, once (and only for it).
        second(run, "hand-over taken", 3, "--load_situation", run.path("none.vsit"))
        waitfornotice(run, READ_ERROR)
        time.sleep(3.0)
        if run.end() != 0:
            fail(run.name, f"the first instance did not end with 0:\n{run.output()[-3000:]}")
        checknotices(run, [READ_ERROR])

    # A damaged or stale lock file is taken at once: the first start serves later ones.
    for name, content in (("damaged instance lock", b"\x00\xff garbage"),
                          ("stale instance lock", b"999999999\nquilmar\nhost\n")):
        def prepare(r, content=content):
            os.makedirs(runtime(r), mode=0o700, exist_ok=True)
            write(os.path.join(runtime(r), "instance.lock"), content)
        run = first(name, prepare)
        if run:
            second(run, name, 3, "--load_situation", run.path("none.vsit"))
            time.sleep(3.0)
            if run.end() != 0:
                fail(run.name, f"the first instance did not end with 0:\n{run.output()[-3000:]}")
            checknotices(run, [READ_ERROR])


def scripts(program, tmp):
    """Script packages at start and handed to a running window, and situation files beyond every bound: each
    run reaches its first frame, ends on SIGTERM, and tells what it refused once."""
    slide = partialsituation(0x1, viewblock())
    lines = [b'NEWDIA "SS000001.SIT",Y,802'] + [b"X"] * 199998 + [b"JUMP 1"]
    loop = package(lines, [(b"SS000001.SIT", slide)])
    damaged = [(b"SS%06d.SIT" % i, b"SITUFILE10" + os.urandom(200)) for i in range(50)]
    fifty = package([b'NEWDIA "%s",Y,802' % name for name, _ in damaged], damaged)
    whole = package([b'NEWDIA "SS000001.SIT",Y,802', b"WAITKEY", b'NEWDIA "SS000002.SIT",Y,802'],
                    [(b"SS000001.SIT", slide), (b"SS000002.SIT", slide)])
    linesend = len(b'NEWDIA "SS000001.SIT",Y,802') * 2 + 2 + len(b"WAITKEY") + 1 + 1
    toomany = package([b'NEWDIA "SS000001.SIT",Y,802'] + [b"X"] * 1000000, [(b"SS000001.SIT", slide)])
    swings = b"".join(struct.pack("<2i", i % 3600, 0 if i % 2 else 1800) for i in range(60000))
    million = b"".join(struct.pack("<2i", i, 0 if i % 2 else 1800) for i in range(1000000))
    children = fovframe(2, 0xF1000000 | 100000, b"Mosaico") + fovframe(1, 0) * 100000

    def given(name, data):
        return lambda r: write(r.path(name), data) or r.path(name)

    cases = [
        ("script looping without a pause, 200,000 lines", "--execute_script", given("loop.vscr", loop), [], []),
        ("fifty damaged slides without a wait", "--execute_script", given("fifty.vscr", fifty), [NOT_SITUATION], []),
        ("script cut after its lines", "--execute_script", given("c1.vscr", whole[:linesend]), [READ_ERROR], []),
        ("script cut after its first file", "--execute_script",
         given("c2.vscr", whole[:linesend + 13 + 4 + len(slide)]), [READ_ERROR], []),
        ("script of no bytes", "--execute_script", given("c3.vscr", b""), [READ_ERROR], []),
        ("situation file given as a script", "--execute_script", given("c4.vscr", slide), [READ_ERROR], []),
        ("script of more lines than any holds", "--execute_script", given("big.vscr", toomany), [TOO_LARGE], []),
        ("60,000 horizon points swinging from zenith to nadir", "--load_situation",
         given("swings.vsit", partialsituation(0x2, struct.pack("<i", 60000) + swings)), [], []),
        ("a million horizon points", "--load_situation",
         given("million.vsit", partialsituation(0x2, struct.pack("<i", 1000000) + million)), [TOO_LARGE], []),
        ("100,000 frames in one composite", "--load_situation",
         given("mosaic.vfov", partialsituation(0x4, struct.pack("<i", 100001) + children)), [TOO_LARGE], []),
    ]
    for name, option, prepare, expected, allowed in cases:
        run = Run(program, tmp, name)
        startandend(run, option, prepare(run), expected=expected, allowed=allowed, settle=3.0)

    # Fifty damaged slides with the real notice box: SIGTERM ends the program while the box is shown.
    run = Run(program, tmp, "fifty damaged slides, real notice box", noticelog=False)
    run.launch("--execute_script", given("fifty.vscr", fifty)(run))
    if run.firstframe():
        time.sleep(3.0)
        if run.process.poll() is not None:
            fail(run.name, f"ended by itself with {run.process.returncode}:\n{run.output()[-3000:]}")
        else:
            code = run.end()
            if code is None or code < 0 or code > 128:
                fail(run.name, f"did not end on SIGTERM ({code}):\n{run.output()[-3000:]}")
    else:
        fail(run.name, f"no first frame (exit {run.process.poll()}):\n{run.output()[-3000:]}")
        run.end()

    # The endless loop handed to a running window: the window takes it and stays responsive (SIGTERM ends it).
    run = Run(program, tmp, "script looping without a pause, handed to a running window")
    run.launch()
    if run.firstframe():
        second = run.start("--execute_script", given("loop.vscr", loop)(run))
        try:
            second.wait(timeout=30)
        except subprocess.TimeoutExpired:
            second.kill()
            second.wait()
            fail(run.name, "the second start did not end within 30 s")
        time.sleep(5.0)
        code = run.end()
        if code != 0:
            fail(run.name, f"exit code {code} after SIGTERM (0 expected):\n{run.output()[-3000:]}")
        checknotices(run, [])
    else:
        fail(run.name, f"no first frame:\n{run.output()[-3000:]}")
        run.end()


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("situations", "datafiles", "handover", "scripts"):
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    group = sys.argv[2]
    if not os.path.exists(os.path.join(os.path.dirname(program), "dati", "sectors.hdr")):
        print("badinput: the data folder is not built; skipped")
        return 77
    tmp = tempfile.mkdtemp(prefix="quilmar-bad-")
    atexit.register(shutil.rmtree, tmp, ignore_errors=True)
    bindir = os.path.dirname(program)
    before = snapshot(bindir)
    tmpbefore = tmpentries()
    started = time.time()
    {"situations": situations, "datafiles": datafiles, "handover": handover, "scripts": scripts}[group](program, tmp)
    # Nothing beside the executable, nothing in /tmp; every run's current folder and HOME stay empty.
    after = snapshot(bindir)
    changed = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
    if changed:
        fail(group, "files beside the executable changed: " + ", ".join(changed[:10]))
    if tmpentries() != tmpbefore:
        fail(group, f"written in /tmp: {tmpbefore} -> {tmpentries()}")
    for name in os.listdir(tmp):
        for sub in ("cwd", "home"):
            folder = os.path.join(tmp, name, sub)
            if os.path.isdir(folder) and os.listdir(folder):
                fail(name, f"files written in {sub}: {os.listdir(folder)}")
    print(f"badinput: {group}: {time.time() - started:.0f} s, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
