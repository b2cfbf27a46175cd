#!/usr/bin/env bash
# Starts the reference web service and lays out a demo installation under
# demo/ (git-ignored), then starts the built launcher in it, the way a
# player's installation looks:
#   demo/service/                   the reference service's data (store, CA, log)
#   demo/install/doc/cacert.pem     CA bundle: the service's throw-away CA
#   demo/install/doc/release-key.pem  the release public key: patches must be signed
#   demo/keys/                      the demo's release key pair (tools/releasekey); the
#                                   private half stays here, never in the installation
#   demo/install/updater.exe        the built updater
#   demo/install/game/game.exe      the game peer (tools/gamepeer) at version 1.0.0:
#                                   "ゲーム開始" starts it
#   demo/install/game/data/default/testword.bin   the peer's word dictionary
#   demo/registry/...               registry root, machine-wide "Version" set
# The installation starts one version behind: the service offers a patch to
# 1.1.0 (made by tools/patchbuilder), so the launcher hands over to the
# updater, which checks the patch's signed statement (its status log says
# "the patch statement was checked"), applies it and starts the launcher again
# at 1.1.0. Each run
# lays the installation out afresh, so each run shows the update.
# Everything of the run (registry, runtime folder, data folders) stays below
# demo/, so the machine's own user is not touched. Extra arguments go to the
# launcher. The demo account is demo@example.com / demo-pass. As root the
# service takes the launcher's built-in ports (80 and 443); otherwise 8080 and
# 8443, which the launcher is told through STONEREACH_HTTP(S)_PORT.
# Without a display the launcher runs on a virtual one (Xvfb :99; an X server
# already there is used as it is), which a screenshot can look at while the
# launcher runs: DISPLAY=:99 import -window root shot.png
# The updater and the launcher it starts again run in the background of the
# launcher's run; the script waits for the launcher that runs last.
# When the launcher ends, or the script is interrupted, the script stops the
# launcher, the service and the X server it started itself.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$ROOT/scripts/xvfb.sh"
BUILD="${SR_BUILD_DIR:-$ROOT/build}"
DEMO="$ROOT/demo"
INSTALL="$DEMO/install"
VERSION="${DEMO_VERSION:-1.0.0}"
NEXT_VERSION="${DEMO_NEXT_VERSION:-1.1.0}"

bash "$ROOT/scripts/setup.sh"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target launcher updater refservice patchbuilder gamepeer release-key

mkdir -p "$INSTALL/doc" "$INSTALL/game/data/default" "$DEMO/home" "$DEMO/run"
chmod 700 "$DEMO/run"

PATCHBUILDER="$BUILD/tools/patchbuilder/patchbuilder"
GAMEPEER="$BUILD/tools/gamepeer/gamepeer"
cp "$BUILD/updater/updater" "$INSTALL/updater.exe.new"
mv -f "$INSTALL/updater.exe.new" "$INSTALL/updater.exe"
# The game is the game peer, which prints what it does (GAMEPEER_OPTIONS, see
# the README, changes how it behaves); each version carries its own trailer.
cp "$BUILD/tools/gamepeer/testword.bin" "$INSTALL/game/data/default/testword.bin.new"
mv -f "$INSTALL/game/data/default/testword.bin.new" "$INSTALL/game/data/default/testword.bin"
GAME_MD5="$("$PATCHBUILDER" game-exe "$VERSION" "$INSTALL/game/game.exe" "$GAMEPEER")"
mkdir -p "$DEMO/patches"
NEXT_MD5="$("$PATCHBUILDER" patch "$NEXT_VERSION" "$DEMO/patches/patch-$NEXT_VERSION.exe" "$GAMEPEER")"

# The release key pair, made once and kept with the demo's data; the
# installation gets the public half only.
KEYS="$DEMO/keys"
mkdir -p "$KEYS"
chmod 700 "$KEYS"
if [ ! -f "$KEYS/release.pem" ] || [ ! -f "$KEYS/release.pub.pem" ]; then
  rm -f "$KEYS/release.pem" "$KEYS/release.pub.pem"
  "$BUILD/tools/releasekey/release-key" generate "$KEYS/release.pem" "$KEYS/release.pub.pem" >/dev/null
fi
cp "$KEYS/release.pub.pem" "$INSTALL/doc/release-key.pem.new"
mv -f "$INSTALL/doc/release-key.pem.new" "$INSTALL/doc/release-key.pem"

# The reference service, with the patch from the demo game's version to the next.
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
# The pids in the single-instance lock files of the runtime folder: the
# launcher and the updater of this demo that still run.
demo_pids() {
  local lock pid
  for lock in "$DEMO/run/stonereach"/*; do
    [ -f "$lock" ] || continue
    pid="$(head -c 16 "$lock" | tr -dc 0-9)"
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then echo "$pid"; fi
  done
}
cleanup() {
  for pid in $(demo_pids); do kill "$pid" 2>/dev/null || true; done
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
bash "$ROOT/scripts/start-refservice.sh" "$SERVICE" "$HTTP_PORT" "$HTTPS_PORT"
"$BUILD/tools/refservice/refservice" add-patch --data "$SERVICE" --from-md5 "$GAME_MD5" \
  --file "$DEMO/patches/patch-$NEXT_VERSION.exe" --version "$NEXT_VERSION" --to-md5 "$NEXT_MD5" \
  --sign-key "$KEYS/release.pem" >/dev/null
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
# The launcher may have handed over to the updater, which starts the launcher
# again when it ends: wait until neither runs (a moment's grace for each start).
while :; do
  sleep 2
  [ -n "$(demo_pids)" ] || break
  while [ -n "$(demo_pids)" ]; do sleep 1; done
done
exit "$status"
