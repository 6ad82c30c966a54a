#!/usr/bin/env bash
# same_game.sh NATIVE_KESTREL KESTREL_EXE: a 120-s autoplay, natively and under wine, gives the
# same trace, the same screenshots and the same settings file, byte for byte. The sound recording
# is compared too once it is repeatable: when two native runs record the same bytes.
# Needs the wine environment of wine_env.sh.
set -u
native=$1 exe=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Relative names: the same words name the files on both systems.
args=(--headless --autoplay --seconds 120 --trace trace.jsonl --screenshots shots --every 600
      --data-dir data --record-audio sound.wav)
run_native() { mkdir -p "$tmp/$1" && (cd "$tmp/$1" && "$native" "${args[@]}" 2>stderr.txt); }
run_native native || fail "the native run failed: $(cat "$tmp/native/stderr.txt")"
mkdir -p "$tmp/wine"
(cd "$tmp/wine" && wine "$exe" "${args[@]}" 2>stderr.txt) || fail "the run under wine failed: $(cat "$tmp/wine/stderr.txt")"

[ -s "$tmp/native/trace.jsonl" ] || fail "the native run wrote no trace"
cmp "$tmp/native/trace.jsonl" "$tmp/wine/trace.jsonl" || {
  diff <(head -c 200000 "$tmp/native/trace.jsonl") <(head -c 200000 "$tmp/wine/trace.jsonl") | head -6
  fail "the traces differ"
}
echo "trace: $(wc -l <"$tmp/native/trace.jsonl") frame entries, identical"

shots=$(cd "$tmp/native/shots" && ls)
[ -n "$shots" ] || fail "the native run took no screenshots"
[ "$shots" = "$(cd "$tmp/wine/shots" && ls)" ] || fail "the screenshots are not the same files"
for s in $shots; do cmp -s "$tmp/native/shots/$s" "$tmp/wine/shots/$s" || fail "screenshot $s differs"; done
echo "screenshots: $(echo "$shots" | wc -l), identical"

[ -s "$tmp/native/data/torvikset.txt" ] || fail "the native run saved no settings"
cmp "$tmp/native/data/torvikset.txt" "$tmp/wine/data/torvikset.txt" || fail "torvikset.txt differs"
echo "torvikset.txt: \"$(cat "$tmp/native/data/torvikset.txt")\", identical"

# The sound recording, where the headless sound is repeatable.
run_native native-again || fail "the second native run failed"
if cmp -s "$tmp/native/sound.wav" "$tmp/native-again/sound.wav"; then
  cmp "$tmp/native/sound.wav" "$tmp/wine/sound.wav" || fail "the sound recordings differ"
  echo "sound recording: identical"
else
  echo "sound recording: not compared (two native runs record different sound)"
fi
