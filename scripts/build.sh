#!/usr/bin/env bash
# Builds both programs, the tests and the benchmarks into build/. Extra
# arguments go to the configuration (scripts/test.sh turns warnings into errors).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j"$(nproc)"
