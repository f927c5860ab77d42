#!/usr/bin/env bash
# Builds the libFuzzer target of every reader, in both number types, with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer (float conversions and
# divisions included), seeds each with good files made by the program (and the
# delivered help files), and runs them for a bounded time each
# (FUZZ_SECONDS, default 30), JOBS of them side by side (default: one per
# core), each trying inputs up to the longest file its reader takes. An input
# that fails is copied into tests/data/fuzz/READER/, where the ordinary test
# suite replays it in both builds, and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}
jobs=${JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DANALYZER_FUZZ=ON -DANALYZER_SANITIZE=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_all fuzz_seeds
work=build-fuzz/run
rm -rf "$work"
build-fuzz/fuzz/fuzz_seeds "$work/seeds" build-fuzz

# fuzz_NAME is analyzer87's reader NAME, fuzz_NAME_48 analyzer's.
reader_of() {
  local name=${1#fuzz_}
  echo "${name%_48}"
}

run_target() {
  local target=$1 name=${1##*/}
  local reader
  reader=$(reader_of "$name")
  local longest
  longest=$(awk -v r="$reader" '$1 == r { print $2 }' "$work/seeds/limits")
  local options=()
  [ -f "fuzz/$reader.dict" ] && options+=(-dict="fuzz/$reader.dict")
  # The pipeline's state lives in the program's global records, whose strings
  # change size from file to file: its allocations never balance within one
  # input, and the leak check would run every input twice.
  [ "$reader" = pipeline ] && options+=(-detect_leaks=0)
  mkdir -p "$work/corpus/$name" "$work/crash/$name"
  "$target" "$work/corpus/$name" "$work/seeds/$reader" "${options[@]}" -max_total_time="$seconds" \
    -max_len="$longest" -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$work/crash/$name/" \
    >"$work/$name.log" 2>&1
}

names=()
running=0
for target in build-fuzz/fuzz/fuzz_*; do
  name=${target##*/}
  [ "$name" = fuzz_seeds ] && continue
  names+=("$name")
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=0
for name in "${names[@]}"; do
  log=$work/$name.log
  reader=$(reader_of "$name")
  execs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || true)
  [ -n "$execs" ] || execs=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#' || true)
  echo "fuzz $name: ${execs:-?} executions in ${seconds} s"
  for f in "$work/crash/$name"/*; do
    [ -e "$f" ] || continue
    mkdir -p "tests/data/fuzz/$reader"
    cp "$f" "tests/data/fuzz/$reader/"
    echo "fuzz $name: FAILED on $f (kept in tests/data/fuzz/$reader/)"
    tail -n 30 "$log"
    failed=1
  done
  if ! grep -q 'Done [0-9]* runs' "$log"; then
    echo "fuzz $name: did not finish cleanly"
    tail -n 30 "$log"
    failed=1
  fi
done
exit "$failed"
