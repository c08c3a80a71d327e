#!/usr/bin/env bash
# The console's figures (docs/performance.md): find, memory and key latency in one process, then
# the whole program at a steady line rate of coloured log lines with the console never used and
# with it open, beside GtkTerm (Debian's, VTE) in the same run, on a virtual X display.
#   tools/terminal-bench.sh [SECONDS]      BUILD_DIR: the build to use (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
seconds=${1:-20}
cmake --build "$build" -j4 --target velmora terminal_bench terminal_steady_bench >/dev/null
gtkterm=$(command -v gtkterm || true)
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1/bench/terminal/terminal_bench"
    for rate in 921600 115200; do
        "$1/bench/terminal/terminal_steady_bench" --program "$1/app/velmora" \
            ${2:+--gtkterm "$2"} --seconds "$3" --rate "$rate"
    done' _ "$build" "$gtkterm" "$seconds"
