#!/usr/bin/env bash
# The copies runs leave in the temporary folder, with the built program: a killed run's copies are
# removed by the next start, those of a run still going are not (two runs at once, each with a
# lock place of its own), a run ended by SIGTERM removes its own, and the user's files stay.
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

# Starts the program with lock place $1 and waits until its window is up.
start() {
  mkdir -p -m 700 "$work/$1"
  XDG_RUNTIME_DIR=$work/$1 "$program" &
  started=$!
  pids+=("$started")
  for _ in $(seq 1 100); do
    xwininfo -root -tree | grep -q '"VelmoraJPEG2000B": ("VelmoraJPEG2000B"' &&
      [ "$(ls -d "$temp"/run-*/ 2>/dev/null | wc -l)" -ge "$2" ] && return 0
    sleep 0.2
  done
  fail "no window or no run folder for $1"
}
# The run folders there are now, one a line.
run_folders() { ls -d "$temp"/run-*/ 2>/dev/null | sed 's|/$||' | sort; }

start first 1
first=$(run_folders)
head -c 1000000 /dev/zero >"$first/snapshot-Ab12Cd.tif"
echo page >"$first/scan.tif2_4292.tif"
kill -KILL "$started"
wait "$started" 2>/dev/null
# Loose in the temporary folder: copies of a run of an older build, and the user's own files.
echo copy >"$temp/snapshot-Qr90St.tif"
echo copy >"$temp/name.tif2_4292.tif"
echo mine >"$temp/holiday.jp2"
echo mine >"$temp/page.tif"

start second 1
second=$(run_folders)
[ "$second" != "$first" ] || fail "the killed run's folder was taken over"
for gone in "$first" "$first.lock" "$temp/snapshot-Qr90St.tif" "$temp/name.tif2_4292.tif"; do
  [ -e "$gone" ] && fail "left after the start: $gone"
done
echo page >"$second/scan.tif1_17.tif"

start third 2
third=$(run_folders | grep -vx "$second")
[ -e "$second/scan.tif1_17.tif" ] || fail "a start removed the copy of a run still going"
kill -TERM "$started"
wait "$started"
[ -e "$third" ] && fail "a run ended by SIGTERM left its folder"
[ -e "$second/scan.tif1_17.tif" ] || fail "a run's end removed another run's copy"
kill -TERM "${pids[1]}"
wait "${pids[1]}"
[ -e "$second" ] && fail "the last run left its folder"
for kept in "$temp/holiday.jp2" "$temp/page.tif"; do
  [ -e "$kept" ] || fail "the user's file went: $kept"
done
echo "1 passed, 0 failed"
