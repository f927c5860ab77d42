#!/usr/bin/env bash
# The speed figures: whole-process timings of both programs headless (best of
# RUNS runs each, start-up best of 10), then the benchmarks of both builds, all
# in one run, with the load they were measured under. Every time is also given
# as a ratio to analyzer87's 4096-point FFT measured in the same run, which
# holds from machine to machine far better than the time itself.
# Usage: scripts/speed.sh [RUNS] (default 5); BUILD=dir for another build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${BUILD:-build}
cmake --build "$build" -j"${JOBS:-4}" --target analyzer87 analyzer bench87 bench48 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load() { cut -d' ' -f1 /proc/loadavg; }
load_before=$(load)

# Best wall time in microseconds of N headless runs of PROGRAM with KEYS, each
# in an empty folder of its own.
best_us() {
  local program=$1 n=$2 keys=$3 best= start end us
  for _ in $(seq "$n"); do
    rm -rf "$work/run" && mkdir "$work/run"
    start=$EPOCHREALTIME
    (cd "$work/run" && "$program" --headless --keys "$keys" >/dev/null 2>&1) || true
    end=$EPOCHREALTIME
    us=$(((${end/./} - ${start/./})))
    if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; fi
  done
  echo "$best"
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
declare -A us
for v in 87 48; do
  program=$(realpath "$build/analyzer$([ $v = 87 ] && echo 87)")
  us[startup$v]=$(best_us "$program" 10 QY)
  with=$(best_us "$program" "$runs" "$waterfall")
  without=$(best_us "$program" "$runs" "$no_waterfall")
  us[waterfall$v]=$((with - without))
  us[impedance$v]=$(best_us "$program" "$runs" "$impedance")
done

filter='BM_AnalyzerFft/4096|BM_Fftw.*/4096|BM_MlsDeconvolution|BM_HadamardTransform'
filter+='|BM_MlsRecordEndToEnd|BM_Waterfall.*/179/4096/0|BM_ExtractTs|BM_FullScreenRedraw'
filter+='|BM_AudioRecordProcessing/./1'
bench_ns bench87 "$filter" | sed 's/^/87,/' >"$work/bench.csv"
bench_ns bench48 "$filter" | sed 's/^/48,/' >>"$work/bench.csv"
# The ratio between the builds' transforms from runs side by side.
for _ in 1 2; do
  bench_ns bench87 'BM_AnalyzerFft/4096$' | sed 's/^/87,/' >>"$work/bench.csv"
  bench_ns bench48 'BM_AnalyzerFft/4096$' | sed 's/^/48,/' >>"$work/bench.csv"
done
load_after=$(load)

awk -F, -v runs="$runs" -v before="$load_before" -v after="$load_after" \
  -v s87="${us[startup87]}" -v s48="${us[startup48]}" \
  -v w87="${us[waterfall87]}" -v w48="${us[waterfall48]}" \
  -v i87="${us[impedance87]}" -v i48="${us[impedance48]}" '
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
    printf "Whole process, headless (best of %d; start-up best of 10):\n", runs
    row("  start-up to the top menu and Quit (QY)", s87 * 1e3, s48 * 1e3)
    row("  waterfall 179 steps, 4096 points, measured", w87 * 1e3, w48 * 1e3)
    row("  low-rate MLS impedance script", i87 * 1e3, i48 * 1e3)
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
