#!/usr/bin/env python3
"""Start-up time of the program: from the process start until its first chart frame has been sent to the display.

  bench/shell/startup.py [--runs N] [--first-starts K] [--cold] [--xvfb [--no-session-bus]] [--fresh-folders]
                         [QUILMAR]

QUILMAR defaults to build/release/bin/quilmar (scripts/run.sh builds it with the full data folder). The first run is
the first start ever: every per-user folder empty, the cache folder too (what the first run alone builds there - the
fonts, when the system font is not the one the data folder's were built from, and any derived table the data folder
lacks). Each warm run is the same user's next start, on the folders the first start left (its preferences and the
rest, the start-up log aside; the cache as the runs before left it); with --fresh-folders the warm runs begin with
empty home, data, configuration and runtime folders all the same, the cache kept. With --first-starts K, K first
starts are spread over the N runs (the first among them), and the medians of both kinds are compared. The first
frame's end is the time stamp of the start-up log's line "Primo disegno del cielo completato", written once the
frame has been sent to the display; the program is then ended with SIGTERM. --cold empties the system's file cache
before each run (needs root). The window is shown on Qt's offscreen platform, or on Xvfb with --xvfb; on Xvfb the
program gets a session bus of its own, as a desktop session has (without one, the first window any Qt program shows
waits for the bus library's attempt to start one; --no-session-bus measures that), and the X server is not reset
when the program, its only client, ends, and has served one start (not reported) before the first: a desktop's
display server stays up between programs.
Each run starts half a second after the last one ended, when the X server has let go of that one's
windows. The splash is up by the start-up log's first line. Prints every run and the medians of both kinds.
"""
import argparse
import datetime
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import time
from userfolders import freshuserfolders, keepuserfolders, prepareuserfolders

FIRST_FRAME = "Primo disegno del cielo completato"


def dropcaches():
    subprocess.run(["sync"], check=False)
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def logtime(line, started):
    """The UTC time of day of a log line as seconds since the epoch, on the day the run started."""
    h, m, rest = line.strip().split(":")
    s, ms = rest.split(".")
    day = datetime.datetime.fromtimestamp(started, datetime.timezone.utc).replace(hour=0, minute=0, second=0,
                                                                                    microsecond=0)
    t = day.timestamp() + int(h) * 3600 + int(m) * 60 + int(s) + int(ms) / 1000.0
    if t < started - 43200:  # past midnight
        t += 86400
    return t


def cputime(pid):
    """User and system CPU seconds the process has used so far (a figure that other work on the machine
    does not inflate)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf(os.sysconf_names["SC_CLK_TCK"])
    return (int(fields[11]) + int(fields[12])) / ticks


def onerun(program, root, env, cold, first, freshfolders):
    prepareuserfolders(root, env, first, freshfolders)
    if cold:
        dropcaches()
    log = os.path.join(root, "data", "quilmar", "start.log")
    started = time.time()
    process = subprocess.Popen([program], env=env, cwd=root, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while time.time() - started < 120:
            if os.path.exists(log):
                lines = open(log, encoding="utf-8", errors="replace").read().splitlines()
                if FIRST_FRAME in lines:
                    i = lines.index(FIRST_FRAME)
                    return (logtime(lines[i - 1], started) - started, logtime(lines[0], started) - started,
                            cputime(process.pid))
            if process.poll() is not None:
                raise RuntimeError(f"the program ended with {process.returncode} before its first frame")
            time.sleep(0.005)
        raise RuntimeError("no first frame within 120 s")
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
        process.wait(timeout=60)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program", nargs="?", default="build/release/bin/quilmar")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--first-starts", type=int, default=1)
    parser.add_argument("--cold", action="store_true")
    parser.add_argument("--xvfb", action="store_true")
    parser.add_argument("--no-session-bus", action="store_true")
    parser.add_argument("--fresh-folders", action="store_true")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    root, env = freshuserfolders("quilmar-startup-")
    xvfb = None
    bus = None
    if args.xvfb:
        readfd, writefd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writefd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                                 "-noreset"], pass_fds=(writefd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writefd)
        select.select([readfd], [], [], 30)
        env["DISPLAY"] = ":" + os.read(readfd, 32).decode().strip()
        env.pop("QT_QPA_PLATFORM", None)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        if not args.no_session_bus:
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True)
            env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    else:
        env["QT_QPA_PLATFORM"] = "offscreen"
    try:
        # A start that is not reported, with a cache folder of its own: the display server has served a program
        # before the first start ever, as a desktop's has.
        if args.xvfb:
            onerun(program, root, dict(env, XDG_CACHE_HOME=os.path.join(root, "warmup")), args.cold, True, True)
            shutil.rmtree(os.path.join(root, "warmup"), ignore_errors=True)
            time.sleep(0.5)
        firsts = max(1, min(args.first_starts, args.runs - 1))
        spacing = args.runs // firsts
        results, cpus, splashes, kinds = [], [], [], []
        for run in range(args.runs):
            if run > 0:
                time.sleep(0.5)
            first = run % spacing == 0 and run // spacing < firsts
            total, firstline, cpu = onerun(program, root, env, args.cold, first, args.fresh_folders)
            if first:
                keepuserfolders(root)
            results.append(total)
            cpus.append(cpu)
            splashes.append(firstline)
            kinds.append(first)
            kind = "first start (derived tables built)" if first else "warm" if not args.cold else "cold"
            print(f"run {run:2d}: {total * 1000:7.1f} ms to the first frame "
                  f"(first log line after {firstline * 1000:6.1f} ms, CPU {cpu * 1000:6.0f} ms)  {kind}")

        def medians(first):
            chosen = [i for i in range(len(results)) if kinds[i] == first]
            return (len(chosen), statistics.median(results[i] for i in chosen) * 1000,
                    statistics.median(cpus[i] for i in chosen) * 1000,
                    statistics.median(splashes[i] for i in chosen) * 1000)

        n, total, cpu, splash = medians(False)
        print(f"median of {n} warm runs: {total:.1f} ms (CPU {cpu:.0f} ms, splash {splash:.1f} ms)", end="; ")
        n, firsttotal, cpu, splash = medians(True)
        print(f"first start{' (median of %d)' % n if n > 1 else ''}: {firsttotal:.1f} ms (CPU {cpu:.0f} ms, splash "
              f"{splash:.1f} ms), {firsttotal / total:.2f} x warm; load average {os.getloadavg()[0]:.1f}")
    finally:
        if bus:
            bus.terminate()
        if xvfb:
            xvfb.terminate()
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
