#!/usr/bin/env bash
# The speed figures: whole-process timings of both programs headless (best of
# RUNS runs each, start-up best of 10), then the benchmarks of both builds, all
# in one run, with the load they were measured under. Every time is also given
# as a ratio to analyzer87's 4096-point FFT measured in the same run, which
# holds from machine to machine far better than the time itself.
# Usage: scripts/speed.sh [RUNS] (default 5); BUILD=dir for another build tree,
# FILTER=regex for some of the benchmarks only (all by default).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${BUILD:-build}
cmake --build "$build" -j"${JOBS:-4}" --target analyzer87 analyzer bench87 bench48 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load() { cut -d' ' -f1 /proc/loadavg; }
load_before=$(load)

# One headless run of PROGRAM with KEYS in an empty folder: its wall time
# and its processor time (user + system), in microseconds.
once() {
  local program=$1 keys=$2 times u s start end
  rm -rf "$work/run" && mkdir "$work/run"
  times=$(cd "$work/run" && start=$EPOCHREALTIME &&
    { time "$program" --headless --keys "$keys" >/dev/null 2>&1; } 2>&1
    echo "$start $EPOCHREALTIME")
  read -r _ u s start end <<<"$(echo $times)"
  echo "$((${end/./} - ${start/./})) $(awk -v u="$u" -v s="$s" 'BEGIN { printf "%d", (u + s) * 1e6 }')"
}
TIMEFORMAT='%3R %3U %3S'

# The best of the runs, wall and processor time apart. On a loaded machine
# the processor time is the steadier: waiting for a core adds to the wall only.
declare -A us
keep_best() {
  local key=$1 wall cpu
  read -r wall cpu <<<"$(once "$2" "$3")"
  if [ -z "${us[$key]:-}" ] || [ "$wall" -lt "${us[$key]}" ]; then us[$key]=$wall; fi
  if [ -z "${us[cpu_$key]:-}" ] || [ "$cpu" -lt "${us[cpu_$key]}" ]; then us[cpu_$key]=$cpu; fi
}

# Benchmarks as CSV lines "name,real time in ns" (the best of the repetitions).
bench_ns() {
  "$build/bench/$1" --benchmark_filter="$2" --benchmark_min_time=0.2 \
    --benchmark_repetitions=3 --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR > 1 && $1 !~ /_(mean|median|stddev|cv)"$/ {
      gsub(/"/, "", $1)
      t = $3 * ($5 == "ms" ? 1e6 : $5 == "us" ? 1e3 : 1)
      if (!($1 in best) || t < best[$1]) best[$1] = t
    } END { for (k in best) printf "%s,%.0f\n", k, best[k] }'
}

waterfall='{F2}{F2}{F2}AC*TF*TWS179{Enter}G*QY'
no_waterfall='{F2}{F2}{F2}AC*TF*QY'
impedance='{F3}{F2}{F2}{F2}AM*{F4}AC*TFSY*{F4}AC*TZ'
# Round by round, every script of both programs, so that a busy spell of
# the machine weighs on all of them alike; start-up twice a round.
for _ in $(seq "$runs"); do
  for v in 87 48; do
    program=$(realpath "$build/analyzer$([ $v = 87 ] && echo 87)")
    keep_best startup$v "$program" QY
    keep_best startup$v "$program" QY
    keep_best with$v "$program" "$waterfall"
    keep_best without$v "$program" "$no_waterfall"
    keep_best impedance$v "$program" "$impedance"
  done
done
for v in 87 48; do
  us[waterfall$v]=$((us[with$v] - us[without$v]))
  us[cpu_waterfall$v]=$((us[cpu_with$v] - us[cpu_without$v]))
done

filter=${FILTER:-.}
bench_ns bench87 "$filter" | sed 's/^/87,/' >"$work/bench.csv"
bench_ns bench48 "$filter" | sed 's/^/48,/' >>"$work/bench.csv"
# The transform of each build once more, side by side, for their ratio.
for _ in 1 2; do
  bench_ns bench87 'BM_AnalyzerFft/4096$' | sed 's/^/87,/' >>"$work/bench.csv"
  bench_ns bench48 'BM_AnalyzerFft/4096$' | sed 's/^/48,/' >>"$work/bench.csv"
done
load_after=$(load)

awk -F, -v runs="$runs" -v before="$load_before" -v after="$load_after" \
  -v s87="${us[startup87]}" -v s48="${us[startup48]}" \
  -v w87="${us[waterfall87]}" -v w48="${us[waterfall48]}" \
  -v i87="${us[impedance87]}" -v i48="${us[impedance48]}" \
  -v sc87="${us[cpu_startup87]}" -v sc48="${us[cpu_startup48]}" \
  -v wc87="${us[cpu_waterfall87]}" -v wc48="${us[cpu_waterfall48]}" \
  -v ic87="${us[cpu_impedance87]}" -v ic48="${us[cpu_impedance48]}" '
  { k = $1 "," $2; if (!(k in t) || $3 < t[k]) t[k] = $3; names[$2] = 1 }
  function ms(ns) { return ns >= 1e6 ? sprintf("%.2f ms", ns / 1e6) : sprintf("%.1f us", ns / 1e3) }
  function row(what, a, b) {
    printf "%-52s %11s %6.2fx  %11s %6.2fx", what, a == "" ? "-" : ms(a), a == "" ? 0 : a / unit,
           b == "" ? "-" : ms(b), b == "" ? 0 : b / unit
    if (a != "" && b != "") printf "   analyzer/analyzer87 %.2fx", b / a
    printf "\n"
  }
  END {
    unit = t["87,BM_AnalyzerFft/4096"]
    printf "Load average %s before, %s after; times are the best of the runs; x: in units of\n", before, after
    printf "analyzer87'"'"'s 4096-point FFT of this run (%s).\n\n", ms(unit)
    printf "%-52s %19s  %19s\n", "", "analyzer87", "analyzer"
    printf "Whole process, headless (best of %d; start-up best of %d):\n", runs, 2 * runs
    row("  start-up to the top menu and Quit (QY), wall", s87 * 1e3, s48 * 1e3)
    row("    processor", sc87 * 1e3, sc48 * 1e3)
    row("  waterfall 179 steps, 4096 points, measured, wall", w87 * 1e3, w48 * 1e3)
    row("    processor", wc87 * 1e3, wc48 * 1e3)
    row("  low-rate MLS impedance script, wall", i87 * 1e3, i48 * 1e3)
    row("    processor", ic87 * 1e3, ic48 * 1e3)
    printf "Benchmarks (best of 3 repetitions):\n"
    n = 0
    for (name in names) {
      for (j = ++n; j > 1 && list[j - 1] > name; --j) list[j] = list[j - 1]
      list[j] = name
    }
    for (i = 1; i <= n; ++i) {
      a = ("87," list[i]) in t ? t["87," list[i]] : ""
      b = ("48," list[i]) in t ? t["48," list[i]] : ""
      row("  " list[i], a, b)
    }
  }' "$work/bench.csv"
