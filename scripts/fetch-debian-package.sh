#!/usr/bin/env bash
# Fetches files of a Debian package without installing it: apt-get download, then only the requested members
# are extracted into a cache folder kept by package version. Prints the folder that holds them.
#
#   scripts/fetch-debian-package.sh CACHE PACKAGE MEMBER...     (members as ./usr/share/...)
#
# Exit status: 0 done; 1 the package cannot be had (no network, apt does not know it); 2 any other failure.
# Members already extracted are not fetched again; a member asked for later is added to the same folder.
set -uo pipefail
[ $# -ge 3 ] || { echo "usage: fetch-debian-package.sh CACHE PACKAGE MEMBER..." >&2; exit 2; }
cache="$1" pkg="$2"
shift 2
mkdir -p "$cache" || exit 2
# One fetch of a package at a time (parallel build steps may ask for the same package).
exec 9>"$cache/$pkg.lock" && flock 9 || exit 2

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo -n)

# The version apt would download now (empty when apt does not know the package).
candidate() {
  apt-cache policy "$1" 2>/dev/null | awk '/Candidate:/ { if ($2 != "(none)") print $2 }'
}

have_all() {
  local m
  for m in "$@"; do [ -e "$dir/$m" ] || return 1; done
}

version="$(candidate "$pkg")"
if [ -z "$version" ]; then
  # The package lists may be missing on a fresh machine: read them once.
  "${as_root[@]}" apt-get update -qq >/dev/null 2>&1 || true
  version="$(candidate "$pkg")"
fi
if [ -z "$version" ]; then
  # Offline: an earlier extraction of any version that holds the members will do.
  for dir in $(ls -d "$cache/${pkg}_"*/ 2>/dev/null | sort -Vr); do
    dir="${dir%/}"
    if [ -f "$dir/.complete" ] && have_all "$@"; then
      echo "$dir"
      exit 0
    fi
  done
  echo "apt does not know the package $pkg" >&2
  exit 1
fi

dir="$cache/${pkg}_${version//:/%3a}"
if [ -f "$dir/.complete" ] && have_all "$@"; then
  echo "$dir"
  exit 0
fi

# The package itself is kept beside the folder, so that members asked for later are taken from it without a
# second download.
deb="$cache/${pkg}_${version//:/%3a}.deb"
if ! dpkg-deb --info "$deb" >/dev/null 2>&1; then
  tmp="$(mktemp -d "$cache/download.XXXXXX")" || exit 2
  trap 'rm -rf "$tmp"' EXIT
  sandbox=()
  [ "$(id -u)" -eq 0 ] && sandbox=(-o APT::Sandbox::User=root)
  # A large package takes a while: say what is fetched and, every few seconds, how far it is (the build shows
  # these steps' output as it comes).
  size="$(apt-cache show --no-all-versions "$pkg=$version" 2>/dev/null | awk '/^Size:/ { print $2; exit }')"
  megabytes() { awk -v bytes="$1" 'BEGIN { printf "%.1f", bytes / 1048576 }'; }
  echo "Downloading $pkg $version (${size:+$(megabytes "$size") MB, }from the Debian package registry)" >&2
  (cd "$tmp" && exec apt-get download -qq "${sandbox[@]}" "$pkg=$version" >&2) &
  download=$!
  ticks=0
  while kill -0 "$download" 2>/dev/null; do
    sleep 1
    ticks=$((ticks + 1))
    if [ $((ticks % 5)) -eq 0 ] && [ -n "$size" ]; then
      got="$(du -sb "$tmp" 2>/dev/null | awk '{ print $1 }')"
      echo "  $pkg: $(megabytes "${got:-0}") of $(megabytes "$size") MB" >&2
    fi
  done
  if ! wait "$download"; then
    echo "apt-get download $pkg=$version failed" >&2
    exit 1
  fi
  downloaded="$(ls "$tmp"/*.deb 2>/dev/null | head -n 1)"
  [ -n "$downloaded" ] && mv -f "$downloaded" "$deb" || { echo "apt-get download $pkg=$version gave no package" >&2; exit 2; }
fi
mkdir -p "$dir" || exit 2
rm -f "$dir/.complete"
if ! dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$dir" "$@"; then
  echo "extracting $* from $pkg failed" >&2
  exit 2
fi
echo "$pkg $version" > "$dir/.complete"
echo "$dir"
