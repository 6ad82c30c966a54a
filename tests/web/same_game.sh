#!/usr/bin/env bash
# The same game in both builds: two minutes of the built-in player give a byte-identical trace,
# identical screenshots, the same settings file and the same sound recording, natively and under
# node.
# The native run's replay (--record), played under node, gives the same trace again.
#   tests/web/same_game.sh NATIVE_KESTREL NODE_KESTREL_JS WORK_DIR
set -euo pipefail
native=$(realpath "$1") node_build=$(realpath "$2") work=$3
rm -rf "$work" && mkdir -p "$work"

run() { # name command...
  local dir=$work/$1; shift
  mkdir -p "$dir/data"
  (cd "$dir" && "$@" --headless --autoplay --seconds 120 --trace trace.jsonl --data-dir data \
     --record-audio sound.wav \
     --screenshot-at 130:title.png --screenshot-at 1000:rally.png --screenshot-at 3000:later.png)
}
run native "$native" --record match.krp
run node node --no-experimental-fetch "$node_build"
mkdir -p "$work/node-replay/data"
(cd "$work/node-replay" && node --no-experimental-fetch "$node_build" --headless --replay ../native/match.krp \
   --trace trace.jsonl --data-dir data)

status=0
for f in trace.jsonl title.png rally.png later.png data/torvikset.txt sound.wav; do
  if [ ! -s "$work/native/$f" ]; then
    echo "FAIL: the native run wrote no $f"; status=1
  elif cmp -s "$work/native/$f" "$work/node/$f"; then
    echo "ok: $f is the same ($(stat -c %s "$work/native/$f") bytes)"
  else
    echo "FAIL: $f differs: $(cmp "$work/native/$f" "$work/node/$f" 2>&1 | head -1)"; status=1
  fi
done
if cmp -s "$work/native/trace.jsonl" "$work/node-replay/trace.jsonl"; then
  echo "ok: the native run's replay under node gives the same trace ($(stat -c %s "$work/native/match.krp") bytes of replay)"
else
  echo "FAIL: the replay under node: $(cmp "$work/native/trace.jsonl" "$work/node-replay/trace.jsonl" 2>&1 | head -1)"
  status=1
fi
lines=$(wc -l <"$work/native/trace.jsonl")
[ "$lines" -gt 1000 ] || { echo "FAIL: the trace has only $lines lines"; status=1; }
exit $status
