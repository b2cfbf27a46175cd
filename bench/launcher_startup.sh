#!/usr/bin/env bash
# Start-up benchmark of the launcher against a bare web view: for each
# program, the time from its exec until the X server maps its first top-level
# window, its peak resident memory (VmHWM) at that moment, and the resident
# memory then of the web view's helper processes (WebKitWebProcess,
# WebKitNetworkProcess: their VmRSS summed), all taken by wait-for-map
# (bench/wait_for_map.cpp). The launcher runs in a throw-away installation
# with no web service, so nothing waits on the network before its window
# shows; bench-bare-webview is a frame holding a web view on about:blank and
# nothing else, the floor of any program on the same toolkit.
# The programs take turns on one virtual display (launcher, bare, launcher,
# ...), RUNS times each (default 10) after one warm-up each, so a change in
# the machine's load touches both alike. Prints minimum, median and maximum
# of each figure per program, then of the launcher's figure over the bare
# frame's of the same round.
# The whole run has a session bus of its own (dbus-run-session), so what the
# web view starts on a bus ends with the run instead of staying behind.
#   bash bench/launcher_startup.sh [RUNS]
# SR_COMPARE_LAUNCHER=PATH adds a second launcher (an older build, say) to
# the turns, measured and compared the same way.
# Expects the three programs built: cmake --build build --target launcher
# wait-for-map bench-bare-webview
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${SR_BUILD_DIR:-$ROOT/build}"
RUNS="${1:-10}"
case "$RUNS" in
  '' | *[!0-9]* | 0*) echo "usage: $0 [RUNS]  (RUNS: a whole number above 0)" >&2; exit 2 ;;
esac
if [ -z "${SR_BENCH_OWN_BUS:-}" ]; then
  if ! command -v dbus-run-session > /dev/null; then
    echo "dbus-run-session is needed (package dbus)" >&2
    exit 1
  fi
  # The bus daemon's chatter goes nowhere; the run's own errors come back
  # through descriptor 3.
  exec 3>&2
  SR_BENCH_OWN_BUS=1 exec dbus-run-session -- bash "$0" "$@" 2> /dev/null
fi
if { true >&3; } 2> /dev/null; then
  exec 2>&3 3>&-
fi
LAUNCHER="$BUILD/launcher/launcher"
BARE="$BUILD/bench/bench-bare-webview"
WAIT_FOR_MAP="$BUILD/bench/wait-for-map"
OTHER="${SR_COMPARE_LAUNCHER:-}"
for program in "$LAUNCHER" "$BARE" "$WAIT_FOR_MAP" ${OTHER:+"$OTHER"}; do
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

# One run of PROGRAM in the installation; appends "MS KIB HELPER_KIB" to INTO.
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

measure "$WORK/warm-up" "$LAUNCHER" # fills the caches for all
measure "$WORK/warm-up" "$BARE"
[ -z "$OTHER" ] || measure "$WORK/warm-up" "$OTHER"
for _ in $(seq 1 "$RUNS"); do
  measure "$WORK/launcher" "$LAUNCHER"
  measure "$WORK/bare" "$BARE"
  [ -z "$OTHER" ] || measure "$WORK/other" "$OTHER"
done

# Minimum, median and maximum of the numbers on standard input.
spread() {
  sort -g | awk -v f="$1" '{ a[NR] = $1 }
    END { m = NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
          printf f " " f " " f, a[1], m, a[NR] }'
}
# Per run of FILE: time (ms), main process (MiB), helpers (MiB), both (MiB).
figures() { awk '{ print $1, $2 / 1024, $3 / 1024, ($2 + $3) / 1024 }' "$1"; }
row() {
  local file="$1"
  printf '  %-15s' "$2"
  for c in 1 2 3 4; do
    printf ' %s  ' "$(figures "$file" | awk -v c="$c" '{ print $c }' | spread '%6.0f')"
  done
  echo
}
# FILE's figure over the bare frame's, round by round.
ratios() {
  local file="$1"
  printf '  %-15s' "$2"
  for c in 1 2 3 4; do
    printf ' %s  ' "$(paste -d ' ' <(figures "$file") <(figures "$WORK/bare") |
      awk -v c="$c" '{ print ($(c + 4) > 0 ? $c / $(c + 4) : 0) }' | spread '%6.2f')"
  done
  echo
}

echo "launcher against a bare web view: $RUNS runs each, taking turns, after one warm-up each"
echo "                  time to window, ms     main process, MiB      web view helpers, MiB  main + helpers, MiB"
echo "                     min    med    max    min    med    max    min    med    max    min    med    max"
row "$WORK/launcher" "launcher"
[ -z "$OTHER" ] || row "$WORK/other" "compared"
row "$WORK/bare" "bare web view"
echo "  over the bare web view, round by round:"
ratios "$WORK/launcher" "launcher"
[ -z "$OTHER" ] || ratios "$WORK/other" "compared"
