#!/usr/bin/env bash
# Builds the libFuzzer target of every reader with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, seeds each with good files made by the program,
# and runs each for a bounded time (FUZZ_SECONDS, default 20). An input that
# fails is copied into tests/data/fuzz/READER/ (where the ordinary test suite
# replays it) and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
jobs=$(nproc)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DANALYZER_FUZZ=ON -DANALYZER_SANITIZE=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_all fuzz_seeds
work=build-fuzz/run
rm -rf "$work"
build-fuzz/fuzz/fuzz_seeds "$work/seeds"
failed=0
for target in build-fuzz/fuzz/fuzz_*; do
  name=${target##*/fuzz_}
  [ "$name" = seeds ] && continue
  corpus=$work/corpus/$name
  mkdir -p "$corpus" "$work/crash/$name"
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  log=$work/$name.log
  if ! "$target" "$corpus" "$work/seeds/$name" "${dict[@]}" -max_total_time="$seconds" \
       -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$work/crash/$name/" >"$log" 2>&1; then
    failed=1
  fi
  execs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || true)
  [ -n "$execs" ] || execs=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
  echo "fuzz $name: ${execs:-?} executions in ${seconds} s"
  for f in "$work/crash/$name"/*; do
    [ -e "$f" ] || continue
    mkdir -p "tests/data/fuzz/$name"
    cp "$f" "tests/data/fuzz/$name/"
    echo "fuzz $name: FAILED on $f (kept in tests/data/fuzz/$name/)"
    tail -n 30 "$log"
    failed=1
  done
done
exit "$failed"
