#!/usr/bin/env bash
# Starts the reference web service and lays out a demo installation under
# demo/ (git-ignored), then starts the built launcher in it, the way a
# player's installation looks:
#   demo/service/                   the reference service's data (store, CA, log)
#   demo/install/doc/cacert.pem     CA bundle: the service's throw-away CA
#   demo/install/updater.exe        stand-in for the updater
#   demo/install/game/game.exe      the game peer (tools/gamepeer): "ゲーム開始" starts it
#   demo/registry/...               registry root, machine-wide "Version" set
# Everything of the run (registry, runtime folder, data folders) stays below
# demo/, so the machine's own user is not touched. Extra arguments go to the
# launcher. The demo account is demo@example.com / demo-pass. As root the
# service takes the launcher's built-in ports (80 and 443); otherwise 8080 and
# 8443, which the launcher is told through STONEREACH_HTTP(S)_PORT.
# Without a display the launcher runs on a virtual one (Xvfb :99; an X server
# already there is used as it is), which a screenshot can look at while the
# launcher runs: DISPLAY=:99 import -window root shot.png
# When the launcher ends, or the script is interrupted, the script stops the
# launcher, the service and the X server it started itself.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$ROOT/scripts/xvfb.sh"
BUILD="${SR_BUILD_DIR:-$ROOT/build}"
DEMO="$ROOT/demo"
INSTALL="$DEMO/install"
VERSION="${DEMO_VERSION:-1.0.0}"

bash "$ROOT/scripts/setup.sh"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target launcher refservice gamepeer

mkdir -p "$INSTALL/doc" "$INSTALL/game" "$DEMO/home" "$DEMO/run"
chmod 700 "$DEMO/run"

# A stand-in until the updater is built into the demo; the game is the game
# peer, which prints what it does (GAMEPEER_OPTIONS, see the README, changes
# how it behaves).
cat > "$INSTALL/updater.exe" <<'SH'
#!/bin/sh
echo "updater stand-in: $*"
SH
chmod +x "$INSTALL/updater.exe"
install -m 755 "$BUILD/tools/gamepeer/gamepeer" "$INSTALL/game/game.exe"

# The reference service, with the demo game registered as the current version.
if [ "$(id -u)" -eq 0 ]; then
  HTTP_PORT="${DEMO_HTTP_PORT:-80}" HTTPS_PORT="${DEMO_HTTPS_PORT:-443}"
else
  HTTP_PORT="${DEMO_HTTP_PORT:-8080}" HTTPS_PORT="${DEMO_HTTPS_PORT:-8443}"
fi
SERVICE="$DEMO/service"
stop_service() {
  if [ -f "$SERVICE/refservice.pid" ]; then
    kill "$(cat "$SERVICE/refservice.pid")" 2>/dev/null || true
  fi
}
cleanup() {
  if [ -n "${LAUNCHER_PID:-}" ]; then
    kill "$LAUNCHER_PID" 2>/dev/null || true
    wait "$LAUNCHER_PID" 2>/dev/null || true
  fi
  stop_service
  sr_stop_xvfb
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
if [ -f "$SERVICE/refservice.pid" ] && kill -0 "$(cat "$SERVICE/refservice.pid")" 2>/dev/null; then
  kill "$(cat "$SERVICE/refservice.pid")"
  sleep 2
fi
REFSERVICE_GAME_EXE="$INSTALL/game/game.exe" REFSERVICE_GAME_VERSION="$VERSION" \
  bash "$ROOT/scripts/start-refservice.sh" "$SERVICE" "$HTTP_PORT" "$HTTPS_PORT"
cp "$SERVICE/certs/ca.pem" "$INSTALL/doc/cacert.pem"
export STONEREACH_SERVICE_HOST=localhost
export STONEREACH_HTTP_PORT="$HTTP_PORT" STONEREACH_HTTPS_PORT="$HTTPS_PORT"

export HOME="$DEMO/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_STATE_HOME="$HOME/.local/state" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$DEMO/run"
export STONEREACH_REGISTRY_DIR="$DEMO/registry"
export STONEREACH_RUNTIME_DIR="$DEMO/run/stonereach"
export STONEREACH_LOG="${STONEREACH_LOG:-$DEMO/launcher.log}"

# The machine-wide installed version (a registry text value is a UTF-8 file).
VERSION_KEY="$STONEREACH_REGISTRY_DIR/HKEY_LOCAL_MACHINE/SOFTWARE/Hollowpeak/Stonereach"
mkdir -p "$VERSION_KEY"
printf '%s' "$VERSION" > "$VERSION_KEY/Version"

# How the web view runs on a virtual display: see tests/support/webview_env.sh.
source "$ROOT/tests/support/webview_env.sh"

if [ -z "${DISPLAY:-}" ]; then
  if xdpyinfo -display :99 >/dev/null 2>&1; then
    export DISPLAY=:99
  else
    sr_start_xvfb "$DEMO/xvfb.log" :99 || exit 1
  fi
fi

cd "$INSTALL"
echo "demo: launcher in $INSTALL (display $DISPLAY, log $STONEREACH_LOG)"
# In the background so that a signal to this script is handled at once (a
# foreground child would delay the trap until it ends); the trap stops it.
"$BUILD/launcher/launcher" "$@" &
LAUNCHER_PID=$!
status=0
wait "$LAUNCHER_PID" || status=$?
LAUNCHER_PID=""
exit "$status"
