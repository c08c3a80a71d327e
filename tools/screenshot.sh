#!/usr/bin/env bash
# Starts the program under Xvfb against a pseudo-terminal that plays the device, lets the device
# send a few blocks, and saves a screenshot of the window as docs/screenshot.png (or $1).
# The program is copied into a scratch directory with a Config.ini naming the pseudo-terminal,
# since it reads its settings beside its executable. VELMORA_LANG=en shows it in English.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=${1:-$root/docs/screenshot.png}
build=${BUILD_DIR:-build}
[ -x "$build/app/velmora" ] || { echo "build first: $build/app/velmora is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/app/velmora" "$work/velmora"
: >"$work/Tmp.txt"

cat >"$work/device.py" <<'PY'
# The device: opens a pseudo-terminal, names it in Config.ini, then sends a few blocks.
import os, sys, time, tty
work = sys.argv[1]
master, slave = os.openpty()
tty.setraw(slave)
with open(os.path.join(work, "Config.ini"), "w") as ini:
    ini.write("[Param]\nComName=%s\nBaudRate=115200\nParity=0\n" % os.ttyname(slave))
    ini.write("[socket]\nport=9999\nheart=1\n")
open(os.path.join(work, "device.ready"), "w").close()
time.sleep(2.0)
blocks = [bytes.fromhex("01 03 02 00 2A 38 5B"), b"Hello from the device\r\n",
          bytes(range(0x10, 0x30)), bytes.fromhex("AA 55 01 02 03 04 05 06 07 08 09 0A 0B 0C")]
for i in range(24):
    os.write(master, blocks[i % len(blocks)])
    time.sleep(0.1)
time.sleep(30)
PY

cat >"$work/session.sh" <<'SH'
#!/usr/bin/env bash
set -euo pipefail
work=$1; out=$2
python3 "$work/device.py" "$work" & device=$!
for _ in $(seq 50); do [ -e "$work/device.ready" ] && break; sleep 0.1; done
(cd "$work" && exec ./velmora ${VELMORA_LANG:+--lang "$VELMORA_LANG"}) & program=$!
sleep 6
geometry=$(xwininfo -root -tree | awk '/"Velmora V1.0/ {print $(NF-1)}' | head -1)
import -window root "$out"
if [ -n "$geometry" ]; then
  # WxH+X+Y of the window: keep only the window.
  convert "$out" -crop "$geometry" +repage "$out"
fi
kill "$program" "$device" 2>/dev/null || true
wait "$program" 2>/dev/null || true
wait "$device" 2>/dev/null || true
SH
chmod +x "$work/session.sh"

mkdir -p "$(dirname "$out")"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/session.sh" "$work" "$out"
echo "saved $out"
