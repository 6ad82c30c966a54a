#!/usr/bin/env bash
# The data folder on a full file system: a save of the settings fails, says
# so, and leaves the file as it was (or no file at all, never an empty one);
# the next start reads it as before. The file system is a small tmpfs, filled up; mounting one needs
# the superuser, and the test skips (exit 77) where it is refused.
set -u
kestrel=$1
fail() { echo "FAIL: $*"; exit 1; }

tmp=$(mktemp -d)
mounted=
cleanup() {
  [ -n "$mounted" ] && umount "$tmp/disk"
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir "$tmp/disk"
mount -t tmpfs -o size=64k,nr_inodes=64 kestrel-test "$tmp/disk" 2>/dev/null || { echo "SKIP: cannot mount a tmpfs"; exit 77; }
mounted=yes

data=$tmp/disk/data
mkdir "$data"
fill() { # everything the file system still holds goes to a filler
  dd if=/dev/zero of="$tmp/disk/filler" bs=4k 2>/dev/null
  [ "$(stat -f -c %a "$tmp/disk")" -eq 0 ] || fail "the file system is not full"
}
# run SECONDS: the built-in player plays; its first match ends within 60 s.
run() {
  SDL_AUDIODRIVER=dummy "$kestrel" --headless --autoplay --seconds "$1" --data-dir "$data" 2>"$tmp/err"
  local code=$?
  [ "$code" -eq 0 ] || fail "a run exited $code: $(cat "$tmp/err")"
}
# saved_after_a_match OPTIONS TOTAL: the file holds the options and two
# totals that add up to TOTAL.
saved_after_a_match() {
  local words
  read -r -a words <"$data/torvikset.txt"
  [ "${#words[@]}" -eq 6 ] && [ "${words[*]:0:4}" = "$1" ] && [ $((words[4] + words[5])) -eq "$2" ]
}
said_not_saved() {
  grep -q "^kestrel: $data/torvikset.txt: .*No space left on device" "$tmp/err" ||
    fail "no line said the settings could not be saved: $(cat "$tmp/err")"
}

# A first run on a full disk cannot write its defaults and leaves no file.
fill
run 1
[ -z "$(ls -A "$data")" ] || fail "a first run on a full disk left: $(ls -l "$data")"
said_not_saved
# With room again the next start finds no settings, takes the defaults and
# saves the match it won.
rm "$tmp/disk/filler"
run 60
saved_after_a_match "1 1 1 3" 1 || fail "after a full disk the game saved '$(cat "$data/torvikset.txt")'"

# Settings that exist keep what they hold when the disk is full at the save.
printf '1 1 1 3 5 7' >"$data/torvikset.txt"
fill
run 60
[ "$(cat "$data/torvikset.txt")" = "1 1 1 3 5 7" ] || fail "the settings now hold '$(cat "$data/torvikset.txt")'"
[ "$(ls -A "$data")" = torvikset.txt ] || fail "files were left in the data folder: $(ls -A "$data")"
said_not_saved
rm "$tmp/disk/filler"
run 60
saved_after_a_match "1 1 1 3" 13 || fail "the next run saved '$(cat "$data/torvikset.txt")'"

# A replay recorded onto a disk that fills during the run: the run plays on,
# says at its end that the replay could not be written whole and exits 1;
# what was written replays up to where the disk was full.
fill
rm "$tmp/disk/filler"
dd if=/dev/zero of="$tmp/disk/filler" bs=4k count=$(($(stat -f -c %a "$tmp/disk") - 6)) 2>/dev/null
SDL_AUDIODRIVER=dummy "$kestrel" --headless --autoplay --seconds 120 --data-dir "$tmp/recorded" \
  --record "$tmp/disk/match.krp" 2>"$tmp/err"
code=$?
[ "$code" -eq 1 ] || fail "a recording onto a disk that filled exited $code: $(cat "$tmp/err")"
grep -q "^kestrel: $tmp/disk/match.krp: cannot be written: No space left on device$" "$tmp/err" ||
  fail "a recording onto a disk that filled said: $(cat "$tmp/err")"
"$kestrel" --headless --replay "$tmp/disk/match.krp" --data-dir "$tmp/replayed" 2>"$tmp/err" ||
  fail "the replay of a recording cut by a full disk failed: $(cat "$tmp/err")"
grep -q "cut short; stopping as at the quit button" "$tmp/err" || fail "the cut replay said: $(cat "$tmp/err")"
rm -f "$tmp/disk/filler" "$tmp/disk/match.krp"
# On a disk already full the recording is refused before the run.
fill
SDL_AUDIODRIVER=dummy "$kestrel" --headless --frames 5 --data-dir "$tmp/recorded" --record "$tmp/disk/match.krp" \
  2>"$tmp/err"
code=$?
[ "$code" -eq 2 ] || fail "a recording onto a full disk exited $code: $(cat "$tmp/err")"
grep -q "^kestrel: $tmp/disk/match.krp: cannot be written: No space left on device$" "$tmp/err" ||
  fail "a recording onto a full disk said: $(cat "$tmp/err")"
echo "full disk: ok"
