#!/usr/bin/env bash
# Formats every C and C++ source the project tracks with .clang-format, or
# with --check only lists the files that are not formatted (exit code 1).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || {
  echo "format: clang-format is not installed (apt-get install clang-format)" >&2
  exit 1
}
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run "${files[@]}" 2>&1 | grep -- ': warning: ' | cut -d: -f1 | sort -u | grep . && exit 1
  exit 0
fi
clang-format -i "${files[@]}"
