#!/usr/bin/env bash
# A short headless demo against the simulated bench: every picture is taken
# when its measurement has finished, with all its averages. The pictures and
# their event logs land in demo/ (not tracked by git), which is also the
# analyzer's data folder for the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
analyzer=$(pwd)/build/analyzer87
[ -x "$analyzer" ] || scripts/build.sh
mkdir -p demo
cp simulator/data/BENCHMIC.DAT demo/
cd demo
run() {
  local name=$1 keys=$2
  "$analyzer" --headless --keys "$keys{shot $name.png}*QY" --log "$name.log"
  echo "  demo/$name.png"
}
echo "Pictures:"
# The title screen, while it waits for a key.
run title-screen ''
# The top menu over the empty impulse display.
run top-menu '{Esc}'
# The microphone at 1 m, 15 averaged impulses; marker 2 on the peak: the
# readout gives its delay and the distance sound travels in it.
run impulse 'AC{F6}184{Enter}'
# MLS, 4096 points: PROBE1 (the source) becomes the calibration, then the
# bench's microphone file, SPL scaling with the top line at 80 dB SPL, the
# sound's 2.907 ms to the microphone taken out of the phase, MIC, Fft, Cal:
# the sound pressure level per volt at 1 m, with the ripple of the reflection.
run frequency-response-spl \
  '{F2}{F2}{F2}AM*{F4}AC*TFSY*{F4}{F4}FMBENCHMIC{Enter}*DFSSNN80{Enter}*DFD2.907{Enter}{Enter}*AC*TFC'
# Impedance at the low rate by MLS with 4096 points: PROBE1 the calibration,
# PROBE2 measured, calcZ; 15 ohms a division so the resonance peak fits, the
# markers at 40 and 50 Hz around it: the readout's f0 is the resonance.
run impedance '{F3}{F2}{F2}{F2}AM*{F4}AC*TFSY*{F4}AC*TZ{S-F8}15{Enter}{F5}40{Enter}{F6}50{Enter}'
echo "Done: the pictures are in $(pwd)/"
