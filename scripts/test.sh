#!/usr/bin/env bash
# Sets up, builds and runs every test: once normally, once under the
# address and undefined-behaviour sanitizers, then every reader's fuzz target
# for a bounded time (FUZZ_SECONDS each, side by side).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
scripts/build.sh --tests -DANALYZER_WERROR=ON
jobs=${JOBS:-$(nproc)}
ctest --test-dir build -j"$jobs" --output-on-failure
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DANALYZER_SANITIZE=ON -DANALYZER_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j"$jobs" --output-on-failure
scripts/fuzz.sh
