#!/usr/bin/env bash
# Shows the pixel plot of a colour gradient on a virtual X display, saves a screenshot of the
# whole screen and checks some of its pixels.
#   tools/plot-screenshot.sh [shot.png]      BUILD_DIR: the build to use (default build)
# The gradient is 256 x 129: red grows to the right, blue shrinks, green grows downwards, and the
# last row stops after 100 pixels, so the rest of that row must show the white screen behind.
set -euo pipefail
out=$(realpath -m "${1:-shot.png}")
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
width=256
rows=128
last_row=100

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target plot_driver -j2 >/dev/null
driver=$(realpath "$build/tests/plot/plot_driver")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The RGB565 value of pixel (c, r), written as the capture file holds it: low byte, high byte,
# a blank after each pair.
colour_value() { # column row
    local red=$(($1 * 32 / width)) green=$(($2 * 64 / (rows + 1)))
    echo $(((red << 11) | (green << 5) | (31 - red)))
}
expected_pixel() { # column row
    local v
    v=$(colour_value "$1" "$2")
    echo "srgb($(((v >> 11) * 8)),$((((v >> 5) & 63) * 4)),$(((v & 31) * 8)))"
}
awk -v W=$width -v H=$rows -v L=$last_row 'BEGIN {
    for (r = 0; r <= H; r++)
        for (c = 0; c < W && (r < H || c < L); c++) {
            red = int(c * 32 / W); v = red * 2048 + int(r * 64 / (H + 1)) * 32 + (31 - red)
            printf "%02X %02X ", v % 256, int(v / 256)
        }
}' >"$work/Tmp.txt"

# On the virtual display: start the plot, wait until it has painted, take the screenshot.
xvfb-run -a -s "-screen 0 1024x768x24 -wr" bash -c '
    cd "$1"
    "$2" "$3" "$4" >driver.out 2>driver.err &
    pid=$!
    for _ in $(seq 150); do
        grep -q shown driver.out && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if ! grep -q shown driver.out; then
        cat driver.out driver.err >&2
        kill "$pid" 2>/dev/null || true
        exit 1
    fi
    import -window root "$5"
    kill "$pid"
    wait "$pid" || true
' _ "$work" "$driver" $((rows + 1)) $width "$out"

failures=0
check() { # x y expected
    local seen
    seen=$(convert "$out" -format "%[pixel:p{$1,$2}]" info:)
    printf '(%d, %d): %s, expected %s\n' "$1" "$2" "$seen" "$3"
    [ "$seen" = "$3" ] || failures=$((failures + 1))
}
for point in "0 0" "10 5" "128 64" "255 0" "0 127" "255 127" "99 128"; do
    read -r x y <<<"$point"
    check "$x" "$y" "$(expected_pixel "$x" "$y")"
done
check 100 128 "srgb(255,255,255)"
check 256 0 "srgb(255,255,255)"
check 0 129 "srgb(255,255,255)"
echo "screenshot: $out"
[ "$failures" -eq 0 ] || { echo "$failures pixel(s) differ" >&2; exit 1; }
