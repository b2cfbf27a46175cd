#!/usr/bin/env bash
# Starts the reference web service in the background for the demo.
#   scripts/start-refservice.sh DATA_DIR [HTTP_PORT HTTPS_PORT]
# Expects the build (build/tools/refservice/refservice, or $REFSERVICE). On the
# first use of DATA_DIR it makes the store, a throw-away CA with a server
# certificate for localhost and 127.0.0.1, and the demo account
# demo@example.com / demo-pass (user デモユーザー), who has cloud save data of this game
# and of both earlier titles (products 5 and 7), so every button of "データ管理" has
# something to work on. With REFSERVICE_GAME_EXE set,
# that file is registered as the current game executable (version
# REFSERVICE_GAME_VERSION, default 1.0.0), so the version check answers "current".
# Prints the server's pid and the CA path; the server's log is DATA_DIR/refservice.log.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BIN="${REFSERVICE:-${SR_BUILD_DIR:-$ROOT/build}/tools/refservice/refservice}"

if [ $# -ne 1 ] && [ $# -ne 3 ]; then
  echo "usage: $0 DATA_DIR [HTTP_PORT HTTPS_PORT]" >&2
  exit 2
fi
DATA="$1"
HTTP_PORT="${2:-8080}"
HTTPS_PORT="${3:-8443}"

if [ ! -x "$BIN" ]; then
  echo "refservice is not built: $BIN (build it with cmake --build build --target refservice)" >&2
  exit 1
fi

PID_FILE="$DATA/refservice.pid"
if [ -f "$PID_FILE" ] && kill -0 "$(cat "$PID_FILE")" 2>/dev/null; then
  echo "refservice already runs for $DATA (pid $(cat "$PID_FILE")); stop it with: kill $(cat "$PID_FILE")" >&2
  exit 1
fi

if [ ! -f "$DATA/refservice.sqlite3" ]; then
  "$BIN" init --data "$DATA" >/dev/null
  # The password goes through standard input, never the command line.
  printf '%s\n' "demo-pass" |
    "$BIN" add-account --data "$DATA" --email demo@example.com --user "デモユーザー" \
      --password-stdin >/dev/null
  # Demo save data: a save folder with a subfolder and a hidden file for this
  # game, and a "g00.sav" in the archives of the earlier titles.
  DEMO_SAVES="$(mktemp -d)"
  python3 - "$DEMO_SAVES" <<'PY'
import sys, zipfile
out = sys.argv[1]
def archive(name, files):
    with zipfile.ZipFile(f"{out}/{name}", "w", zipfile.ZIP_DEFLATED) as z:
        for path, data in files.items():
            z.writestr(path, data)
archive("27.zip", {"g00.sav": b"demo cloud save\n", "slot/g01.sav": b"second slot\n",
                   ".settings": b"hidden\n"})
archive("5.zip", {"g00.sav": b"Kestrelmark3 save\n", "readme.txt": b"not taken over\n"})
archive("7.zip", {"g00.sav": b"Kestrelmark3 PLUS save\n"})
PY
  "$BIN" put-save --data "$DATA" --user "デモユーザー" --product 27 \
    --file "$DEMO_SAVES/27.zip" >/dev/null
  for product in 5 7; do
    "$BIN" put-save --data "$DATA" --user "デモユーザー" --product "$product" \
      --file "$DEMO_SAVES/$product.zip" --reg-key "DEMO-KEY-1,DEMO-KEY-2" >/dev/null
  done
  rm -rf "$DEMO_SAVES"
fi
if [ -n "${REFSERVICE_GAME_EXE:-}" ]; then
  "$BIN" add-executable --data "$DATA" --file "$REFSERVICE_GAME_EXE" \
    --version "${REFSERVICE_GAME_VERSION:-1.0.0}" >/dev/null
fi

LOG="$DATA/refservice.log"
READY="$DATA/refservice.ready"
rm -f "$READY"
nohup "$BIN" serve --data "$DATA" --http-port "$HTTP_PORT" --https-port "$HTTPS_PORT" \
  >"$READY" 2>>"$LOG" </dev/null &
PID=$!
echo "$PID" >"$PID_FILE"

# Wait until this server has bound both ports (it prints "listening: ...")
# and its notice page answers; another process on the port must not pass for
# it. At most about ten seconds.
for _ in $(seq 1 100); do
  if ! kill -0 "$PID" 2>/dev/null; then
    echo "refservice stopped right after its start; the end of $LOG:" >&2
    tail -n 5 "$LOG" >&2
    rm -f "$PID_FILE"
    exit 1
  fi
  if grep -q '^listening:' "$READY" 2>/dev/null &&
    curl -sf -o /dev/null "http://127.0.0.1:$HTTP_PORT/products/27/notice"; then
    echo "pid: $PID"
    echo "ca: $(cd "$DATA" && pwd)/certs/ca.pem"
    echo "http: http://127.0.0.1:$HTTP_PORT  https: https://localhost:$HTTPS_PORT"
    exit 0
  fi
  sleep 0.1
done
echo "refservice did not answer on port $HTTP_PORT; stopping it (pid $PID)" >&2
kill "$PID" 2>/dev/null || true
rm -f "$PID_FILE"
exit 1
