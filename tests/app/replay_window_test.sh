#!/usr/bin/env bash
# A match played by hand in a real window, recorded, then replayed headless:
# xdotool presses START, chooses options, presses OK, moves the pointer
# through a rally until a point is scored, presses the sound button and
# quits. The headless replay of the recording gives the same trace, byte for
# byte, and the same screens at three frame steps (the screenshots of both
# runs come from the screen memory the window shows, not from the X
# screen). The recording stays within 100 kB a minute.
# Skips (exit 77) only when Xvfb, openbox, xdotool or xprop is not installed.
set -u
kestrel=$1
# shellcheck source=tests/app/x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
x_session_require Xvfb openbox xdotool xprop
x_session_start

shots=(100 250 400)
shotArgs() { local f; for f in "${shots[@]}"; do printf -- '--screenshot-at %s:%s/%s-%s.png ' "$f" "$1" "$2" "$f"; done; }
# shellcheck disable=SC2046
"$kestrel" --scale 1 --data-dir "$tmp/data" --record "$tmp/match.krp" --trace "$tmp/window.jsonl" \
  $(shotArgs "$tmp" window) >"$tmp/out" 2>"$tmp/err" &
kpid=$!
find_window ""

# wait_for PATTERN WHAT: the trace shows PATTERN (an extended regular expression) within 60 s.
wait_for() {
  for _ in $(seq 1 600); do
    grep -qE "$1" "$tmp/window.jsonl" 2>/dev/null && return 0
    kill -0 "$kpid" 2>/dev/null || fail "kestrel ended while waiting for $2"
    sleep 0.1
  done
  fail "no $2 in the trace within 60 s"
}
# click X Y: the pen down and up at (X, Y) of the screen (scale 1: the window's inside).
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
# wander N: the pointer moves through the box N times, a tenth of a second apart.
wander() {
  local i
  for ((i = 1; i <= $1; i++)); do
    xdotool mousemove --window "$wid" $((40 + (i * 37) % 160)) $((100 + (i * 53) % 140))
    sleep 0.1
  done
}

wait_for '"frame":(3[1-9]|40),' "title loop"
click 55 298                                  # START
wait_for '"frame":54,' "options screen"
click 175 150                                 # skill: Normal
click 145 190                                 # points: 6
click 183 218                                 # OK
wait_for '"frame":5[56],' "serve"
for _ in $(seq 1 20); do
  wander 10
  grep -qE '"(player|com)score":[1-9]' "$tmp/window.jsonl" && break
done
grep -qE '"(player|com)score":[1-9]' "$tmp/window.jsonl" || fail "no point was scored in 20 s of rally"
click 118 298                                 # the sound button: off
wait_for '"soundon":0,' "sound turned off"
# Enough frame steps for the last screenshot.
while [ "$(wc -l <"$tmp/window.jsonl")" -le $((shots[2] + 20)) ]; do
  wander 5
  kill -0 "$kpid" 2>/dev/null || fail "kestrel ended during the rally"
done
xdotool key --clearmodifiers ctrl+q
await_exit 10 || fail "kestrel still runs after Ctrl+Q"
[ "$code" -eq 0 ] || fail "kestrel exited $code"

head -n 1 "$tmp/match.krp" | grep -qx 'KESTREL REPLAY 1' || fail "the replay does not begin with its header"
# shellcheck disable=SC2046
"$kestrel" --headless --replay "$tmp/match.krp" --trace "$tmp/replay.jsonl" --data-dir "$tmp/replay-data" \
  $(shotArgs "$tmp" replay) 2>"$tmp/replay.err" ||
  fail "the replay failed ($?): $(cat "$tmp/replay.err")"
[ -s "$tmp/replay.err" ] && fail "the replay said: $(cat "$tmp/replay.err")"
cmp -s "$tmp/window.jsonl" "$tmp/replay.jsonl" ||
  fail "the replay's trace differs from the window's: $(cmp "$tmp/window.jsonl" "$tmp/replay.jsonl" 2>&1 | head -n 1)"
for f in "${shots[@]}"; do
  [ -s "$tmp/window-$f.png" ] || fail "the window run wrote no screenshot at frame step $f"
  cmp -s "$tmp/window-$f.png" "$tmp/replay-$f.png" || fail "the screens at frame step $f differ"
done
[ "$(cat "$tmp/replay-data/torvikset.txt")" = "$(cat "$tmp/data/torvikset.txt")" ] ||
  fail "the replay saved \"$(cat "$tmp/replay-data/torvikset.txt")\", the window \"$(cat "$tmp/data/torvikset.txt")\""

bytes=$(stat -c %s "$tmp/match.krp")
ms=$(tail -n 1 "$tmp/window.jsonl" | sed -n 's/^{"ms":\([0-9]*\),.*/\1/p')
perMinute=$(awk -v b="$bytes" -v ms="$ms" 'BEGIN { printf "%.1f", b / 1024 / (ms / 60000) }')
echo "replay of $((ms / 1000)) s in the window: $bytes bytes, $perMinute kB a minute; $(wc -l <"$tmp/window.jsonl") frames entered"
awk -v k="$perMinute" 'BEGIN { exit !(k <= 100) }' || fail "the replay takes $perMinute kB a minute, more than 100"
echo "replay of a window run: ok"
