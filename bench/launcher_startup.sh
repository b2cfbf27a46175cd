#!/usr/bin/env bash
# Start-up benchmark of the launcher against a bare web view: for each
# program, the time from its exec until the X server maps its first top-level
# window, and its peak resident memory (VmHWM) at that moment, both taken by
# wait-for-map (bench/wait_for_map.cpp). The launcher runs in a throw-away
# installation with no web service, so nothing waits on the network before
# its window shows; bench-bare-webview is a frame holding a web view on
# about:blank and nothing else, the floor of any program on the same toolkit.
# The two take turns on one virtual display (launcher, bare, launcher, ...),
# RUNS times each (default 10) after one warm-up each, so a change in the
# machine's load touches both alike. Prints minimum, median and maximum of
# each figure per program, then the launcher's medians over the bare frame's.
#   bash bench/launcher_startup.sh [RUNS]
# Expects the three programs built: cmake --build build --target launcher
# wait-for-map bench-bare-webview
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${SR_BUILD_DIR:-$ROOT/build}"
RUNS="${1:-10}"
case "$RUNS" in
  '' | *[!0-9]* | 0*) echo "usage: $0 [RUNS]  (RUNS: a whole number above 0)" >&2; exit 2 ;;
esac
LAUNCHER="$BUILD/launcher/launcher"
BARE="$BUILD/bench/bench-bare-webview"
WAIT_FOR_MAP="$BUILD/bench/wait-for-map"
for program in "$LAUNCHER" "$BARE" "$WAIT_FOR_MAP"; do
  if [ ! -x "$program" ]; then
    echo "not built: $program" >&2
    echo "build with: cmake --build build --target launcher wait-for-map bench-bare-webview" >&2
    exit 1
  fi
done
# A minimal installation and a private home for the runs.
source "$ROOT/bench/bench_home.sh"
printf '#!/bin/sh\n' > "$WORK/install/game/game.exe"
chmod +x "$WORK/install/game/game.exe"

sr_start_xvfb "$WORK/xvfb.log" || exit 1

# One run of PROGRAM in the installation; appends "MS KIB" to the file INTO.
LOG="$WORK/runs.log"
measure() {
  local into="$1" program="$2" figures
  if ! figures="$(cd "$WORK/install" && "$WAIT_FOR_MAP" "$program" 2>>"$LOG")"; then
    echo "no window from $program; the end of the runs' output:" >&2
    tail -n 20 "$LOG" >&2
    exit 1
  fi
  echo "$figures" >> "$into"
  # What a killed launcher leaves in its runtime folder would stop the next one.
  rm -rf "$WORK/run/stonereach"
}

measure "$WORK/warm-up" "$LAUNCHER" # fills the caches for both
measure "$WORK/warm-up" "$BARE"
for _ in $(seq 1 "$RUNS"); do
  measure "$WORK/launcher" "$LAUNCHER"
  measure "$WORK/bare" "$BARE"
done

# Column COLUMN of FILE divided by DIVISOR, one number a line, sorted.
column() { awk -v c="$2" -v d="$3" '{ print $c / d }' "$1" | sort -g; }
median() { column "$@" | awk '{ a[NR] = $1 } END { print NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
spread() {
  printf '%8.1f %8.1f %8.1f' "$(column "$@" | head -n 1)" "$(median "$@")" "$(column "$@" | tail -n 1)"
}
row() { printf '  %-15s %s     %s\n' "$1" "$(spread "$2" 1 1)" "$(spread "$2" 2 1024)"; }
ratio() { awk -v a="$(median "$WORK/launcher" "$@")" -v b="$(median "$WORK/bare" "$@")" 'BEGIN { printf "%.2f", a / b }'; }

echo "launcher against a bare web view: $RUNS runs each, taking turns, after one warm-up each"
echo "                  time to window, ms              peak resident memory, MiB"
echo "                       min   median      max           min   median      max"
row "launcher" "$WORK/launcher"
row "bare web view" "$WORK/bare"
echo "  launcher / bare, medians: time $(ratio 1 1), memory $(ratio 2 1024)"
