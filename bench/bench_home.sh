# Sourced by the launcher benchmarks: a throw-away folder WORK with a minimal
# installation (WORK/install: CA bundle, updater stand-in, machine-wide
# "Version"), a private home, registry root and runtime folder, all exported
# for the programs the benchmark starts, and the launcher pointed at a port
# where nothing listens (it starts offline). The virtual display is started
# by the caller; the folder and the display go when the script exits.
source "$ROOT/scripts/xvfb.sh"

WORK="$(mktemp -d /tmp/srbench-XXXXXX)"
cleanup() {
  sr_stop_xvfb
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir -p "$WORK/install/doc" "$WORK/install/game" "$WORK/home" "$WORK/run"
chmod 700 "$WORK/run"
printf 'placeholder\n' > "$WORK/install/doc/cacert.pem"
printf '#!/bin/sh\n' > "$WORK/install/updater.exe"
chmod +x "$WORK/install/updater.exe"
mkdir -p "$WORK/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Hollowpeak/Stonereach"
printf '1.0.0' > "$WORK/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Hollowpeak/Stonereach/Version"

export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_STATE_HOME="$HOME/.local/state"
export STONEREACH_REGISTRY_DIR="$WORK/registry" STONEREACH_RUNTIME_DIR="$WORK/run/stonereach"
# Nothing listens there: the version check fails at once, after the window is up.
export STONEREACH_SERVICE_HOST=127.0.0.1 STONEREACH_HTTP_PORT=9 STONEREACH_HTTPS_PORT=9
source "$ROOT/tests/support/webview_env.sh"
