#!/usr/bin/env bash
# Builds "dati\surface.dat" from the planetary nomenclature table of Debian's stellarium-data package
# (usr/share/stellarium/data/nomenclature.dat, fetched without installation) with datagen/surface/surfacegen.
# Called by the build (datagen/CMakeLists.txt).
#
#   scripts/surfacedata.sh --gen SURFACEGEN --cache DIR --out DIR
#
# When the package cannot be had (no network) the file is not built and the build goes on: the chart then
# shows no surface feature names. Any other failure fails the build.
set -uo pipefail
. "$(dirname "$0")/args.sh"
gen="" cache="" out=""
parseargs surfacedata.sh gen cache out -- "$@"
requireargs surfacedata.sh gen cache out
mkdir -p "$out" || exit 1

dir="$("$(dirname "$0")/fetch-debian-package.sh" "$cache" stellarium-data \
  ./usr/share/stellarium/data/nomenclature.dat ./usr/share/doc/stellarium-data/copyright)"
status=$?
if [ $status -eq 1 ]; then
  echo "surfacedata.sh: dati/surface.dat not built (stellarium-data unavailable)" >&2
  exit 0
fi
[ $status -ne 0 ] && exit 1
ASAN_OPTIONS=detect_leaks=0 "$gen" "$dir/usr/share/stellarium/data/nomenclature.dat" "$out/surface.dat"
