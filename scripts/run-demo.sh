#!/usr/bin/env bash
# Lays out a demo installation under demo/ (git-ignored) and starts the built
# launcher in it, the way a player's installation looks:
#   demo/install/doc/cacert.pem     CA bundle (the throw-away CA when built, else any PEM)
#   demo/install/updater.exe        stand-in for the updater
#   demo/install/game/game.exe      stand-in for the game
#   demo/registry/...               registry root, machine-wide "Version" set
# Everything of the run (registry, runtime folder, data folders) stays below
# demo/, so the machine's own user is not touched. Extra arguments go to the
# launcher. Without a display the launcher runs on a virtual one (Xvfb :99),
# which a screenshot can look at: DISPLAY=:99 import -window root shot.png
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${SR_BUILD_DIR:-$ROOT/build}"
DEMO="$ROOT/demo"
INSTALL="$DEMO/install"
VERSION="${DEMO_VERSION:-1.0.0}"

bash "$ROOT/scripts/setup.sh"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target launcher

mkdir -p "$INSTALL/doc" "$INSTALL/game" "$DEMO/home" "$DEMO/run"
chmod 700 "$DEMO/run"

if [ ! -f "$INSTALL/doc/cacert.pem" ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Stonereach demo CA" \
    -keyout "$DEMO/demo-ca.key" -out "$INSTALL/doc/cacert.pem" 2>/dev/null
fi

# Stand-ins until the real peers are built into the demo.
cat > "$INSTALL/updater.exe" <<'SH'
#!/bin/sh
echo "updater stand-in: $*"
SH
cat > "$INSTALL/game/game.exe" <<'SH'
#!/bin/sh
echo "game stand-in: $*"
sleep 5
SH
chmod +x "$INSTALL/updater.exe" "$INSTALL/game/game.exe"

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
  export DISPLAY=:99
  if ! xdpyinfo >/dev/null 2>&1; then
    Xvfb :99 -screen 0 1280x1024x24 >/dev/null 2>&1 &
    sleep 1
  fi
fi

cd "$INSTALL"
echo "demo: launcher in $INSTALL (display $DISPLAY, log $STONEREACH_LOG)"
exec "$BUILD/launcher/launcher" "$@"
