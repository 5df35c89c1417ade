#!/usr/bin/env bash
# Regenerates the Moon-orientation series from JPL DE405 and checks that it equals the committed
# datagen/static/dati/moonorient.txt byte for byte. Takes about two minutes on a Release build.
#
#   scripts/check-moon-table.sh        (after scripts/run.sh, or any Release configuration in build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target fitmoonorientation >/dev/null
dir="$(scripts/fetch-debian-package.sh build/catalogues casacore-data-jpl-de405 \
  ./usr/share/casacore/data/ephemerides/DE405)"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
build/release/bin/fitmoonorientation "$dir/usr/share/casacore/data/ephemerides/DE405" >"$out"
if cmp -s "$out" datagen/static/dati/moonorient.txt; then
  echo "check-moon-table.sh: the generator reproduces datagen/static/dati/moonorient.txt"
else
  diff "$out" datagen/static/dati/moonorient.txt | head -20 >&2
  echo "check-moon-table.sh: the regenerated table differs from the committed one" >&2
  exit 1
fi
