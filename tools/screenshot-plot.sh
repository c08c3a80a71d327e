#!/usr/bin/env bash
# docs/plot.png: the window "波形显示" with velmora-device's four curves, drawn under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake --build "$build" --target plot_shot >/dev/null
out=${1:-docs/plot.png} # VELMORA_LANG=en: in English
xvfb-run -a -s "-screen 0 1280x800x24" "$build/bench/plot/plot_shot" "$out"
echo "$out"
