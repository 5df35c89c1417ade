#!/usr/bin/env bash
# Builds the Earth map pictures "dati\earth_2.jpg", "dati\earth_3.jpg" and "dati\earth_4.jpg": fetches the Blue
# Marble map of Debian's marble-qt-data (apt-get download, no installation) into the cache folder kept by package
# version and runs earthmapgen on it. Called by the build (datagen/CMakeLists.txt).
#
#   scripts/earthmapdata.sh --gen EXE --cache DIR --out DIR
#
# When the package cannot be had (no network, no package lists) earthmapgen writes its plain stand-in maps. Any
# other failure fails the build.
set -uo pipefail

. "$(dirname "$0")/args.sh"
gen="" cache="" out=""
parseargs earthmapdata.sh gen cache out -- "$@"
requireargs earthmapdata.sh gen cache out
mkdir -p "$cache" "$out" || exit 1

folder="$("$(dirname "$0")/fetch-debian-package.sh" "$cache" marble-qt-data \
  ./usr/share/marble/data/maps/earth/bluemarble/bluemarble.jpg \
  ./usr/share/marble/data/maps/earth/bluemarble/bluemarble.dgml \
  ./usr/share/doc/marble-qt-data/copyright 2>"$cache/fetch-earthmaps.log")"
status=$?
args=(--out "$out")
if [ $status -eq 0 ]; then
  args+=(--marble "$(cd "$folder" && pwd)/usr/share")
elif [ $status -eq 1 ]; then
  echo "earthmapdata.sh: marble-qt-data unavailable ($(tail -n 1 "$cache/fetch-earthmaps.log")): stand-in maps" >&2
else
  cat "$cache/fetch-earthmaps.log" >&2
  exit 1
fi
exec "$gen" "${args[@]}"
