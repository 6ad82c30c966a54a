#!/usr/bin/env bash
# scripts/test --web: the browser build's tests. Builds the site and the node runner with
# scripts/web (the libraries come from its cache), then:
#   source_entry_test.sh  the library sources come from the machine's own Debian mirror
#   same_game.sh      the native and the node build play the same game, bit for bit
#   browser_test.mjs  the served page in headless Chromium over the DevTools protocol
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
status=0
echo "== the source packages' entry"
tests/web/source_entry_test.sh || status=1
scripts/web
work=build/web/tests
mkdir -p "$work"
native=build/web/host/app/kestrel

echo "== the same game natively and under node"
tests/web/same_game.sh "$native" build/web/node/kestrel.js "$work/same-game" || status=1

echo "== the page in headless Chromium"
# The native options screen after START, on a first run (the default settings).
shots=$work/native-options
rm -rf "$shots" && mkdir -p "$shots/data"
printf '4500 down 54 298\n4600 up 54 298\n' >"$shots/input.txt"
"$native" --headless --input "$shots/input.txt" --seconds 6 --data-dir "$shots/data" \
  --screenshot-at 175:"$shots/options.png" --trace "$shots/trace.jsonl"
port=$((8700 + $$ % 200))
python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web/site >"$work/http.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
sleep 1
node --experimental-websocket tests/web/browser_test.mjs "http://127.0.0.1:$port/index.html" \
  "$shots/options.png" "$work/browser" || status=1

if [ $status -eq 0 ]; then
  echo "scripts/test (web): all tests passed"
else
  echo "scripts/test (web): FAILED (see the failures above)"
  exit 1
fi
