#!/usr/bin/env bash
# What the window costs: processor time (utime + stime of every thread, from
# /proc) and how often the program's threads went to sleep, over SECONDS idle
# at the top menu and SECONDS of Repeat (Shift-F3 in the acquire menu), in a
# window on a private Xvfb. Usage: scripts/window_cpu.sh [PROGRAM] [SECONDS]
set -euo pipefail
program=$(realpath "${1:-build/analyzer87}")
seconds=${2:-10}
work=$(mktemp -d)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
(cd "$work" && exec "$program") >/dev/null 2>&1 &
analyzer=$!
cleanup() {
  kill "$analyzer" 2>/dev/null || true
  sleep 0.5
  kill -9 "$analyzer" 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
window=$(timeout 20 xdotool search --sync --pid "$analyzer" | head -1)
sleep 1
xdotool key --window "$window" Return  # past the title screen
sleep 2

ticks() { sed 's/.*) //' "/proc/$analyzer/stat" | awk '{print $12 + $13}'; }
sleeps() { cat /proc/"$analyzer"/task/*/status | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }
measure() {
  local t0 s0 t1 s1
  t0=$(ticks) s0=$(sleeps)
  sleep "$seconds"
  t1=$(ticks) s1=$(sleeps)
  awk -v what="$1" -v t=$((t1 - t0)) -v s=$((s1 - s0)) -v sec="$seconds" -v hz="$(getconf CLK_TCK)" \
    'BEGIN {printf "%-7s %6.2f %% of a core  %7.1f sleeps/s\n", what, 100 * t / hz / sec, s / sec}'
}
measure idle
xdotool key --window "$window" a shift+F3
sleep 2
measure Repeat
