#!/usr/bin/python3
"""Reads the image writers' files back with an independent decoder (Pillow, Debian's python3-pil).

Usage: check_writers.py <raster_tests executable>

Runs the test WriterFiles.ForIndependentReader with QUILMAR_READBACK_DIR set, which writes a 37 x 23
test pattern as PNG, JPEG, BMP and TGA, then decodes each file with Pillow and compares it with the
pattern: PNG, BMP and TGA exactly, JPEG (quality 80) within a mean error of 2 levels and a largest error
of 16. When Pillow is missing it fails in CI (QUILMAR_REQUIRE_DATA or CI set: scripts/install-deps.sh
installs it) and exits 77 (skipped) elsewhere.
"""
import os
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    required = any(os.environ.get(name, "") not in ("", "0") for name in ("QUILMAR_REQUIRE_DATA", "CI"))
    print("Pillow (python3-pil) is not installed" + ("" if required else ": skipped"))
    sys.exit(1 if required else 77)

WIDTH, HEIGHT = 37, 23


def pattern(x, y):
    # The same pattern as imagefiles_test.cpp: red, green, blue.
    return ((40 + 3 * x) & 255, (20 + 4 * y) & 255, (200 - x - y) & 255)


def main():
    tests = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, QUILMAR_READBACK_DIR=folder)
        run = subprocess.run([tests, "--gtest_filter=WriterFiles.ForIndependentReader"], env=env,
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout, run.stderr)
            return 1
        failures = 0
        for name, exact in (("out.png", True), ("out.bmp", True), ("out.tga", True), ("out.jpg", False)):
            image = Image.open(os.path.join(folder, name))
            image.load()
            if image.size != (WIDTH, HEIGHT):
                print(f"{name}: size {image.size}, want {(WIDTH, HEIGHT)}")
                failures += 1
                continue
            rgb = image.convert("RGB")
            total, worst = 0, 0
            for y in range(HEIGHT):
                for x in range(WIDTH):
                    got, want = rgb.getpixel((x, y)), pattern(x, y)
                    for g, w in zip(got, want):
                        total += abs(g - w)
                        worst = max(worst, abs(g - w))
                    if exact and got != want:
                        print(f"{name}: pixel ({x}, {y}) is {got}, want {want}")
                        failures += 1
                        break
                if failures:
                    break
            mean = total / (WIDTH * HEIGHT * 3)
            if not exact and (mean >= 2.0 or worst > 16):
                print(f"{name}: mean error {mean:.2f}, largest {worst}")
                failures += 1
            print(f"{name}: {image.format} {image.mode}, mean error {mean:.3f}, largest {worst}")
        print(f"{4 - min(failures, 4)} passed, {min(failures, 4)} failed")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
