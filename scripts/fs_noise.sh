#!/usr/bin/env bash
# How far the Thiele/Small fit's fs moves with the converter's noise alone:
# full_Auto, Normal on the simulated bench's default driver with ten noise
# seeds, at both rates, every record size, by MLS and by impulses. Where the
# rate and size cannot resolve its 45 Hz (below eight bins) the same driver is
# moved up to eight bins. Prints the driver's fs, the mean fit, its standard
# deviation and three of them as a share of fs: the figure below which a
# loaded run's shift cannot be told from noise (driver/driver.cpp holds the
# larger of the two modes).
# Usage: scripts/fs_noise.sh [PROGRAM] (default build/analyzer87).
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/analyzer87}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# F2 presses from the default 512 points to each size.
declare -A presses=([256]=4 [512]=0 [1024]=1 [2048]=2 [4096]=3)
printf '%-6s %-5s %-8s %8s %10s %10s %8s\n' rate size mode "bench fs" "mean fs" "sd fs" "3 sd"
for rate in low high; do
  for size in 256 512 1024 2048 4096; do
    for mode in mls impulse; do
      rate_hz=$([ $rate = low ] && echo 1920 || echo 61440)
      fs_hz=$(python3 -c "print(max(45, round(8 * $rate_hz / $size)))")
      keys="{sim fs_hz=$fs_hz}"; if [ $rate = low ]; then keys+='{F3}'; fi
      for ((i = 0; i < presses[$size]; ++i)); do keys+='{F2}'; done
      if [ $mode = mls ]; then keys+='AM*'; fi
      : >"$work/r.jsonl"
      for seed in $(seq 1 10); do
        (cd "$work" && "$program" --headless --keys "{sim seed=$seed}${keys}MTAN" \
          --results r.jsonl >/dev/null 2>&1 || true)
      done
      python3 - "$work/r.jsonl" "$rate" "$size" "$mode" "$fs_hz" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1])]
head = f"{sys.argv[2]:<6} {sys.argv[3]:<5} {sys.argv[4]:<8} {sys.argv[5]:>8}"
fs = [r["fs_hz"] for r in rows if r["result"] == "thiele_small" and r["fs_hz"] is not None]
if len(fs) < 2:
    print(f"{head} {'flagged':>10}")
else:
    m, sd = statistics.mean(fs), statistics.stdev(fs)
    print(f"{head} {m:10.4f} {sd:10.4f} {300 * sd / m:7.3f}%")
PY
    done
  done
done
