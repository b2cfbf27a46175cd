# A virtual X server for the scripts that need a display. Source this file, then
#   sr_start_xvfb LOG [DISPLAY]
# starts Xvfb on DISPLAY (such as :99), or on a free display of the server's
# choosing when none is given, with its output in LOG, and waits until that
# server answers xdpyinfo: at most SR_XVFB_WAIT seconds (default 10). Then it
# exports DISPLAY and sets SR_XVFB_PID. When the server stops or never answers
# it says so on standard error, leaves nothing running and returns 1.
#   sr_stop_xvfb
# stops the server sr_start_xvfb started, if any; harmless to call again.
# The server keeps running without clients (-noreset), so programs started one
# after the other find it in the same state.

sr_start_xvfb() {
  local log="$1" display="${2:-}" wait="${SR_XVFB_WAIT:-10}" ready
  ready="$(mktemp)"
  # -displayfd: the server writes its display number there once it accepts
  # connections, so another server already on DISPLAY can't pass for ours.
  # shellcheck disable=SC2086 # an empty $display is meant to vanish
  Xvfb $display -displayfd 3 -screen 0 1280x1024x24 -noreset 3>"$ready" >"$log" 2>&1 &
  SR_XVFB_PID=$!
  local end=$((SECONDS + wait))
  while [ "$SECONDS" -le "$end" ]; do
    if ! kill -0 "$SR_XVFB_PID" 2>/dev/null; then
      echo "Xvfb ${display:-(any display)} stopped at its start; the end of $log:" >&2
      tail -n 5 "$log" >&2
      SR_XVFB_PID=""
      rm -f "$ready"
      return 1
    fi
    if [ -s "$ready" ] && xdpyinfo -display ":$(head -n 1 "$ready")" >/dev/null 2>&1; then
      export DISPLAY=":$(head -n 1 "$ready")"
      rm -f "$ready"
      return 0
    fi
    sleep 0.1
  done
  echo "Xvfb ${display:-(any display)} did not answer within $wait s; stopping it" >&2
  rm -f "$ready"
  sr_stop_xvfb
  return 1
}

sr_stop_xvfb() {
  if [ -n "${SR_XVFB_PID:-}" ]; then
    kill "$SR_XVFB_PID" 2>/dev/null || true
    wait "$SR_XVFB_PID" 2>/dev/null || true
    SR_XVFB_PID=""
  fi
}
