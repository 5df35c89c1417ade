#!/usr/bin/env bash
# Builds "dati\asteroid.tab" and "dati\comet.tab" from the JPL element lists of Debian's kstars-data package
# (fetched without installation) with the program's own importers, the comets' absolute magnitudes and slopes
# from the MPC's values in stellarium-data's comet list where it has them. Called by the build
# (datagen/CMakeLists.txt).
#
#   scripts/minorbodydata.sh --gen MINORBODYGEN --cache DIR --work DIR --out DIR
#
# When the package cannot be had (no network) the tables are not built and the build goes on: the program
# then starts with empty asteroid and comet databases. Any other failure fails the build.
set -uo pipefail
. "$(dirname "$0")/args.sh"
gen="" cache="" work="" out=""
parseargs minorbodydata.sh gen cache work out -- "$@"
requireargs minorbodydata.sh gen cache work out
mkdir -p "$work" "$out" || exit 1

dir="$("$(dirname "$0")/fetch-debian-package.sh" "$cache" kstars-data \
  ./usr/share/kstars/asteroids.dat ./usr/share/kstars/comets.dat ./usr/share/doc/kstars-data/copyright)"
status=$?
if [ $status -eq 1 ]; then
  echo "minorbodydata.sh: asteroid and comet tables not built (kstars-data unavailable)" >&2
  exit 0
fi
[ $status -ne 0 ] && exit 1
# The comets' magnitudes: without stellarium-data the comets keep the JPL list's M1 with the usual slope.
magnitudes=()
ini=./usr/share/stellarium/data/ssystem_1000comets.ini
sdir="$("$(dirname "$0")/fetch-debian-package.sh" "$cache" stellarium-data "$ini" \
  ./usr/share/doc/stellarium-data/copyright)"
status=$?
[ $status -eq 0 ] && magnitudes=("$sdir/$ini")
[ $status -eq 1 ] && echo "minorbodydata.sh: comet magnitudes of stellarium-data unavailable" >&2
[ $status -gt 1 ] && exit 1
ASAN_OPTIONS=detect_leaks=0 "$gen" "$dir/usr/share/kstars/asteroids.dat" "$dir/usr/share/kstars/comets.dat" "$work" "$out" \
  "${magnitudes[@]}" &&
  { cat "$dir/.complete"; [ $status -eq 0 ] && cat "$sdir/.complete"; true; } > "$work/sources.txt"
