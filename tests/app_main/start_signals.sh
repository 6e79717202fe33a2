#!/usr/bin/env bash
# SIGTERM and SIGINT at moments of a start, sent to the built program started as a user starts it:
# inside the toolkit's start-up (at its connection to the X server), and while a start-up message
# box waits. Each ends the run as a close would: status 0, the run's folder of copies and its locks
# removed, the settings as they were. A program started with SIGINT ignored (as a script's
# background job is) keeps ignoring it.
set -u
program=$1
config=$XDG_CONFIG_HOME/VelmoraJPEG2000B
settings=$config/VelmoraJPEG2000B
temp=$XDG_CACHE_HOME/VelmoraJPEG2000B/temp
rm -rf "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
work=$(mktemp -d) || exit 1
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
pids=()
finish() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap finish EXIT
failures=0
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }

. "$(dirname "$0")/../support/program_window.sh"

# ends_cleanly <pid> <what>: the run ended with status 0 and left no run folder or lock behind.
# A run that does not end within 100 s (a loaded machine is slow, a hung one never ends) fails.
ends_cleanly() {
  local pid=$1 what=$2 end=$((SECONDS + 100))
  while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do
    timeout 1 tail --pid="$pid" -f /dev/null
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$what: the run did not end"
    kill -KILL "$pid"
    wait "$pid"
    return
  fi
  wait "$pid"
  local status=$?
  [ "$status" -eq 0 ] || fail "$what: exit status $status"
  local left
  left=$(ls -d "$temp"/run-* "$XDG_RUNTIME_DIR"/*.lock 2>/dev/null)
  [ -z "$left" ] || fail "$what: left behind: $left"
}

# A signal as the toolkit connects to the X server, long before the window: the proxy holds the
# connection until the signal was sent. SIGINT is let through to the program as a terminal's
# Ctrl+C would be (a background job of this script would ignore it).
cp "$XAUTHORITY" "$work/Xauthority"
cookie=$(xauth -f "$XAUTHORITY" list | awk 'NR == 1 {print $3}')
# Starts a proxy; $proxied is its display, which the cookie opens.
start_proxy() {
  coproc proxy { exec python3 "$(dirname "$0")/../support/x_proxy.py" "$DISPLAY"; }
  pids+=("$proxy_PID")
  read -r _ proxied <&"${proxy[0]}" || { echo "the X proxy did not start"; exit 1; }
  xauth -q -f "$work/Xauthority" add "$proxied" . "$cookie"
}
for signal in TERM INT; do
  start_proxy
  DISPLAY=$proxied XAUTHORITY=$work/Xauthority env --default-signal=INT "$program" &
  pid=$!
  pids+=("$pid")
  if read -r connected <&"${proxy[0]}" && [ "$connected" = connected ]; then
    kill -"$signal" "$pid"
    echo go >&"${proxy[1]}"
    ends_cleanly "$pid" "SIG$signal while connecting to the X server"
  else
    fail "SIG$signal while connecting: the program did not connect"
  fi
  kill "$proxy_PID" 2>/dev/null
  wait "$proxy_PID" 2>/dev/null
done

# SIGTERM while the warning about a damaged settings file waits for its OK: the box goes, the
# damaged file stays as it was (no defaults written over it, nothing kept aside).
mkdir -p "$config"
: >"$settings"
"$program" &
pid=$!
pids+=("$pid")
# The box comes before the program's name for its captions is set: its title is empty (the
# desktop shows the program's name).
if wait_own_window "$pid" ""; then
  kill -TERM "$pid"
  ends_cleanly "$pid" "SIGTERM while a start-up box waits"
  [ -e "$settings" ] && [ ! -s "$settings" ] || fail "the settings file was changed"
  [ -e "$settings.bad" ] && fail "the settings file was put aside"
else
  fail "no start-up box"
  kill -KILL "$pid"
fi
rm -f "$settings"

# Started with SIGINT ignored (this script's background job): it stays ignored; SIGTERM still
# closes the window.
"$program" &
pid=$!
pids+=("$pid")
if wait_own_window "$pid" VelmoraJPEG2000B; then
  ignored=$(awk '/^SigIgn:/ {print $2}' "/proc/$pid/status")
  (( 0x$ignored & 0x2 )) || fail "SIGINT no longer ignored (SigIgn $ignored)"
  kill -TERM "$pid"
  ends_cleanly "$pid" "SIGTERM of a run that ignores SIGINT"
  [ -s "$settings" ] || fail "a window closed by SIGTERM wrote no settings"
else
  fail "no main window"
  kill -KILL "$pid"
fi

[ "$failures" -eq 0 ] || exit 1
echo "1 passed, 0 failed"
