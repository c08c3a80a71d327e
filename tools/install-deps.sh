#!/usr/bin/env bash
# Installs every Debian package that building, testing and looking at Velmora needs.
# Idempotent: when everything is present it returns without touching apt.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev qt6-translations-l10n
  libgtest-dev googletest libgmock-dev libbenchmark-dev libx11-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-utils xdotool imagemagick fonts-wqy-microhei fonts-noto-mono
  dpkg-dev file groff-base desktop-file-utils appstream lintian
  inotify-tools ser2net libqcustomplot-dev qt6-l10n-tools qt6-tools-dev
  libvterm-dev liblua5.4-dev lrzsz dbus-daemon dbus-bin
  socat tmux vttest sredird mbpoll libmodbus-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
