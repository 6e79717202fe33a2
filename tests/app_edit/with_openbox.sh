#!/bin/sh
# Runs a program on the X server in DISPLAY with openbox managing its windows.
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# openbox names itself on the root window once it manages the screen.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then
    echo "openbox did not start" >&2
    kill "$wm"
    exit 1
  fi
  sleep 0.1
done
"$@"
status=$?
kill "$wm"
exit "$status"
