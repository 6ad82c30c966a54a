#!/usr/bin/env bash
# The display server going away under a running game: the settings are saved
# before the program ends (exit code 1, with a line saying why). The game runs
# in a real window on a virtual X server, which the test then kills.
# Skips (exit 77) only when Xvfb or xdotool is not installed.
set -u
kestrel=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
tmp=$(mktemp -d)
kpid=
xpid=
fail() {
  echo "FAIL: $*"
  [ -f "$tmp/err" ] && { echo "--- kestrel's stderr:"; cat "$tmp/err"; }
  exit 1
}
cleanup() {
  [ -n "$kpid" ] && kill -KILL "$kpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

source "$(dirname "$0")/../virtual_display.sh"
source "$(dirname "$0")/await_exit.sh"
start_virtual_display 800x600 "$tmp/xvfb.log" || fail "no virtual display"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy

# As in the real-window test: the X client libraries keep allocations to the end.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
data=$tmp/data
"$kestrel" --scale 1 --data-dir "$data" 2>"$tmp/err" &
kpid=$!
# The game has started once its first settings are written; they are taken
# away so that only a save at the end can bring them back.
for _ in $(seq 1 300); do
  [ -s "$data/torvikset.txt" ] && break
  kill -0 "$kpid" 2>/dev/null || fail "kestrel ended before the game started"
  sleep 0.1
done
[ -s "$data/torvikset.txt" ] || fail "the game did not start within 30 s"
rm "$data/torvikset.txt"
sleep 1
kill -0 "$kpid" 2>/dev/null || fail "kestrel ended before the display went"

kill -KILL "$xpid"
wait "$xpid" 2>/dev/null
xpid=
await_exit 10 || fail "kestrel still runs 10 s after the display went"
[ "$code" -eq 1 ] || fail "exited $code when the display went, expected 1"
[ "$(cat "$data/torvikset.txt" 2>/dev/null | wc -w)" = 6 ] || fail "the settings were not saved when the display went"
grep -q "^kestrel: the connection to the display was lost" "$tmp/err" || fail "no line said why the game ended"
echo "display lost: ok"
