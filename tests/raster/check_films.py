#!/usr/bin/python3
"""Reads the film writer's files back with independent tools (ffprobe and ffmpeg, Debian's ffmpeg).

Usage: check_films.py <raster_tests executable>

Runs the test FilmWriter.ForIndependentReader with QUILMAR_READBACK_DIR set, which writes two films of 3
frames of 160 x 120 pixels at 25 frames per second (Motion-JPEG and uncompressed), then checks with ffprobe
the codec, size, rate and frame count, that every packet is a key frame, and with ffmpeg that every frame
decodes (3 raw frames of 160 x 120 x 3 bytes). Exits 77 (skipped) when ffprobe is missing.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

WIDTH, HEIGHT, FRAMES = 160, 120, 3


def probe(path):
    run = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_streams", "-show_packets",
                          "-of", "json", path], capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError(f"ffprobe failed on {path}: {run.stderr}")
    return json.loads(run.stdout)


def decoded_bytes(path):
    run = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True)
    if run.returncode != 0 or run.stderr:
        raise RuntimeError(f"ffmpeg could not decode {path}: {run.stderr.decode(errors='replace')}")
    return run.stdout


def main():
    if not shutil.which("ffprobe") or not shutil.which("ffmpeg"):
        print("ffprobe/ffmpeg (ffmpeg) is not installed: skipped")
        return 77
    tests = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, QUILMAR_READBACK_DIR=folder)
        run = subprocess.run([tests, "--gtest_filter=FilmWriter.ForIndependentReader"], env=env,
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout, run.stderr)
            return 1
        for name, codec in (("mjpeg.avi", "mjpeg"), ("dib.avi", "rawvideo")):
            path = os.path.join(folder, name)
            info = probe(path)
            streams = info.get("streams", [])
            if len(streams) != 1:
                failures.append(f"{name}: {len(streams)} streams")
                continue
            s = streams[0]
            checks = {
                "codec": (s.get("codec_name"), codec),
                "width": (s.get("width"), WIDTH),
                "height": (s.get("height"), HEIGHT),
                "rate": (s.get("r_frame_rate"), "25/1"),
                "frames in the header": (s.get("nb_frames"), str(FRAMES)),
                "frames read": (s.get("nb_read_frames"), str(FRAMES)),
            }
            for what, (got, want) in checks.items():
                if got != want:
                    failures.append(f"{name}: {what} {got!r}, want {want!r}")
            packets = info.get("packets", [])
            if len(packets) != FRAMES:
                failures.append(f"{name}: {len(packets)} packets")
            for i, p in enumerate(packets):
                if "K" not in p.get("flags", ""):
                    failures.append(f"{name}: packet {i} is not a key frame ({p.get('flags')})")
            try:
                raw = decoded_bytes(path)
                if len(raw) != FRAMES * WIDTH * HEIGHT * 3:
                    failures.append(f"{name}: decoded {len(raw)} bytes, want {FRAMES * WIDTH * HEIGHT * 3}")
                else:
                    # The moving bar: frame k has white columns 8k .. 8k + 7 at the top row.
                    for k in range(FRAMES):
                        base = k * WIDTH * HEIGHT * 3
                        x = 8 * k + 4
                        r, g, b = raw[base + 3 * x: base + 3 * x + 3]
                        if min(r, g, b) < 230:
                            failures.append(f"{name}: frame {k} pixel ({x}, 0) is {(r, g, b)}, want white")
                        r, g, b = raw[base + 3 * 100: base + 3 * 100 + 3]
                        if not (30 <= r <= 50):
                            failures.append(f"{name}: frame {k} pixel (100, 0) red {r}, want 40")
                        # Frames arrive bottom-up: the top row shows the last row of the buffer (blue 3 x 119).
                        if abs(b - (3 * (HEIGHT - 1)) % 256) > 8:
                            failures.append(f"{name}: frame {k} pixel (100, 0) blue {b}, want {(3 * (HEIGHT - 1)) % 256}")
            except RuntimeError as e:
                failures.append(str(e))
    for f in failures:
        print(f)
    print("films read back" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
