#!/usr/bin/env bash
# Download and digest benchmark of the updater.
# Download: the updater's download worker (bench-patch-download) fetching a
# file of SIZE_MIB MiB (default 1024) from a loopback HTTP server, taking
# turns with `curl -o` of the same file from the same server, RUNS times each
# (default 3) after one warm-up each. Prints each run's MB/s, the median of
# each, the worker's median over curl's, and the worker's largest peak
# resident memory. The worker's figure is its whole work, which is more than
# curl's: the transfer, the digest of the bytes as they are written and the
# rename; "transfer only" is the worker until its progress fields showed every
# byte (sampled every 32 ms, as the window does), the part that compares with
# curl -o. Digest: bench-file-md5 (CalcFileMD5) taking turns with
# md5sum on the same file, the same number of times, with the same figures.
# Checked job: the worker's whole work against `curl -o f && md5sum f` back to
# back, and the worker resuming a partial patch of half the file (a "Range"
# request, with the kept half digested too).
#   bash bench/patch_download.sh [SIZE_MIB] [RUNS]
# Expects: cmake --build build --target bench-patch-download bench-file-md5
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${SR_BUILD_DIR:-$ROOT/build}"
SIZE_MIB="${1:-1024}"
RUNS="${2:-3}"
for value in "$SIZE_MIB" "$RUNS"; do
  case "$value" in
    '' | *[!0-9]* | 0*) echo "usage: $0 [SIZE_MIB] [RUNS]  (whole numbers above 0)" >&2; exit 2 ;;
  esac
done
WORKER="$BUILD/bench/bench-patch-download"
DIGEST="$BUILD/bench/bench-file-md5"
for program in "$WORKER" "$DIGEST"; do
  if [ ! -x "$program" ]; then
    echo "not built: $program" >&2
    echo "build with: cmake --build build --target bench-patch-download bench-file-md5" >&2
    exit 1
  fi
done

WORK="$(mktemp -d /tmp/srbench-XXXXXX)"
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$WORK/serve" "$WORK/get"
head -c "$((SIZE_MIB * 1048576))" /dev/urandom >"$WORK/serve/patch.bin"
MD5="$(md5sum "$WORK/serve/patch.bin" | cut -d' ' -f1)"
BYTES="$((SIZE_MIB * 1048576))"

# Python's file server, taught to answer "Range: bytes=N-" with 206 (the
# updater's resumed download asks for that).
cat >"$WORK/server.py" <<'PY'
import http.server, os, re, shutil, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        match = re.fullmatch(r"bytes=(\d+)-", self.headers.get("Range", ""))
        path = self.translate_path(self.path)
        if not match or not os.path.isfile(path):
            return super().send_head()
        size = os.path.getsize(path)
        first = int(match.group(1))
        f = open(path, "rb")
        f.seek(first)
        self.send_response(206)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Range", "bytes %d-%d/%d" % (first, size - 1, size))
        self.send_header("Content-Length", str(size - first))
        self.end_headers()
        return f
    def log_message(self, *args):
        pass
os.chdir(sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("serving on port %d" % server.server_address[1], flush=True)
server.serve_forever()
PY
python3 -u "$WORK/server.py" "$WORK/serve" >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
PORT=""
for _ in $(seq 100); do
  PORT="$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$WORK/server.log" | head -1)"
  [ -n "$PORT" ] && break
  sleep 0.1
done
[ -n "$PORT" ] || { echo "the loopback server did not start" >&2; exit 1; }
URL="http://127.0.0.1:$PORT/patch.bin"

