#!/usr/bin/env python3
"""Before/after comparison of the frames of bench/chart's scenes, byte for byte.

  bench/chart/sameframes.py BEFORE/chartrender AFTER/chartrender [OUTDIR]

Each chartrender (tests/chart/headless/chartrender.cpp, with its own data folder beside it) draws the scenes of
bench/chart/chart_bench.cpp - wide, deep, negative, A-grids, B-milkyway, C-fisheye, D-deepsky, E-dslabels,
F-firstnames, G-first4k, and C-fisheye-10 (StarsFullSky's whole sky at the star limit of 10 mag) - with the same
keys; the PNG files are written to OUTDIR (a temporary folder when not given) and compared byte for byte. Prints each scene's verdict; exit status 0 when every frame is the same.
The frames are drawn on one processor and then again on several (QUILMAR_BENCH_CPUS taskset list, default the
processors this process may use). With
QUILMAR_FRAMES_4K=1 every scene up to F is drawn at 3840 x 2160 as well (bench/chart's Frame4K scenes).
"""
import filecmp
import os
import subprocess
import sys
import tempfile

BASE = ["width=1920", "height=1080", "az=160", "alt=40"]
DEEPSKY = ["deepsky=1", "darknebulae=1", "unknownmag=1", "bigclusters=1", "catalogfilter=0", "bysize=1"]
SCENES = {
    "wide": BASE + ["twilight=1"],
    "deep": BASE + ["twilight=1", "zoom=250"],
    "negative": BASE + ["twilight=1", "background=FFFFFF"],
    "A-grids": BASE + ["twilight=0", "equatorial=3", "eclipticgrid=1", "galacticgrid=1", "galactic=1", "altaz=1",
                       "names=1", "bayer=1"],
    "B-milkyway": ["width=1920", "height=1080", "twilight=0", "zoom=99", "projection=0", "az=315", "alt=25",
                   "magoffset=500", "dsoffset=500"],
    "C-fisheye": ["width=1920", "height=1080", "twilight=0", "zoom=0", "projection=2", "az=0", "alt=90"],
    "D-deepsky": BASE + ["twilight=0"] + DEEPSKY,
    "E-dslabels": BASE + ["twilight=0", "dslabels=1"] + DEEPSKY,
    "F-firstnames": ["width=1920", "height=1080", "twilight=0", "az=180", "alt=45", "names=1", "figures=1",
                     "constnames=1", "dslabels=3"],
    "G-first4k": ["width=3840", "height=2160", "twilight=0", "az=180", "alt=45"],
    # bench/chart's StarsFullSky at the limit of 10 mag: every sprite of the faint stars.
    "C-fisheye-10": ["width=1920", "height=1080", "twilight=0", "zoom=0", "projection=2", "az=0", "alt=90",
                     "magoffset=496", "deepsky=0"],
}
if os.environ.get("QUILMAR_FRAMES_4K") == "1":
    for _name, _keys in list(SCENES.items())[:-2]:
        SCENES[_name + "-4k"] = [k for k in _keys if not k.startswith(("width=", "height="))] + ["width=3840",
                                                                                              "height=2160"]


def render(tool, out, keys, cpus):
    command = ([] if cpus is None else ["taskset", "-c", cpus]) + [os.path.abspath(tool), out] + keys
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    before, after = sys.argv[1], sys.argv[2]
    outdir = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="quilmar-frames-")
    os.makedirs(outdir, exist_ok=True)
    cpus = os.environ.get("QUILMAR_BENCH_CPUS")
    first = str(sorted(os.sched_getaffinity(0))[0])
    different = 0
    for name, keys in SCENES.items():
        for threads, pin in (("one cpu", first), ("all cpus", cpus)):
            files = []
            for side, tool in (("before", before), ("after", after)):
                path = os.path.join(outdir, f"{name}-{'one' if pin == first else 'all'}-{side}.png")
                render(tool, path, keys, pin)
                files.append(path)
            same = filecmp.cmp(files[0], files[1], shallow=False)
            different += not same
            print(f"{name:13s} {threads:10s} {'same' if same else 'DIFFERENT'}  ({os.path.getsize(files[1])} bytes)")
    print(f"frames written to {outdir}; {different} different")
    return 1 if different else 0


if __name__ == "__main__":
    sys.exit(main())
