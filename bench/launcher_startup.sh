#!/usr/bin/env bash
# Start-up benchmark of the launcher: how long from the start of the process
# until its main window is on screen, and how much memory it holds by then.
# Runs the built launcher RUNS times (default 10) in a throw-away installation
# on a virtual display, with no web service (so nothing waits on the network
# before the window shows), and prints minimum, median and maximum.
#   bash bench/launcher_startup.sh [RUNS]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${SR_BUILD_DIR:-$ROOT/build}"
RUNS="${1:-10}"
LAUNCHER="$BUILD/launcher/launcher"
[ -x "$LAUNCHER" ] || { echo "build the launcher first: cmake --build build --target launcher" >&2; exit 1; }

WORK="$(mktemp -d /tmp/srbench-XXXXXX)"
cleanup() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# A minimal installation and a private home for the runs.
mkdir -p "$WORK/install/doc" "$WORK/install/game" "$WORK/home" "$WORK/run"
chmod 700 "$WORK/run"
printf 'placeholder\n' > "$WORK/install/doc/cacert.pem"
printf '#!/bin/sh\n' > "$WORK/install/updater.exe"
printf '#!/bin/sh\n' > "$WORK/install/game/game.exe"
chmod +x "$WORK/install/updater.exe" "$WORK/install/game/game.exe"
mkdir -p "$WORK/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Hollowpeak/Stonereach"
printf '1.0.0' > "$WORK/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Hollowpeak/Stonereach/Version"

export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_STATE_HOME="$HOME/.local/state"
export STONEREACH_REGISTRY_DIR="$WORK/registry" STONEREACH_RUNTIME_DIR="$WORK/run/stonereach"
# Nothing listens there: the version check fails at once, after the window is up.
export STONEREACH_SERVICE_HOST=127.0.0.1 STONEREACH_HTTP_PORT=9 STONEREACH_HTTPS_PORT=9
source "$ROOT/tests/support/webview_env.sh"

DISPLAY_NUMBER=$((90 + RANDOM % 9))
Xvfb ":$DISPLAY_NUMBER" -screen 0 1280x1024x24 -noreset >/dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NUMBER"
for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

times=() mems=()
for i in $(seq 0 "$RUNS"); do
  start=$(date +%s%N)
  (cd "$WORK/install" && exec "$LAUNCHER") >/dev/null 2>&1 &
  pid=$!
  xdotool search --sync --onlyvisible --name '^Kestrelmark -Umbravale- Ver\.1\.0\.0' >/dev/null
  end=$(date +%s%N)
  mem=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$WORK/run/stonereach/"* 2>/dev/null || true
  if [ "$i" -gt 0 ]; then  # run 0 warms the caches
    times+=($(((end - start) / 1000000)))
    mems+=("$mem")
  fi
done

stats() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {printf "min %s  median %s  max %s", a[1], a[int((NR+1)/2)], a[NR]}'; }
echo "launcher start-up over $RUNS runs (after one warm-up)"
echo "  window on screen, ms:      $(stats "${times[@]}")"
echo "  peak resident memory, KiB: $(stats "${mems[@]}")"