now() { date +%s.%N; }
mbps() { awk -v b="$BYTES" -v s="$1" 'BEGIN { printf "%.1f", b / 1048576 / s }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run_curl() {
  local start end
  start="$(now)"
  curl -s -o "$WORK/get/curl.bin" "$URL"
  end="$(now)"
  rm -f "$WORK/get/curl.bin"
  mbps "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
}
run_worker() {
  local out
  out="$("$WORKER" "$URL" "$WORK/get" "$MD5" "$@")"
  rm -f "$WORK/get/patch.bin"
  set -- $out
  [ "$1" = "$BYTES" ] || { echo "the worker saved $1 bytes of $BYTES" >&2; exit 1; }
  echo "$(mbps "$2") $(mbps "$3") $4"
}
# The reference for the whole checked job: curl -o f && md5sum f.
run_curl_md5sum() {
  local start end
  start="$(now)"
  curl -s -o "$WORK/get/curl.bin" "$URL" && md5sum "$WORK/get/curl.bin" >/dev/null
  end="$(now)"
  rm -f "$WORK/get/curl.bin"
  mbps "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
}
# The worker resuming a partial patch that holds the first half of the file
# (the figure is over the whole file, of which half travels).
run_resumed() {
  rm -rf "$WORK/cache"
  mkdir -m 700 "$WORK/cache"
  head -c "$((BYTES / 2))" "$WORK/serve/patch.bin" >"$WORK/cache/$MD5.part"
  run_worker "$WORK/cache"
}
run_md5sum() {
  local start end
  start="$(now)"
  md5sum "$WORK/serve/patch.bin" >/dev/null
  end="$(now)"
  mbps "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
}
run_calc() {
  local out
  out="$("$DIGEST" "$WORK/serve/patch.bin")"
  set -- $out
  [ "$1" = "$MD5" ] || { echo "CalcFileMD5 gave $1, md5sum $MD5" >&2; exit 1; }
  mbps "$2"
}

echo "download of $SIZE_MIB MiB over loopback, $RUNS runs each after a warm-up"
run_curl >/dev/null
run_worker >/dev/null
: >"$WORK/curl" ; : >"$WORK/worker" ; : >"$WORK/transfer" ; : >"$WORK/rss"
for i in $(seq "$RUNS"); do
  c="$(run_curl)"
  read -r w t rss <<<"$(run_worker)"
  echo "$c" >>"$WORK/curl"; echo "$w" >>"$WORK/worker"; echo "$t" >>"$WORK/transfer"
  echo "$rss" >>"$WORK/rss"
  echo "  run $i: curl $c MB/s, worker $w MB/s (transfer only $t MB/s, peak RSS $((rss / 1024)) MiB)"
done
C="$(median <"$WORK/curl")"; W="$(median <"$WORK/worker")"; T="$(median <"$WORK/transfer")"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "median: curl $C MB/s, worker $W MB/s (transfer only $T MB/s), worker/curl $(ratio "$W" "$C") (transfer only $(ratio "$T" "$C")), worker peak RSS $(( $(sort -n "$WORK/rss" | tail -1) / 1024 )) MiB"

echo "checked job of $SIZE_MIB MiB against curl -o f && md5sum f, $RUNS runs each after a warm-up"
run_curl_md5sum >/dev/null
: >"$WORK/curlmd5" ; : >"$WORK/job" ; : >"$WORK/resumed" ; : >"$WORK/rss2"
for i in $(seq "$RUNS"); do
  c="$(run_curl_md5sum)"
  read -r w t rss <<<"$(run_worker)"
  read -r r rt rrss <<<"$(run_resumed)"
  echo "$c" >>"$WORK/curlmd5"; echo "$w" >>"$WORK/job"; echo "$r" >>"$WORK/resumed"
  echo "$rss" >>"$WORK/rss2"; echo "$rrss" >>"$WORK/rss2"
  echo "  run $i: curl+md5sum $c MB/s, worker $w MB/s, worker resuming half $r MB/s (peak RSS $((rss / 1024)) / $((rrss / 1024)) MiB)"
done
CM="$(median <"$WORK/curlmd5")"; J="$(median <"$WORK/job")"; R="$(median <"$WORK/resumed")"
echo "median: curl+md5sum $CM MB/s, worker $J MB/s, worker/(curl+md5sum) $(ratio "$J" "$CM"), resumed from half $R MB/s, peak RSS $(( $(sort -n "$WORK/rss2" | tail -1) / 1024 )) MiB"

echo "digest of $SIZE_MIB MiB, $RUNS runs each after a warm-up"
run_md5sum >/dev/null
run_calc >/dev/null
: >"$WORK/md5sum" ; : >"$WORK/calc"
for i in $(seq "$RUNS"); do
  m="$(run_md5sum)"; k="$(run_calc)"
  echo "$m" >>"$WORK/md5sum"; echo "$k" >>"$WORK/calc"
  echo "  run $i: md5sum $m MB/s, CalcFileMD5 $k MB/s"
done
M="$(median <"$WORK/md5sum")"; K="$(median <"$WORK/calc")"
echo "median: md5sum $M MB/s, CalcFileMD5 $K MB/s, CalcFileMD5/md5sum $(ratio "$K" "$M")"
