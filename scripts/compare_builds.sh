#!/usr/bin/env bash
# Runs the same key scripts through the programs of two build folders and
# says where they part: the event log, the results stream, the screenshots
# taken along the way and at exit, and every file each run wrote. For a
# change that must leave what the programs do alone (a refactoring, a faster
# path): build the commit before it in a folder of its own, e.g.
#   git worktree add ../before HEAD~1 && cmake -S ../before -B ../before/build \
#     -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build ../before/build -j4 \
#     --target analyzer87 analyzer
# then: scripts/compare_builds.sh ../before/build build
# Exit code 0 when every run of both programs agrees, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
old=$(realpath "${1:?usage: compare_builds.sh OLD_BUILD NEW_BUILD}")
new=$(realpath "${2:?usage: compare_builds.sh OLD_BUILD NEW_BUILD}")
mic=$(realpath simulator/data/BENCHMIC.DAT 2>/dev/null || true)
work=$(mktemp -d)
[ -n "${KEEP:-}" ] && echo "runs kept in $work" || trap 'rm -rf "$work"' EXIT

# Files carry the time of their data, and a headless run's clock starts at
# the system's time: both builds start at the same fixed time of day.
cat >"$work/fixed_time.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <time.h>
int clock_gettime(clockid_t id, struct timespec* t) {
  static int (*real)(clockid_t, struct timespec*);
  if (id == CLOCK_REALTIME) {
    t->tv_sec = 1780000000;
    t->tv_nsec = 0;
    return 0;
  }
  if (!real) real = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
  return real(id, t);
}
C
cc -shared -fPIC -O2 -o "$work/fixed_time.so" "$work/fixed_time.c" -ldl

# The display kinds in the order the golden pictures take them, a picture of
# each; then the paths around them: marker dialogs in every kind that has
# markers, scales and edges changed under a drawn display, redraws after a
# print, the acoustic distance, the waterfall finished, stopped and at 4096
# points, overlays with missing and damaged trace files.
scripts=(
  # every display kind, with a shot of each
  "{sim noise_counts=0}DSF{shot notice.png}{Esc}*AC*{shot impulse.png}FST2T1{Enter}{Home}mic at 1 m{Enter}*TF*DSP{shot time_and_response.png}*DSF{shot response.png}*FSF2F1{Enter}{Enter}*{F4}AC*TFSY*{F4}AC*TZ*DSZ{shot impedance.png}*FSZ2Z1{Enter}{Home}driver, re 6 ohm{Enter}*DSC{shot calibration.png}*{F4}AC*TFTC*DSMR{shot driver_data.png}*TX{shot transfer_product.png}*{sim distance_m=1.5}AC*DTE{Home}mic at 1.5 m{Enter}*DOTT*DOCA2T1{Enter}O*DOG{shot overlay_time.png}*TF*DOTFM*DOCA2F1{Enter}O*DOG{shot overlay_magnitude.png}*DOTFA*DOCA2F1{Enter}O*DOG{shot overlay_phase.png}*{sim re_ohm=8}{F4}{F4}AC*TZ*DTE{Home}driver, re 8 ohm{Enter}*DOTIM*DOCA2Z1{Enter}O*DOG{shot overlay_impedance.png}*DOTIA*DOCA2Z1{Enter}O*DOG{shot overlay_impedance_angle.png}*{sim distance_m=1}{sim re_ohm=6}{F4}AC*TF*TMC*TMPA{Space}FY*{F3}AC*TF*TMPB{Space}FY*TMVG{shot merge_previews.png}R{shot merge_and_magnitude.png}N{shot merge_and_phase.png}*{F3}FMBENCHMIC{Enter}{shot mic_curve.png}*AC*TWG{shot waterfall.png}*{S-F1}{shot help.png}{Esc}{Esc}{F3}{F2}{F2}{F2}AM*MTAN{shot thiele_small.png}"
  # markers, cursors and readouts of the time, frequency and impedance displays
  "AC*{F5}{Right}{Right}{C-Right}{Enter}{F6}{Left}{Left}{Enter}TF{F5}{Right}{C-Right}{Enter}{F6}1.5K{Enter}{shot f.png}*DSP{F5}{Left}{Enter}*{F4}{F4}AC*TFSY*{F4}AC*TZ*DSZ{F5}{Right}{Right}{Enter}{F6}{C-Left}{Enter}{shot z.png}*DSMD{shot distance.png}"
  # scales, gain, delay, smoothing and edges changed under drawn displays
  "AC*TF*DFSB3{Enter}*DFMT*DFD0.2{Enter}{Enter}*DFRL35{Enter}U18500{Enter}{shot edges.png}*{F8}3{Enter}{shot gain.png}*SCSMID{Enter}*DFRL0{Enter}U1{Enter}*SCSLOW{Enter}"
  # SPL scale with the bench's microphone file, then a print and its redraw
  "{F2}{F2}{F2}AM*{F4}AC*TFSY*{F4}{F4}FMBENCHMIC{Enter}*DFSSNN80{Enter}*DFD2.907{Enter}{Enter}*AC*TFC{shot spl.png}*DSMD*DPG{shot printed.png}*TWG{shot wspl.png}*DSP{F5}{Right}{Enter}*DSMR"
  # waterfalls: finished, 179 steps at 4096 points, stopped, with use cal
  "AC*TF*TWG{shot w1.png}*{F2}{F2}{F2}AC*TF*TWS179{Enter}G{shot w2.png}*TWG{Esc}{shot w3.png}*DSF{shot after_stop.png}*TWL1{Enter}G{shot w4.png}"
  "AC*TF*TSY*TWUYG{shot wcal.png}*TWG{shot wnocal.png}"
  # overlays: a missing and a damaged trace file, legends and symbols off, redrawn by a scale change
  "AC*TF*FSF2F1{Enter}{Enter}*{sim distance_m=2}AC*TF*FSF2F2{Enter}{Enter}*DOCA2F1{Enter}3NOPE{Enter}4JUNK{Enter}5F2{Enter}O*DOG{Space}{shot o1.png}*DOLF*DOSF*DOG{shot o2.png}*DFSB10{Enter}{shot o3.png}*DPG{shot o4.png}*DSF"
)

run() {  # program dir keys
  local program=$1 dir=$2 keys=$3
  mkdir -p "$dir"
  [ -n "$mic" ] && cp "$mic" "$dir/BENCHMIC.DAT"
  printf '%s' "$(head -c 600 /dev/zero | tr '\0' '\232')" >"$dir/JUNK.FR2"
  (cd "$dir" && LD_PRELOAD="$work/fixed_time.so" "$program" --headless --keys "$keys" --log events.log --results results.jsonl \
    --shot exit.png >stdout.txt 2>stderr.txt; echo "exit $?" >>stdout.txt) || true
  # The help files are found beside the program: the two builds' folders differ.
  sed -i "s|$(dirname "$program")/|BUILD/|g" "$dir/events.log" "$dir/stderr.txt"
}

status=0
i=0
for keys in "${scripts[@]}"; do
  i=$((i + 1))
  for p in analyzer87 analyzer; do
    run "$old/$p" "$work/old/$p/$i" "$keys"
    run "$new/$p" "$work/new/$p/$i" "$keys"
    if diff -r "$work/old/$p/$i" "$work/new/$p/$i" >"$work/diff" 2>&1; then
      echo "script $i, $p: the same ($(ls "$work/new/$p/$i" | wc -l) files, $(wc -l <"$work/new/$p/$i/events.log") log lines)"
    else
      echo "script $i, $p: DIFFERENT"
      head -20 "$work/diff"
      status=1
    fi
  done
done
exit $status
