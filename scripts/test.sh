#!/usr/bin/env bash
# Installs the dependencies, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the whole test suite. Extra arguments go to ctest (e.g. -R core); QUILMAR_JOBS limits parallel jobs.
# The build is clang's with the fuzzing instrumentation, so the same folder (build/test) also holds the fuzz
# programs: scripts/fuzz.sh runs them from it when QUILMAR_FUZZ_BUILD=build/test (as .ci/run does) instead of
# building the libraries a second time. The fuzz runs are not part of this script's tests.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILMAR_SANITIZE=ON -DQUILMAR_WERROR=ON \
  -DQUILMAR_SKY_DATA=reduced -DQUILMAR_FETCH_DATA=ON -DQUILMAR_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1"
SECONDS=0
cmake --build build/test -j "${QUILMAR_JOBS:-$(nproc)}"
echo "test.sh: the build took $((SECONDS / 60)) min $((SECONDS % 60)) s"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
SECONDS=0
status=0
# The tests wait more than they compute (the end-to-end programs under Xvfb): two more run at once than there are
# cores.
ctest --test-dir build/test --output-on-failure -j "${QUILMAR_JOBS:-$(($(nproc) + 2))}" -LE fuzz "$@" || status=$?
echo "test.sh: the tests took $((SECONDS / 60)) min $((SECONDS % 60)) s"
exit $status
