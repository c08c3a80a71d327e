#!/usr/bin/env bash
# The traffic window "报文记录" during a Modbus RTU exchange with the virtual device, under Xvfb:
# saves a screenshot of the screen as docs/traffic.png (or $1).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/traffic.png}")
build=${BUILD_DIR:-build}
cmake --build "$build" --target traffic_driver velmora-device -j2 >/dev/null
driver=$(realpath "$build/tests/app/traffic_driver")
device=$(realpath "$build/device/velmora-device")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$(dirname "$out")"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    set -euo pipefail
    cd "$1"
    "$2" --mode modbus >device.out 2>device.err & device=$!
    for _ in $(seq 50); do [ -s device.out ] && break; sleep 0.1; done
    port=$(head -1 device.out)
    "$3" "$port" >driver.out 2>driver.err & driver=$!
    for _ in $(seq 200); do grep -q shown driver.out && break; sleep 0.1; done
    if ! grep -q shown driver.out; then cat driver.out driver.err >&2; exit 1; fi
    import -window root "$4"
    kill "$driver" "$device" 2>/dev/null || true
    wait "$driver" 2>/dev/null || true
    wait "$device" 2>/dev/null || true
' _ "$work" "$device" "$driver" "$out"
echo "saved $out"
