#!/usr/bin/env bash
# The copies runs leave in the temporary folder, with the built program: a killed run's copies are
# removed by the next start, those of a run still going are not (two runs at once, each with a
# lock place of its own), a run ended by SIGTERM removes its own (also one sent SIGTERM while it
# starts), and the user's files stay.
set -u
program=$1
temp=$XDG_CACHE_HOME/VelmoraJPEG2000B/temp
rm -rf "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
work=$(mktemp -d) || exit 1
pids=()
finish() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap finish EXIT
fail() { echo "$1"; ls -laR "$temp"; exit 1; }

. "$(dirname "$0")/../support/program_window.sh"

# Starts the program with lock place $1 and waits until this run's window is up.
start() {
  mkdir -p -m 700 "$work/$1"
  XDG_RUNTIME_DIR=$work/$1 "$program" &
  started=$!
  pids+=("$started")
  wait_own_window "$started" VelmoraJPEG2000B || fail "no window for $1"
}
# The run folder of process $1: the lock beside it names the process that holds it.
run_folder_of() {
  local lock
  for lock in "$temp"/run-*.lock; do
    [ "$(head -n 1 "$lock" 2>/dev/null)" = "$1" ] && echo "${lock%.lock}" && return 0
  done
  return 1
}
# The run folders there are now, one a line.
run_folders() { ls -d "$temp"/run-*/ 2>/dev/null | sed 's|/$||' | sort; }
# ends <pid> <status> <what>: waits for the process and checks how it ended.
ends() {
  wait "$1"
  local status=$?
  [ "$status" -eq "$2" ] || fail "$3 ended with status $status"
}

start first
first=$(run_folder_of "$started") || fail "the first run has no folder"
head -c 1000000 /dev/zero >"$first/snapshot-Ab12Cd.tif"
echo page >"$first/scan.tif2_4292.tif"
kill -KILL "$started"
ends "$started" 137 "the killed run"
# Loose in the temporary folder: copies of a run of an older build, and the user's own files.
echo copy >"$temp/snapshot-Qr90St.tif"
echo copy >"$temp/name.tif2_4292.tif"
echo mine >"$temp/holiday.jp2"
echo mine >"$temp/page.tif"

start second
second=$(run_folder_of "$started") || fail "the second run has no folder"
[ "$second" != "$first" ] || fail "the killed run's folder was taken over"
for gone in "$first" "$first.lock" "$temp/snapshot-Qr90St.tif" "$temp/name.tif2_4292.tif"; do
  [ -e "$gone" ] && fail "left after the start: $gone"
done
echo page >"$second/scan.tif1_17.tif"

start third
third=$(run_folder_of "$started") || fail "the third run has no folder"
[ "$third" != "$second" ] || fail "two runs share a folder"
[ -e "$second/scan.tif1_17.tif" ] || fail "a start removed the copy of a run still going"
kill -TERM "$started"
ends "$started" 0 "the run sent SIGTERM"
[ -e "$third" ] || [ -e "$third.lock" ] && fail "a run ended by SIGTERM left its folder or lock"

# SIGTERM the moment a run has made its folder, long before its window is up: the run still
# removes its folder and lock as it ends.
mkdir -p -m 700 "$work/fourth"
coproc watch { exec inotifywait -m -e create --format '%e %f' "$temp" 2>&1; }
# inotifywait says "Watches established." once it is watching.
while read -r ready <&"${watch[0]}" && [ "$ready" != "Watches established." ]; do :; done
[ "$ready" = "Watches established." ] || fail "inotifywait did not start"
XDG_RUNTIME_DIR=$work/fourth "$program" &
fourth=$!
pids+=("$fourth" "$watch_PID")
while read -r event name <&"${watch[0]}"; do
  [ "$event" = "CREATE,ISDIR" ] && [[ $name == run-* ]] && break
done
kill -TERM "$fourth"
kill "$watch_PID"
ends "$fourth" 0 "the run sent SIGTERM while starting"
[ -e "$temp/$name" ] || [ -e "$temp/$name.lock" ] && fail "a run sent SIGTERM while starting left $name"
[ "$(run_folders)" = "$second" ] || fail "other run folders than the second's: $(run_folders)"
[ -e "$second/scan.tif1_17.tif" ] || fail "a run's end removed another run's copy"
kill -TERM "${pids[1]}"
ends "${pids[1]}" 0 "the last run"
[ -e "$second" ] || [ -e "$second.lock" ] && fail "the last run left its folder or lock"
for kept in "$temp/holiday.jp2" "$temp/page.tif"; do
  [ -e "$kept" ] || fail "the user's file went: $kept"
done
echo "1 passed, 0 failed"
