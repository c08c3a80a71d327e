#!/usr/bin/env bash
# Renders the program's PNG icons (48 and 256 px) from app/icons/velmora.svg. The PNGs are kept
# in the repository, so only a changed SVG needs this.
set -euo pipefail
cd "$(dirname "$0")/../app/icons"
if ! command -v rsvg-convert >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get install -y -q --no-install-recommends librsvg2-bin
fi
for size in 48 256; do
  rsvg-convert -w "$size" -h "$size" velmora.svg -o "velmora-$size.png"
done
