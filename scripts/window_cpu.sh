#!/usr/bin/env bash
# What the window costs: processor time (utime + stime of every thread, from
# /proc) and how often the program's threads went to sleep, over SECONDS idle
# at the top menu and SECONDS of Repeat (Shift-F3 in the acquire menu), in a
# window on a private Xvfb. Usage: scripts/window_cpu.sh [PROGRAM] [SECONDS]
set -euo pipefail
program=$(realpath "${1:-build/analyzer87}")
seconds=${2:-10}
. "$(dirname "$0")/window_on_xvfb.sh"
start_window "$program"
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
