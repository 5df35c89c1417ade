#!/usr/bin/env bash
# Installs the dependencies, builds the program (Release) with its data folder and manual, nothing else (the
# tests and benchmarks are built by test.sh and the benchmark commands), and starts it. Arguments are
# passed to the program (for example --load_situation FILE), which starts in the caller's folder: a relative
# file name is the caller's.
set -euo pipefail
caller="$PWD"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILMAR_FETCH_DATA=ON
cmake --build build/release --target quilmar_run

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Quilmar is built (build/release/bin/quilmar) but there is no display to open its window on." >&2
  echo "Run it from a desktop session, or under a virtual one: xvfb-run -a build/release/bin/quilmar" >&2
  exit 1
fi
cd "$caller"
exec "$root/build/release/bin/quilmar" "$@"
