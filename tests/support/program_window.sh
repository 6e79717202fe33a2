# Sourced by the scripts that start a program on their X server and wait for its window.
# Windows are found by the process that shows them (_NET_WM_PID), never by a title alone: another
# run of the same program, or one that a test started earlier, shows the same title.

# own_window <pid> <title>: the ids of the visible windows of that process titled exactly so.
own_window() {
  xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null
}

# wait_own_window <pid> <title>: waits until that process shows its window. A loaded machine may
# take long to start a program, so only a process that ended, or a wait past 100 s, fails it.
wait_own_window() {
  local pid=$1 title=$2 end=$((SECONDS + 100))
  # xdotool's --sync waits for the window; it is asked again each second to notice a process
  # that ended without one.
  while [ "$SECONDS" -lt "$end" ]; do
    timeout 1 xdotool search --sync --all --onlyvisible --pid "$pid" --name "^$title\$" \
      >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || return 1
  done
  return 1
}
