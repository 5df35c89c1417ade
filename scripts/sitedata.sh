#!/usr/bin/env bash
# Builds "dati\location.dat" from the city table of Debian's kstars-data package (usr/share/kstars/
# citydb.sqlite, fetched without installation) and the observatory list datagen/sites/observatories.txt
# with datagen/sites/locationgen. Called by the build (datagen/CMakeLists.txt).
#
#   scripts/sitedata.sh --gen LOCATIONGEN --cache DIR --observatories FILE --out DIR
#
# When the package cannot be had (no network) the file holds the observatories alone and the build goes on.
# Any other failure fails the build.
set -uo pipefail
. "$(dirname "$0")/args.sh"
gen="" cache="" observatories="" out=""
parseargs sitedata.sh gen cache observatories out -- "$@"
requireargs sitedata.sh gen cache observatories out
mkdir -p "$out" || exit 1

dir="$("$(dirname "$0")/fetch-debian-package.sh" "$cache" kstars-data \
  ./usr/share/kstars/citydb.sqlite ./usr/share/doc/kstars-data/copyright)"
status=$?
cities="$dir/usr/share/kstars/citydb.sqlite"
if [ $status -eq 1 ]; then
  echo "sitedata.sh: kstars-data unavailable, dati/location.dat holds the observatories only" >&2
  cities=-
elif [ $status -ne 0 ]; then
  exit 1
fi
ASAN_OPTIONS=detect_leaks=0 "$gen" "$cities" "$observatories" "$out/location.dat"
