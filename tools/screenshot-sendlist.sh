#!/usr/bin/env bash
# Runs the send list against velmora-device in Modbus mode on a virtual X display and saves a
# screenshot of the screen: the main window at the left, "多条发送" at the right, running its
# requests in a loop paced by the device's answers, one of them to an address nobody answers.
#   tools/screenshot-sendlist.sh [shot.png]    (default docs/sendlist.png; BUILD_DIR: the build;
#   SHOT_SCREEN: the screen, 1476x556 by default; VELMORA_LANG=en: in English)
set -euo pipefail
out=$(realpath -m "${1:-docs/sendlist.png}")
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target sendlist_driver velmora-device -j2 >/dev/null
driver=$(realpath "$build/tests/app/sendlist_driver")

work=$(mktemp -d)
device=""
cleanup() {
  [ -n "$device" ] && kill -TERM "$device" 2>/dev/null && wait "$device" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$build/device/velmora-device" --mode modbus >"$work/device.out" &
device=$!
for _ in $(seq 100); do
  [ "$(wc -l <"$work/device.out")" -ge 1 ] && break
  sleep 0.1
done
port=$(head -n 1 "$work/device.out")
[ -n "$port" ] || { echo "velmora-device printed no port" >&2; exit 1; }

# The list the program reads at start, beside its settings file.
cat >"$work/Config.sendlist.csv" <<'CSV'
选用,名称,十六进制,数据,校验,延时(ms)
1,读寄存器 0-1,1,01 03 00 00 00 02,CRC16,1000
1,写寄存器 1,1,01 06 00 01 12 34,CRC16,1000
1,读寄存器 1,1,01 03 00 01 00 01,CRC16,1000
1,问地址 2（无应答）,1,02 03 00 00 00 02,CRC16,800
0,AT 命令,0,AT\r\n,无,100
CSV

xvfb-run -a -s "-screen 0 ${SHOT_SCREEN:-1476x556}x24" bash -c '
    cd "$1"
    "$2" "$3" "$1/Config.ini" >driver.out 2>driver.err &
    pid=$!
    for _ in $(seq 150); do
        grep -q running driver.out && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if ! grep -q running driver.out; then
        cat driver.out driver.err >&2
        kill "$pid" 2>/dev/null || true
        exit 1
    fi
    sleep "$5"
    import -window root "$4"
    kill "$pid"
    wait "$pid" || true
' _ "$work" "$driver" "$port" "$out" "${SHOT_DELAY:-2.6}"
echo "screenshot: $out"
