#!/usr/bin/env bash
# Refreshes the golden pictures of the key screens (tests/data/golden/) from
# both programs as built now, and leaves a difference picture for every one
# that changed in BUILD/tests/golden/changes/, so that each changed pixel is
# looked at before the pictures are committed. The build folder (default
# build/) is built first; one that has no tests yet is configured with them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if ! grep -qs '^BUILD_TESTING:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
fi
cmake --build "$build" -j"${JOBS:-4}" --target analyzer87 analyzer e2e_tests help_texts
ANALYZER_GOLDEN_REFRESH=1 "$build/tests/e2e_tests" --gtest_filter='GoldenScreensRefresh.*' \
  --gtest_brief=1
# The check itself, against the pictures just written.
"$build/tests/e2e_tests" --gtest_filter='*/GoldenScreens.*' --gtest_brief=1
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git status --short -- tests/data/golden
fi
