#!/usr/bin/env bash
# A short headless demo against the simulated module: it measures, shows the
# results and leaves PNG screenshots in demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=demo
mkdir -p "$out"
run() {
  local name=$1 keys=$2
  build/analyzer87 --headless --keys "$keys" --shot "$out/$name.png" --log "$out/$name.log" || true
  echo "  $out/$name.png"
}
echo "Screenshots:"
run start-up '{shot demo/top-menu.png}QY'
run impulse 'AC{shot demo/impulse.png}*QY'
run frequency-response 'AC*TF{shot demo/frequency-response.png}*QY'
echo "Done: the pictures are in $(pwd)/$out/"
