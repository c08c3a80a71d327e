#!/usr/bin/env bash
# Installs what the build needs, builds, and starts the program.
#
#   tools/run.sh                      no hardware needed: builds only the program and the virtual
#                                     device, starts velmora-device in echo mode with a link to its
#                                     port and the program on that link with a throw-away settings
#                                     file (no /dev/pts number is saved anywhere); closing the
#                                     window stops the device
#   tools/run.sh OPTION...            builds only the program and starts it alone with the options
#                                     and the normal settings file, e.g. --port /dev/ttyUSB0
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}

if [ $# -gt 0 ]; then
  BUILD_TARGETS=velmora bash tools/build.sh
  exec "$build/app/velmora" "$@"
fi

BUILD_TARGETS="velmora velmora-device" bash tools/build.sh
work=$(mktemp -d)
device=""
stop_device() {
  if [ -n "$device" ]; then
    kill -TERM "$device" 2>/dev/null || true
    wait "$device" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_device EXIT

# The program is given the link, not the /dev/pts number that another terminal gets next.
link="$work/port"
"$build/device/velmora-device" --mode echo --link "$link" >"$work/device.out" &
device=$!
# Its first line is the port to open.
for _ in $(seq 100); do
  [ "$(wc -l <"$work/device.out")" -ge 1 ] && break
  kill -0 "$device" 2>/dev/null || { echo "velmora-device did not start" >&2; exit 1; }
  sleep 0.1
done
port=$(head -n 1 "$work/device.out")
[ -n "$port" ] || { echo "velmora-device printed no port" >&2; exit 1; }
echo "velmora-device (echo) on $port, linked as $link; closing the window stops it."

status=0
"$build/app/velmora" --port "$link" --config "$work/Config.ini" || status=$?
exit "$status"
