#!/usr/bin/env bash
# The window "文件传输" during a YMODEM send (1 MiB, shot at 40 %) to lrzsz's rb, under Xvfb at 1024x768:
# saves a screenshot of the screen as docs/transfer.png (or $1). rb runs on a socket pair that
# socat joins to a pseudo-terminal, which the program opens as its port.
#   tools/screenshot-transfer.sh [shot.png]   (BUILD_DIR: the build; VELMORA_LANG=en: in English;
#   SHOT_DISPLAY: the X display number to use, else xvfb-run picks a free one)
set -euo pipefail
out=$(realpath -m "${1:-docs/transfer.png}")
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
command -v rb >/dev/null || { echo "rb (lrzsz) is not installed" >&2; exit 1; }
cmake --build "$build" --target transfer_driver -j2 >/dev/null
driver=$(realpath "$build/tests/app/transfer_driver")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$(dirname "$out")" "$work/rb"
head -c 1048576 /dev/urandom >"$work/firmware.bin"
display=(-a)
[ -n "${SHOT_DISPLAY:-}" ] && display=(-n "$SHOT_DISPLAY")
xvfb-run "${display[@]}" -s "-screen 0 1024x768x24" bash -c '
    set -euo pipefail
    cd "$1"
    (cd rb && exec socat PTY,link="$1/port",raw,echo=0 EXEC:"rb -b") 2>socat.err & peer=$!
    for _ in $(seq 50); do [ -e port ] && break; sleep 0.1; done
    "$2" "$1/port" "$1/firmware.bin" >driver.out 2>driver.err & driver=$!
    for _ in $(seq 300); do grep -q shown driver.out && break; sleep 0.1; done
    if ! grep -q shown driver.out; then cat driver.out driver.err socat.err >&2; exit 1; fi
    import -window root "$3"
    kill "$driver" "$peer" 2>/dev/null || true
    wait "$driver" 2>/dev/null || true
    wait "$peer" 2>/dev/null || true
' _ "$work" "$driver" "$out"
echo "saved $out"
