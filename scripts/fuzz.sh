#!/usr/bin/env bash
# Builds the libFuzzer target of every reader with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, seeds each with good files made by the program
# (and the delivered help files), and runs them side by side for a bounded
# time each (FUZZ_SECONDS, default 30). An input that fails is copied into
# tests/data/fuzz/READER/, where the ordinary test suite replays it, and the
# script fails.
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

run_target() {
  local target=$1 name=$2
  local dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  mkdir -p "$work/corpus/$name" "$work/crash/$name"
  "$target" "$work/corpus/$name" "$work/seeds/$name" "${dict[@]}" -max_total_time="$seconds" \
    -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$work/crash/$name/" >"$work/$name.log" 2>&1
}

names=()
for target in build-fuzz/fuzz/fuzz_*; do
  name=${target##*/fuzz_}
  [ "$name" = seeds ] && continue
  names+=("$name")
  run_target "$target" "$name" &
done
wait || true

failed=0
for name in "${names[@]}"; do
  log=$work/$name.log
  execs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || true)
  [ -n "$execs" ] || execs=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#' || true)
  echo "fuzz $name: ${execs:-?} executions in ${seconds} s"
  for f in "$work/crash/$name"/*; do
    [ -e "$f" ] || continue
    mkdir -p "tests/data/fuzz/$name"
    cp "$f" "tests/data/fuzz/$name/"
    echo "fuzz $name: FAILED on $f (kept in tests/data/fuzz/$name/)"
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
