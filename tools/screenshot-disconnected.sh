#!/usr/bin/env bash
# Starts the program under Xvfb against a pseudo-terminal reached through a link (as a USB
# adapter is through /dev/serial/by-id), lets the device send a few blocks, unplugs it (closes
# the device side and removes the link), points at status panel 0 so that its tooltip shows, and
# saves a screenshot as docs/disconnected.png (or $1).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=${1:-$root/docs/disconnected.png}
build=${BUILD_DIR:-build}
[ -x "$build/app/velmora" ] || { echo "build first: $build/app/velmora is missing" >&2; exit 1; }

work=$(mktemp -d /tmp/velmora-XXXX)
trap 'rm -rf "$work"' EXIT
cp "$build/app/velmora" "$work/velmora"
: >"$work/Tmp.txt"

cat >"$work/device.py" <<'PY'
# The device: a pseudo-terminal behind the link ttyUSB0, named in Config.ini; sends a few
# blocks, then goes away when the file "unplug" appears.
import os, sys, time, tty
work = sys.argv[1]
link = os.path.join(work, "ttyUSB0")
master, slave = os.openpty()
tty.setraw(slave)
os.symlink(os.ttyname(slave), link)
with open(os.path.join(work, "Config.ini"), "w") as ini:
    ini.write("[Param]\nComName=%s\nBaudRate=115200\nParity=0\n" % link)
    ini.write("[socket]\nport=9999\nheart=1\n")
open(os.path.join(work, "device.ready"), "w").close()
time.sleep(2.0)
for block in [bytes.fromhex("01 03 02 00 2A 38 5B"), b"Hello from the device\r\n",
              bytes(range(0x10, 0x30))]:
    os.write(master, block)
    time.sleep(0.2)
while not os.path.exists(os.path.join(work, "unplug")):
    time.sleep(0.1)
os.unlink(link)
os.close(slave)
os.close(master)
time.sleep(30)
PY

cat >"$work/session.sh" <<'SH'
#!/usr/bin/env bash
set -euo pipefail
work=$1; out=$2
python3 "$work/device.py" "$work" & device=$!
for _ in $(seq 50); do [ -e "$work/device.ready" ] && break; sleep 0.1; done
(cd "$work" && exec ./velmora) & program=$!
sleep 5
: >"$work/unplug"
sleep 2
# WxH+X+Y of the window.
geometry=$(xwininfo -root -tree | awk '/"Velmora V1.0/ {print $(NF-1)}' | head -1)
if [ -n "$geometry" ]; then
  IFS='x+' read -r w h x y <<<"$geometry"
  # Qt shows tooltips in the active window; there is no window manager to make it so.
  xdotool search --name "Velmora V1.0" windowfocus 2>/dev/null || true
  # Over status panel 0, near the window's bottom-left corner; the tooltip shows below it.
  xdotool mousemove $((x + 60)) $((y + h - 9))
  sleep 0.3
  xdotool mousemove $((x + 62)) $((y + h - 9))
  sleep 2.5
  import -window root "$out"
  # The window and the tooltip under it.
  convert "$out" -crop "$((w + 80))x$((h + 50))+$x+$y" +repage "$out"
else
  import -window root "$out"
fi
kill "$program" "$device" 2>/dev/null || true
wait "$program" 2>/dev/null || true
wait "$device" 2>/dev/null || true
SH
chmod +x "$work/session.sh"

mkdir -p "$(dirname "$out")"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/session.sh" "$work" "$out"
echo "saved $out"
