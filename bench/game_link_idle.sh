#!/usr/bin/env bash
# Idle cost of the game link: the launcher's CPU time per minute while it
# serves a connected game peer that says nothing (its conversation open, its
# advise loop started, no check word due within the run), measured by
# bench-game-link-idle (bench/game_link_idle.cpp) over SECONDS (default 60).
# The goal is under 0.1 s of CPU per minute: the conversation layer must wait
# on its sockets, not poll on a short timer.
#   bash bench/game_link_idle.sh [SECONDS]
# Expects the programs built: cmake --build build --target launcher gamepeer
# bench-game-link-idle
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${SR_BUILD_DIR:-$ROOT/build}"
SECONDS_TO_MEASURE="${1:-60}"
case "$SECONDS_TO_MEASURE" in
  '' | *[!0-9]* | 0*) echo "usage: $0 [SECONDS]  (a whole number above 0)" >&2; exit 2 ;;
esac
LAUNCHER="$BUILD/launcher/launcher"
PEER="$BUILD/tools/gamepeer/gamepeer"
WORDS="$BUILD/tools/gamepeer/testword.bin"
IDLE="$BUILD/bench/bench-game-link-idle"
for program in "$LAUNCHER" "$PEER" "$WORDS" "$IDLE"; do
  if [ ! -e "$program" ]; then
    echo "not built: $program" >&2
    echo "build with: cmake --build build --target launcher gamepeer bench-game-link-idle" >&2
    exit 1
  fi
done
# An installation whose game is the game peer, and a private home.
source "$ROOT/bench/bench_home.sh"
mkdir -p "$WORK/install/game/data/default"
cp "$PEER" "$WORK/install/game/game.exe"
cp "$WORDS" "$WORK/install/game/data/default/testword.bin"
export STONEREACH_LOG="$WORK/status.log"
export GAMEPEER_OPTIONS="--stay --report=$WORK/peer.txt"

sr_start_xvfb "$WORK/xvfb.log" || exit 1

echo "launcher serving a connected, idle game peer for $SECONDS_TO_MEASURE s (goal: < 0.1 s CPU per minute)"
if ! (cd "$WORK/install" && "$IDLE" "$LAUNCHER" "$WORK/peer.txt" "$SECONDS_TO_MEASURE"); then
  echo "the run failed; the peer said:" >&2
  cat "$WORK/peer.txt" >&2 || true
  echo "the end of the launcher's status log:" >&2
  tail -n 20 "$WORK/status.log" >&2 || true
  exit 1
fi
