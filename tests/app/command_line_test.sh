#!/usr/bin/env bash
# The kestrel executable's command line: refusals exit 2 with one line, the
# help lists the keys, and a headless run through the program writes its trace.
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
echo "command line: ok"
