#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60), starting from
# the seed corpus committed under tests/fuzz/<target>/. New inputs go to a scratch corpus, not into
# the repository. A crash leaves its input in build-fuzz/artifacts/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash tools/install-deps.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DVELMORA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)"
mkdir -p build-fuzz/artifacts
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
status=0
for target in build-fuzz/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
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
    grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' build-fuzz/"$name".log | tail -2
  fi
done
exit $status
