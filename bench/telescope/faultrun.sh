#!/usr/bin/env bash
# A longer fault run of the serial telescope drivers against the simulated mount, in the sanitizer test
# build: faults as given (default 10,000; the test suite runs 1,000). About 13 s per 1,000 faults on an idle
# machine. Usage: bench/telescope/faultrun.sh [faults]
set -euo pipefail
cd "$(dirname "$0")/../.."

faults="${1:-10000}"
if [ ! -f build/test/build.ninja ]; then
  echo "build/test is not configured: run scripts/test.sh once first" >&2
  exit 1
fi
cmake --build build/test -j "${QUILMAR_JOBS:-4}" --target telescope_tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
uptime
QUILMAR_TELESCOPE_FAULTS="$faults" build/test/bin/telescope_tests \
  --gtest_filter='FaultRun.AThousandMountFaultsAcrossTheSerialDrivers'
