#!/usr/bin/env bash
# What a window costs in memory and threads on a machine without a GPU: the
# program in a window on a private Xvfb (so no GL driver but Mesa's software
# one could serve it), past the title screen, a while idle at the top menu and
# a while in Repeat (Shift-F3, the live view that redraws the most). It
# reports the peak resident memory (VmHWM), the most threads seen, and any GL
# library mapped, and fails when the peak is above 40 MB, the threads above 6
# or a GL library was loaded.
# Usage: scripts/window_memory.sh [PROGRAM] [SECONDS]
set -euo pipefail
program=$(realpath "${1:-build/analyzer87}")
seconds=${2:-3}
max_kb=$((40 * 1024))
max_threads=6
. "$(dirname "$0")/window_on_xvfb.sh"
start_window "$program" --keys '{S-F3}'

most_threads=0
gl=""
sample() {
  local threads
  threads=$(awk '/^Threads:/ {print $2}' "/proc/$analyzer/status")
  [ "$threads" -gt "$most_threads" ] && most_threads=$threads
  gl=$(awk '{print $6}' "/proc/$analyzer/maps" | grep -E 'libGL|libEGL|libLLVM|dri/|libgallium' | sort -u | tr '\n' ' ' || true)
}
for _ in $(seq $((seconds * 10))); do
  sample
  sleep 0.1
done
peak_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$analyzer/status")
printf '%s in a window on Xvfb (Repeat, %d s):\n' "$(basename "$program")" "$seconds"
printf '  peak memory %6.1f MB (at most %d)\n' "$(awk -v kb="$peak_kb" 'BEGIN {print kb / 1024}')" \
  $((max_kb / 1024))
printf '  threads     %6d    (at most %d)\n' "$most_threads" "$max_threads"
printf '  GL libraries mapped: %s\n' "${gl:-none}"
[ "$peak_kb" -le "$max_kb" ] && [ "$most_threads" -le "$max_threads" ] && [ -z "$gl" ]
