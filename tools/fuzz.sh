#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60), starting from
# the seed corpus committed under tests/fuzz/<target>/. New inputs go to a scratch corpus under
# build-fuzz/corpus/, not into the repository, and are kept between runs. A crash leaves its
# input in build-fuzz/artifacts/ and fails the run.
#
#   tools/fuzz.sh [SECONDS [TARGET...]]     TARGET without the fuzz_ prefix, e.g. send_echo
#
# CI runs every target for 20 s (tools/test.sh, FUZZ_SECONDS). A longer run, one hour a target:
#   tools/fuzz.sh 3600
# Replay one input (a crash, or a corpus file) against its target:
#   build-fuzz/tests/fuzz/fuzz_<target> <file>
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
bash tools/install-deps.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVELMORA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)"
mkdir -p build-fuzz/artifacts
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

targets=()
if [ $# -gt 0 ]; then
  for name in "$@"; do targets+=("build-fuzz/tests/fuzz/fuzz_${name#fuzz_}"); done
else
  for target in build-fuzz/tests/fuzz/fuzz_*; do
    [ -x "$target" ] && [ -f "$target" ] && targets+=("$target")
  done
fi

status=0
for target in "${targets[@]}"; do
  if [ ! -x "$target" ]; then
    echo "no fuzz target $target" >&2
    status=1
    continue
  fi
  name=$(basename "$target")
  seeds="tests/fuzz/${name#fuzz_}"
  work="build-fuzz/corpus/$name"
  mkdir -p "$work"
  printf -- '--- %s, %s s\n' "$name" "$seconds"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix=build-fuzz/artifacts/"$name"- "$work" "$seeds" 2>build-fuzz/"$name".log; then
    tail -40 build-fuzz/"$name".log
    status=1
  else
    grep -E 'stat::number_of_executed_units|stat::average_exec_per_sec' build-fuzz/"$name".log
  fi
done
exit $status
