#!/usr/bin/env bash
# Runs a command while watching the machine's serial ports (/dev/ttyS*) with inotify, and fails
# when anything opened one meanwhile. The tests never open a port of the machine (they play the
# devices on pseudo-terminals): on CI machines /dev/ttyS0 is the kernel's console, and on a
# developer's desk a port may be a live line. `.ci/run` runs the whole test run this way:
#
#   bash tools/no-port-opens.sh bash tools/test.sh
#
# The exit status is the command's, or 1 when a port was opened (each open is listed). The
# watcher ends with this script, also when the script is interrupted or killed.
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENT...]" >&2; exit 2; }

shopt -s nullglob
ports=(/dev/ttyS*)
shopt -u nullglob
if [ ${#ports[@]} -eq 0 ]; then
  echo "no-port-opens: this machine has no /dev/ttyS*; nothing to watch"
  exec "$@"
fi

opens=$(mktemp)
setup=$(mktemp)
watcher=""
stop_watcher() {
  if [ -n "$watcher" ]; then
    kill "$watcher" 2>/dev/null || true
    wait "$watcher" 2>/dev/null || true
    watcher=""
  fi
}
trap 'stop_watcher; rm -f "$opens" "$setup"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The parent-death signal ends the watcher even when this script is killed outright.
setpriv --pdeathsig TERM inotifywait --monitor --event open --format '%T %w%f %e' \
  --timefmt '%H:%M:%S' "${ports[@]}" >"$opens" 2>"$setup" &
watcher=$!
for _ in $(seq 100); do
  grep -q "Watches established" "$setup" && break
  kill -0 "$watcher" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q "Watches established" "$setup"; then
  echo "no-port-opens: cannot watch ${ports[*]}:" >&2
  cat "$setup" >&2
  exit 1
fi
echo "no-port-opens: watching ${#ports[@]} port(s) for opens: ${ports[*]}"

status=0
"$@" || status=$?
stop_watcher

if [ -s "$opens" ]; then
  echo "no-port-opens: FAILED: a serial port of the machine was opened while the command ran:" >&2
  cat "$opens" >&2
  exit 1
fi
echo "no-port-opens: no port of the machine was opened"
exit "$status"
