#!/usr/bin/env bash
# Sets up, builds and runs the analyzer against the simulated module: in a
# window when a display exists, otherwise a short headless demo that leaves
# screenshots behind.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/analyzer87 "$@"
fi
echo "No display found: running the headless demo instead."
scripts/demo.sh
