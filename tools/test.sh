#!/usr/bin/env bash
# Installs every package, builds, and runs the whole test suite with CTest:
#   0. the English translation complete for the sources (tools/check-translations.sh);
#   1. the plain build, every test;
#   2. the Debian package, built and checked (tools/package.sh);
#   3. AddressSanitizer + UndefinedBehaviorSanitizer, every test;
#   4. ThreadSanitizer, the tests of the serial component, the port layer and the window;
#   5. every fuzz target for a bounded time (FUZZ_SECONDS, 20 by default).
# Any failure or sanitizer report fails the run. `--quick` runs stage 1 only.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tools/sanitizers/tsan.supp"

stage() { printf '\n=== %s (%s)\n' "$1" "$(date +%T)"; }

bash tools/install-deps.sh

stage "translations complete"
bash tools/check-translations.sh

stage "plain build and tests"
BUILD_DIR=build bash tools/build.sh
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300
[ "${1:-}" = "--quick" ] && exit 0

stage "Debian package"
bash tools/package.sh

stage "AddressSanitizer + UndefinedBehaviorSanitizer"
BUILD_DIR=build-asan BUILD_TYPE=Debug bash tools/build.sh -DVELMORA_SANITIZE=address -DVELMORA_BUILD_BENCH=OFF
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 600

stage "ThreadSanitizer"
# Only the suites it runs are built.
tsan_areas="serial portlayer traffic app faults"
BUILD_DIR=build-tsan BUILD_TYPE=Debug BUILD_TARGETS="$(printf '%s_tests ' $tsan_areas)" \
  bash tools/build.sh -DVELMORA_SANITIZE=thread -DVELMORA_BUILD_BENCH=OFF
for area in $tsan_areas; do
  ctest --test-dir "build-tsan/tests/$area" --output-on-failure -j"$jobs" --timeout 600
done

stage "fuzzing, ${FUZZ_SECONDS:-20} s a target"
bash tools/fuzz.sh "${FUZZ_SECONDS:-20}"

stage "all passed"
