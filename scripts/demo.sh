#!/usr/bin/env bash
# A short headless demo against the simulated module: it measures the bench,
# shows its impulse response, frequency response and impedance, and leaves PNG
# screenshots in demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=demo
mkdir -p "$out"
run() {
  local name=$1 keys=$2
  build/analyzer87 --headless --keys "$keys{shot $out/$name.png}*QY" --log "$out/$name.log"
  echo "  $out/$name.png"
}
echo "Screenshots:"
run top-menu ''
# Microphone, 15 averaged impulses.
run impulse 'AC'
# The same, transformed: magnitude and phase of the first 512 samples.
run frequency-response 'AC*TF'
# Impedance at the low rate by MLS with 4096 points: PROBE1 becomes the
# calibration, PROBE2 is measured, calcZ.
run impedance '{F3}{F2}{F2}{F2}AM*{F4}AC*TFSY*{F4}AC*TZ'
echo "Done: the pictures are in $(pwd)/$out/"
