#!/usr/bin/env bash
# Removes an installation made with `cmake --install BUILD_DIR --prefix PREFIX`: every file and link the
# install manifest of BUILD_DIR lists (the program, its data and help folders, the bin link, the menu entry,
# the file types and icons), the folders that held only them, the same desktop files that
# "quilmar --associate_files" wrote into the user's XDG data folder, and the cache of tables made from the data
# ($XDG_CACHE_HOME/quilmar); then refreshes the desktop's caches so that no type or entry of Quilmar is left.
# The user's own files (situations, scripts, settings) stay, unless --purge is given.
#
#   scripts/uninstall.sh [--purge] [BUILD_DIR]     (BUILD_DIR: build/release by default)
set -euo pipefail
cd "$(dirname "$0")/.."

purge=0
if [ "${1:-}" = "--purge" ]; then purge=1; shift; fi
[ $# -le 1 ] || { echo "usage: scripts/uninstall.sh [--purge] [BUILD_DIR]" >&2; exit 2; }
build="${1:-build/release}"
manifest="$build/install_manifest.txt"
[ -f "$manifest" ] || { echo "uninstall: $manifest does not exist: nothing was installed from $build" >&2; exit 1; }

# The prefix is where the manifest put the program.
program="$(grep -m1 '/lib/quilmar/quilmar$' "$manifest" || true)"
[ -n "$program" ] || { echo "uninstall: $manifest names no installed program" >&2; exit 1; }
prefix="${program%/lib/quilmar/quilmar}"
datahome="${XDG_DATA_HOME:-$HOME/.local/share}"
datahome="${datahome%/}"

# Removes a file, then each parent folder it leaves empty, up to (not including) the folder $2.
remove() {
  local file="$1" top="$2" dir
  [ -e "$file" ] || [ -L "$file" ] || return 0
  rm -f -- "$file"
  dir="$(dirname -- "$file")"
  while [ "$dir" != "$top" ] && [ "${dir#"$top"/}" != "$dir" ] && rmdir -- "$dir" 2>/dev/null; do
    dir="$(dirname -- "$dir")"
  done
}

removed=0
shares=()
# (cmake writes the manifest's last line without a line break.)
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  remove "$file" "$prefix"
  removed=$((removed + 1))
  # What the installation put under share/, "--associate_files" writes under the user's data folder.
  case "$file" in
    "$prefix/share/"*) shares+=("${file#"$prefix/share/"}") ;;
  esac
done < "$manifest"
# The help folder is installed even when empty.
rmdir -- "$prefix/lib/quilmar/help" "$prefix/lib/quilmar" 2>/dev/null || true
for relative in "${shares[@]}"; do
  remove "$datahome/$relative" "$datahome"
done

# The desktop's caches, where the installation or the registration refreshed them.
for share in "$prefix/share" "$datahome"; do
  if [ -d "$share/mime" ] && command -v update-mime-database >/dev/null 2>&1; then
    # Without its packages folder the tool leaves the old database as it was: an empty one clears it.
    mkdir -p "$share/mime/packages"
    update-mime-database "$share/mime" >/dev/null 2>&1 || true
    rmdir -- "$share/mime/packages" 2>/dev/null || true
  fi
  if [ -d "$share/applications" ] && command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$share/applications" >/dev/null 2>&1 || true
  fi
done

cache="${XDG_CACHE_HOME:-$HOME/.cache}/quilmar"
rm -rf -- "$cache"
rm -f -- "$manifest"
echo "uninstall: removed $removed files of the installation in $prefix, the file types and menu entries, and $cache"

userdata="$datahome/quilmar"
config="${XDG_CONFIG_HOME:-$HOME/.config}/quilmar"
if [ "$purge" -eq 1 ]; then
  rm -rf -- "$userdata" "$config"
  echo "uninstall: removed your situations, scripts and settings ($userdata, $config)"
elif [ -e "$userdata" ] || [ -e "$config" ]; then
  echo "uninstall: your situations, scripts and settings stay in $userdata and $config" \
       "(scripts/uninstall.sh --purge removes them too)"
fi
