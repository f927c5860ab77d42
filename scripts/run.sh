#!/usr/bin/env bash
# Sets up, builds the two programs and runs the analyzer against the
# simulated module, in the data folder data/ (not tracked by git): in a
# window when a display exists, otherwise the headless demo. Options are
# passed on to the analyzer (see build/analyzer87 --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running the headless demo instead."
  exec scripts/demo.sh
fi
mkdir -p data
[ -e data/BENCHMIC.DAT ] || cp simulator/data/BENCHMIC.DAT data/
echo "Measurements, configuration and pictures are saved in $(pwd)/data/"
cd data
exec ../build/analyzer87 "$@"
