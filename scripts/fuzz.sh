#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and runs each
# for a bounded time. Usage:
#   scripts/fuzz.sh [seconds per target, default 60] [extra ctest args, e.g. -R name]
#   scripts/fuzz.sh --budget SECONDS [extra ctest args]   (the whole run's time, shared among the targets by
#                                                           the cores: each target gets at least 5 s)
# The build is out of the source tree, in build/fuzz or the folder $QUILMAR_FUZZ_BUILD names, and holds the fuzz
# programs and the libraries they link only; a folder that scripts/test.sh built (QUILMAR_FUZZ_BUILD=build/test)
# already holds them, and only the fuzz runs' time is set there, so nothing is built again; the packages are installed only when one is missing
# (scripts/install-deps.sh does nothing otherwise). $QUILMAR_JOBS sets the jobs of the build and the targets run
# at once (default: all cores); each target uses one core.
# A crash leaves its input in the build folder (crash-*) and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
budget=""
if [ "${1:-}" = "--budget" ]; then
  budget="${2:?--budget needs a number of seconds}"
  shift 2
  seconds=60
else
  seconds="${1:-60}"
  shift || true
fi
build="${QUILMAR_FUZZ_BUILD:-build/fuzz}"
jobs="${QUILMAR_JOBS:-$(nproc)}"

./scripts/install-deps.sh
testbuild=no
if grep -q '^QUILMAR_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null &&
   grep -q '^QUILMAR_TESTS:BOOL=ON' "$build/CMakeCache.txt"; then
  testbuild=yes
fi
configure() {
  if [ "$testbuild" = yes ]; then
    cmake -S . -B "$build" -DQUILMAR_FUZZ_SECONDS="$1" >/dev/null
    return
  fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUILMAR_FUZZ=ON -DQUILMAR_SANITIZE=ON -DQUILMAR_WERROR=ON -DQUILMAR_TESTS=OFF -DQUILMAR_BENCH=OFF \
    -DQUILMAR_SKY_DATA=off \
    -DQUILMAR_FUZZ_SECONDS="$1" >/dev/null
}
configure "$seconds"
if [ -n "$budget" ]; then
  targets=$(grep -c . "$build/fuzz-targets.txt")
  seconds=$(( budget * jobs / targets ))
  [ "$seconds" -ge 5 ] || seconds=5
  echo "fuzz.sh: $targets targets, $seconds s each, $jobs at once"
  configure "$seconds"
fi
cmake --build "$build" -j "$jobs" --target quilmar_fuzz
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The targets' scratch folders go into a temporary folder of this run, removed however the run ends (a target
# that crashes or times out skips its own clean-up).
TMPDIR="$(mktemp -d "${TMPDIR:-/tmp}/quilmar-fuzzrun-XXXXXX")"
export TMPDIR
trap 'rm -rf -- "$TMPDIR"' EXIT
ctest --test-dir "$build" -L fuzz --output-on-failure -j "$jobs" "$@"
