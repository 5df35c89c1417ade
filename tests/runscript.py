#!/usr/bin/env python3
"""runscript.py SOURCE_DIR: scripts/run.sh starts the program in the caller's folder with the arguments as
given, so that a relative file name ("--load_situation zoomed.vsit") is the caller's file.

The script runs from a copy of the project's scripts folder in a temporary project whose installer, cmake and
program are stand-ins: the installer and cmake do nothing, the program writes its current folder and its arguments
into a file. Exit status 0 when the program started in the caller's folder with the caller's arguments."""
import os
import shutil
import stat
import subprocess
import sys
import tempfile


def executable(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def main():
    source = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="quilmar-runsh-") as tmp:
        root = os.path.join(tmp, "project")
        os.makedirs(os.path.join(root, "scripts"))
        shutil.copy(os.path.join(source, "scripts", "run.sh"), os.path.join(root, "scripts", "run.sh"))
        executable(os.path.join(root, "scripts", "install-deps.sh"), "exit 0\n")
        report = os.path.join(tmp, "started.txt")
        executable(os.path.join(root, "build", "release", "bin", "quilmar"),
                   f'{{ pwd; for a in "$@"; do echo "$a"; done; }} > "{report}"\n')
        tools = os.path.join(tmp, "tools")
        executable(os.path.join(tools, "cmake"), "exit 0\n")
        caller = os.path.join(tmp, "caller")
        os.makedirs(caller)
        env = dict(os.environ, PATH=tools + os.pathsep + os.environ.get("PATH", ""), DISPLAY=":99")
        args = ["--load_situation", "zoomed.vsit"]
        run = subprocess.run([os.path.join("..", "project", "scripts", "run.sh"), *args], cwd=caller, env=env,
                             capture_output=True, text=True, timeout=60)
        if run.returncode != 0 or not os.path.exists(report):
            print(f"runscript: run.sh ended with {run.returncode} without starting the program:\n{run.stderr}")
            return 1
        lines = open(report).read().splitlines()
        want = [os.path.realpath(caller), *args]
        got = [os.path.realpath(lines[0]), *lines[1:]] if lines else []
        if got != want:
            print(f"runscript: the program started as {got}, not {want}")
            return 1
        print(f"runscript: the program starts in the caller's folder with {args}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
