#!/usr/bin/env bash
# Installs what the build needs, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
exec build/app/velmora "$@"
