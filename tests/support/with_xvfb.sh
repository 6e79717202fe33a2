#!/bin/sh
# with_xvfb.sh <width>x<height> <command> [<argument> ...]
# Runs the command on an X server of its own (Xvfb, one screen of the given size, 24 bits deep)
# and exits with the command's status.
#
# Xvfb picks its display itself (-displayfd): it takes the first number no other server listens
# on, which two servers cannot both get, and names it once it accepts connections. Choosing the
# number beforehand from the lock files, as xvfb-run -a does, lets tests started together end up
# on one server; and xvfb-run waits for the server's ready signal with a plain `wait`, so a signal
# that comes before the wait leaves it waiting, for ever, for the server's end.
#
# -noreset: a server resets when its last client leaves and refuses connections for a moment while
# it does, so a test that starts one program after another would now and then find no display.
set -u
screen=$1
shift

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-xvfb.XXXXXX") || exit 1
server=
guard=
stop_server() {
  [ -n "$guard" ] && kill "$guard" 2>/dev/null
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}

# A cookie of our own, so that no client reaches this server by a display number it was not given.
# The server takes every cookie of its file, whatever display an entry names; the real number is
# added for the clients once it is known.
export XAUTHORITY="$work/Xauthority"
cookie=$(mcookie)
xauth -q -f "$XAUTHORITY" add :0 . "$cookie" 2>/dev/null

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -noreset -nolisten tcp -auth "$XAUTHORITY" \
  3>"$work/display" >"$work/server.log" 2>&1 &
server=$!
# However this script ends (a test out of time is killed outright), a guard stops its server.
self=$$
(
  while kill -0 "$self" 2>/dev/null; do sleep 1; done
  kill "$server" 2>/dev/null
  rm -rf "$work"
) </dev/null >/dev/null 2>&1 &
guard=$!
# A server that fails closes the pipe unwritten; one that neither starts nor fails is not waited
# for beyond a minute.
number=$(timeout 60 head -n 1 "$work/display")
if [ -z "$number" ]; then
  echo "with_xvfb.sh: Xvfb did not start:" >&2
  tail -n 5 "$work/server.log" >&2
  stop_server
  exit 1
fi
export DISPLAY=":$number"
xauth -q add "$DISPLAY" . "$cookie"

"$@"
status=$?
stop_server
exit "$status"
