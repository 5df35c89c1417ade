#!/usr/bin/env bash
# Installs the dependencies, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the whole test suite. Extra arguments go to ctest (e.g. -R core); QUILMAR_JOBS limits parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILMAR_SANITIZE=ON -DQUILMAR_WERROR=ON \
  -DQUILMAR_SKY_DATA=reduced -DQUILMAR_FETCH_DATA=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
SECONDS=0
cmake --build build/test -j "${QUILMAR_JOBS:-$(nproc)}"
echo "test.sh: the build took $((SECONDS / 60)) min $((SECONDS % 60)) s"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
SECONDS=0
status=0
ctest --test-dir build/test --output-on-failure -j "${QUILMAR_JOBS:-$(nproc)}" "$@" || status=$?
echo "test.sh: the tests took $((SECONDS / 60)) min $((SECONDS % 60)) s"
exit $status
