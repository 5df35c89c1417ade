#!/usr/bin/python3
"""Reads the chart's PDF and SVG files back with independent readers.

Usage: check_vector.py <shell_tests executable> [folder to keep the files and the rendered pages in]

Runs the test PrintedChart.VectorFilesForIndependentReaders with QUILMAR_READBACK_DIR set, which writes an A4
portrait PDF and SVG and an A4 landscape PDF of a chart over Milan. Then:
- pdftoppm (poppler-utils) renders each PDF page at 50 dpi; the page is A4 (413 x 585 or 585 x 413 pixels),
  the chart area holds star discs (dark ink on the white paper) and the legend strip holds ink; on a page
  low over the horizon the ground is hatched (some ink, far from solid black) under a white sky;
- pdftotext finds the legend's captions and footer ("Stelle", "Galassie", "Mag. limite");
- Python's XML parser reads the SVG: its view box is the page in 0.1 mm, it holds many filled shapes (the
  stars and the legend's discs) and the legend's texts;
- Pillow decodes the picture export's JPEG, BMP, TGA and PNG files of 301 x 157 pixels.
Exits 77 (skipped) when the sky data are not built or poppler-utils is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

try:
    from PIL import Image
except ImportError:
    Image = None


def render(pdf, prefix):
    subprocess.run(["pdftoppm", "-r", "50", "-png", "-singlefile", pdf, prefix], check=True)
    return prefix + ".png"


def inked(image, box):
    x0, y0, x1, y1 = box
    n = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            r, g, b = image.getpixel((x, y))[:3]
            n += (r, g, b) != (255, 255, 255)
    return n


def check_pdf(path, landscape, failures, keep):
    name = os.path.basename(path)
    text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True, check=True).stdout
    for word in ("Stelle", "Galassie", "Comete", "Mag. limite", "Centro"):
        if word not in text:
            failures.append(f"{name}: no text {word!r}")
    if Image is None:
        return
    png = render(path, os.path.join(keep, name[:-4]))
    image = Image.open(png).convert("RGB")
    want = (585, 413) if landscape else (413, 585)
    if abs(image.size[0] - want[0]) > 1 or abs(image.size[1] - want[1]) > 1:
        failures.append(f"{name}: page {image.size}, want {want}")
        return
    w, h = image.size
    # The strip is 30 mm deep: 59 pixels at 50 dpi.
    chart = (0, 0, w - 62, h) if landscape else (0, 0, w, h - 62)
    legend = (w - 57, 0, w, h) if landscape else (0, h - 57, w, h)
    if inked(image, chart) < 100:
        failures.append(f"{name}: the chart area is empty")
    if inked(image, legend) < 300:
        failures.append(f"{name}: the legend strip is empty")


def darkness(image, box):
    """Mean ink of the box: 0 white paper, 1 solid black."""
    grey = image.convert("L").crop(box)
    values = list(grey.getdata())
    return sum(255 - v for v in values) / (255.0 * len(values))


def check_horizon(path, failures, keep):
    """A landscape page low over the horizon: the ground below it is hatched, not covered in black."""
    if Image is None:
        return
    image = Image.open(render(path, os.path.join(keep, "horizon"))).convert("RGB")
    w, h = image.size
    chartwidth = w - 62
    ground = darkness(image, (0, h - h // 5, chartwidth, h))
    sky = darkness(image, (0, 0, chartwidth, h // 5))
    if not 0.03 < ground < 0.75:
        failures.append(f"horizon.pdf: the ground's ink is {ground:.2f}, want a hatch (0.03 .. 0.75)")
    if sky > 0.1:
        failures.append(f"horizon.pdf: the sky's ink is {sky:.2f}, want white paper with stars")


def check_svg(path, failures):
    tree = ET.parse(path)
    root = tree.getroot()
    ns = "{http://www.w3.org/2000/svg}"
    box = [float(v) for v in root.get("viewBox", "0 0 0 0").split()]
    if abs(box[2] - 2100) > 2 or abs(box[3] - 2970) > 2:
        failures.append(f"chart.svg: view box {box}, want 2100 x 2970")
    shapes = sum(1 for e in root.iter() if e.tag in (ns + "path", ns + "ellipse", ns + "circle", ns + "polygon",
                                                       ns + "polyline", ns + "rect", ns + "line"))
    if shapes < 200:
        failures.append(f"chart.svg: {shapes} shapes, want stars and the legend's symbols")
    texts = " ".join("".join(e.itertext()) for e in root.iter(ns + "text"))
    for word in ("Stelle", "Galassie", "Mag. limite"):
        if word not in texts:
            failures.append(f"chart.svg: no text {word!r}")


def check_pictures(folder, failures):
    if Image is None:
        return
    for name in ("picture.jpg", "picture.bmp", "picture.tga", "picture.png"):
        image = Image.open(os.path.join(folder, name))
        image.load()
        if image.size != (301, 157):
            failures.append(f"{name}: {image.size}, want (301, 157)")
        lit = sum(1 for p in image.convert("RGB").getdata() if max(p) > 60)
        if lit < 20:
            failures.append(f"{name}: {lit} lit pixels, want stars")


def main():
    if not shutil.which("pdftoppm") or not shutil.which("pdftotext"):
        print("poppler-utils is not installed: skipped")
        return 77
    tests = sys.argv[1]
    keep = sys.argv[2] if len(sys.argv) > 2 else None
    with tempfile.TemporaryDirectory() as folder:
        out = keep or folder
        os.makedirs(out, exist_ok=True)
        env = dict(os.environ, QUILMAR_READBACK_DIR=out, QT_QPA_PLATFORM="offscreen")
        run = subprocess.run([tests, "--gtest_filter=PrintedChart.VectorFilesForIndependentReaders:"
                              "ExportCommands.PicturesForIndependentReader"], env=env,
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout, run.stderr)
            return 1
        if "SKIPPED" in run.stdout and "sky data" in run.stdout:
            print("sky data not built: skipped")
            return 77
        failures = []
        check_pdf(os.path.join(out, "chart.pdf"), False, failures, out)
        check_pdf(os.path.join(out, "landscape.pdf"), True, failures, out)
        check_svg(os.path.join(out, "chart.svg"), failures)
        check_horizon(os.path.join(out, "horizon.pdf"), failures, out)
        check_pictures(out, failures)
    for f in failures:
        print(f)
    print("vector files read back" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
