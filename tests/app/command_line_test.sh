#!/usr/bin/env bash
# The kestrel executable's command line: refusals exit 2 with one line, the
# help lists the keys, and a headless run through the program writes its trace.
# A headless run keeps the player's settings out of it; outputs that cannot
# be written fail the run and name the file; no sound device is said once.
set -u
kestrel=$1
fail() { echo "FAIL: $*"; exit 1; }

for args in "--bogus" "--frames" "--frames 12x" "--depth 24" "--input x.txt" "--headless --every 3"; do
  # shellcheck disable=SC2086
  out=$("$kestrel" $args 2>&1 >/dev/null)
  code=$?
  [ "$code" -eq 2 ] || fail "'$args' exited $code, expected 2"
  [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "'$args' printed more than one line: $out"
  case "$out" in kestrel:*) ;; *) fail "'$args' said: $out" ;; esac
done

"$kestrel" --help | grep -q "Ctrl+Q" || fail "--help does not list the keys"
"$kestrel" --help | grep -q -- "--record-audio" || fail "--help does not list --record-audio"
"$kestrel" --version | grep -q "^kestrel " || fail "--version"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
SDL_AUDIODRIVER=dummy "$kestrel" --headless --frames 3 --trace "$tmp/trace.jsonl" --data-dir "$tmp/data" \
  --debug 2>"$tmp/err"
code=$?
[ "$code" -eq 0 ] || fail "headless run exited $code: $(cat "$tmp/err")"
[ "$(wc -l <"$tmp/trace.jsonl")" -eq 3 ] || fail "expected 3 trace lines"
[ "$(cat "$tmp/data/torvikset.txt")" = "1 1 1 3 0 0" ] || fail "the game did not save its settings"
grep -q "^kestrel: first frame presented" "$tmp/err" || fail "no first-frame line"

# Memory reports at each virtual second, with a size that was read.
SDL_AUDIODRIVER=dummy "$kestrel" --headless --seconds 3 --memory-every 1 --data-dir "$tmp/data" 2>"$tmp/err" ||
  fail "the run with memory reports failed: $(cat "$tmp/err")"
reports=$(grep -E "^kestrel: memory at [0-9]+ s: [0-9]+ kB resident$" "$tmp/err" | grep -v ": 0 kB" |
  sed -E 's/^kestrel: memory at ([0-9]+) s.*/\1/' | tr '\n' ' ')
[ "$reports" = "1 2 3 " ] || fail "memory reports at '$reports', expected at 1 2 3 s: $(cat "$tmp/err")"

# A headless run without --data-dir neither reads nor changes the player's
# settings, and leaves no folder of its own behind.
home=$tmp/home
mkdir -p "$home/data/kestrel" "$tmp/tmpdir"
printf '0 2 2 6 5 7' >"$home/data/kestrel/torvikset.txt"
HOME=$home XDG_DATA_HOME=$home/data TMPDIR=$tmp/tmpdir SDL_AUDIODRIVER=dummy \
  "$kestrel" --headless --autoplay --seconds 60 --trace "$tmp/demo.jsonl" 2>"$tmp/err" ||
  fail "the demo run failed: $(cat "$tmp/err")"
[ "$(cat "$home/data/kestrel/torvikset.txt")" = "0 2 2 6 5 7" ] ||
  fail "the demo changed the player's settings to '$(cat "$home/data/kestrel/torvikset.txt")'"
head -n 1 "$tmp/demo.jsonl" | grep -q '"soundon":1,"level":1,' || fail "the demo did not start from the defaults"
grep -q '"playertotal":1\|"comtotal":1' "$tmp/demo.jsonl" || fail "the demo played no match to its end in 60 s"
[ -z "$(ls -A "$tmp/tmpdir")" ] || fail "the run left $(ls -A "$tmp/tmpdir") in the temporary folder"

# Outputs on a full disk: the run fails (not 0) and says which file. A device
# node of our own stands in for the disk where one can be made (the picture
# library removes a file it could not write).
full=$tmp/full
mknod "$full" c 1 7 2>/dev/null || full=/dev/full
outputs=("--gif $full" "--trace $full" "--record-audio $full" "--record $full")
[ "$full" != /dev/full ] && outputs+=("--screenshot-at 5:$full")
for output in "${outputs[@]}"; do
  # shellcheck disable=SC2086
  SDL_AUDIODRIVER=dummy "$kestrel" --headless --frames 20 --data-dir "$tmp/data" $output 2>"$tmp/err"
  code=$?
  [ "$code" -ne 0 ] || fail "'$output' on a full disk exited 0"
  grep -q "^kestrel: $full: .*No space left on device" "$tmp/err" ||
    fail "'$output' on a full disk said: $(cat "$tmp/err")"
done
# A recording into a folder that does not exist is refused before the run.
out=$(SDL_AUDIODRIVER=dummy "$kestrel" --headless --frames 20000 --record-audio "$tmp/missing/a.wav" 2>&1)
code=$?
[ "$code" -eq 2 ] || fail "--record-audio into a missing folder exited $code, expected 2"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] && case "$out" in "kestrel: $tmp/missing/a.wav: "*) true ;; *) false ;; esac ||
  fail "--record-audio into a missing folder said: $out"

# No sound device, or a driver that fails: one line says that sound is off and
# why; the game plays on. The display is a name of this test's own, so the
# copy is the only one on it. In sanitized builds leaks are not looked for in
# these windowed runs: the message-bus library SDL's video start loads keeps
# allocations to the end (the headless runs check the same code).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
for driver in "nosuchdriver" "disk $tmp/missing/audio.raw"; do
  set -- $driver
  DISPLAY=":kestrel-sound-test-$$" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=$1 SDL_DISKAUDIOFILE=${2:-} \
    "$kestrel" --seconds 0.5 --data-dir "$tmp/data" 2>"$tmp/err"
  code=$?
  [ "$code" -eq 0 ] || fail "with sound driver '$1' the game exited $code: $(cat "$tmp/err")"
  [ "$(grep -c "^kestrel: sound is off: ." "$tmp/err")" -eq 1 ] && [ "$(wc -l <"$tmp/err")" -eq 1 ] ||
    fail "with sound driver '$1' stderr held: $(cat "$tmp/err")"
done
echo "command line: ok"
