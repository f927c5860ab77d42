#!/usr/bin/env bash
# Builds into build/: the two programs and the converter only, or with
# --tests also the tests and the benchmarks. A first programs-only build
# leaves the tests out of the configuration (their packages may not be
# there); a build folder that has them keeps them. Further arguments go to
# the configuration (scripts/test.sh turns warnings into errors); JOBS sets
# the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--tests" ]; then
  shift
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON "$@" >/dev/null
  cmake --build build -j"${JOBS:-$(nproc)}"
else
  testing=()
  [ -f build/CMakeCache.txt ] || testing=(-DBUILD_TESTING=OFF)
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${testing[@]}" "$@" >/dev/null
  cmake --build build -j"${JOBS:-$(nproc)}" --target analyzer87 analyzer analyzer-convert
fi
