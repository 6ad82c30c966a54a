#!/usr/bin/env bash
# SIGTERM, SIGINT, SIGHUP (a closed terminal, a logout) or SIGQUIT during a
# match acts as the quit button: the game saves its settings (six words) and
# the program exits 0. The run is headless with the
# built-in player and long enough in virtual time to be still playing when
# the signal comes. A run killed outright (SIGKILL: nothing of the program
# runs, as in a crash) leaves its replay up to the last round it finished,
# which plays to there and stops as at the quit button.
set -u
kestrel=$1
fail() { echo "FAIL: $*"; exit 1; }

tmp=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT

for signal in TERM INT HUP QUIT; do
  data=$tmp/data-$signal
  SDL_AUDIODRIVER=dummy "$kestrel" --headless --autoplay --seconds 100000 --data-dir "$data" 2>"$tmp/err" &
  pid=$!
  # Wait until the game has started (its first settings are written at the
  # start), then a little more so that the built-in player is in a match.
  for _ in $(seq 100); do
    [ -s "$data/torvikset.txt" ] && break
    kill -0 "$pid" 2>/dev/null || fail "SIG$signal: the run ended before the signal: $(cat "$tmp/err")"
    sleep 0.1
  done
  [ -s "$data/torvikset.txt" ] || fail "SIG$signal: the game did not start within 10 s"
  rm "$data/torvikset.txt"
  sleep 1
  kill -0 "$pid" 2>/dev/null || fail "SIG$signal: the run ended before the signal"
  kill "-$signal" "$pid"
  wait "$pid"
  code=$?
  pid=
  [ "$code" -eq 0 ] || fail "SIG$signal: exited $code, expected 0: $(cat "$tmp/err")"
  [ -f "$data/torvikset.txt" ] || fail "SIG$signal: the settings were not saved"
  words=$(wc -w <"$data/torvikset.txt")
  [ "$words" -eq 6 ] || fail "SIG$signal: saved '$(cat "$data/torvikset.txt")', expected six words"
done
data=$tmp/data-crash
SDL_AUDIODRIVER=dummy "$kestrel" --headless --autoplay --seconds 100000 --data-dir "$data" \
  --record "$tmp/crash.krp" 2>"$tmp/err" &
pid=$!
for _ in $(seq 100); do
  [ -s "$data/torvikset.txt" ] && break
  sleep 0.1
done
sleep 1
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=
"$kestrel" --headless --replay "$tmp/crash.krp" --trace "$tmp/crash.jsonl" --data-dir "$tmp/replayed" 2>"$tmp/err"
code=$?
[ "$code" -eq 0 ] || fail "the replay of a killed run exited $code: $(cat "$tmp/err")"
grep -qE "^kestrel: .*crash.krp: the replay ends at loop round [0-9]+ \([0-9.]+ s\), cut short; stopping as at the quit button$" "$tmp/err" ||
  fail "the replay of a killed run said: $(cat "$tmp/err")"
[ "$(wc -l <"$tmp/crash.jsonl")" -gt 100 ] || fail "the replay of a killed run entered $(wc -l <"$tmp/crash.jsonl") frames"
[ "$(wc -w <"$tmp/replayed/torvikset.txt")" -eq 6 ] || fail "the replay of a killed run did not save as at a quit"
echo "termination: ok"
