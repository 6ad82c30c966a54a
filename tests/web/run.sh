#!/usr/bin/env bash
# scripts/test --web: the browser build's tests. Builds the site and the node runner with
# scripts/web (the libraries come from its cache), then:
#   source_entry_test.sh  the library sources come from the machine's own Debian mirror
#   same_game.sh      the native and the node build play the same game, bit for bit
#   browser_test.mjs  the served site in headless Chromium over the DevTools protocol
# KESTREL_WEB_ONLY=part,part runs only those parts of the browser test (names in the file).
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

if [ -z "${KESTREL_WEB_ONLY:-}" ]; then
  echo "== the same game natively and under node"
  tests/web/same_game.sh "$native" build/web/node/kestrel.js "$work/same-game" || status=1
fi

echo "== the site in headless Chromium"
# The native options screen after START, on a first run (the default settings).
shots=$work/native-options
rm -rf "$shots" && mkdir -p "$shots/data"
printf '4500 down 54 298\n4600 up 54 298\n' >"$shots/input.txt"
"$native" --headless --input "$shots/input.txt" --seconds 6 --data-dir "$shots/data" \
  --screenshot-at 175:"$shots/options.png" --trace "$shots/trace.jsonl"

# Another build of the same site, for the update test: its module files differ (a comment in
# the script, a custom section in the module), so they have other names.
next=$work/next-build
rm -rf "$next" && mkdir -p "$next/module"
cp build/web/wasm/site/index.js build/web/wasm/site/index.wasm "$next/module/"
printf '\n// the next build\n' >>"$next/module/index.js"
python3 - "$next/module/index.wasm" <<'PY'
import sys
name, payload = b'kestrel-test', b'the next build'
body = bytes([len(name)]) + name + payload
with open(sys.argv[1], 'ab') as f:
    f.write(bytes([0, len(body)]) + body)  # a custom section (id 0); its size fits one byte
PY
python3 web/make_site.py "$next/module" build/web/host/tools/kmvtool/kmvtool media/pictures/ball.svg \
  "$next/site" >/dev/null

# The host: the site at two paths of one origin, and a folder with nothing in it.
host=$work/host
rm -rf "$host" && mkdir -p "$host/nothing"
ln -s "$root/build/web/site" "$host/site"
ln -s "$root/build/web/site" "$host/copy"
port=$((8700 + $$ % 200))
python3 web/serve.py "$host" "$port" >"$work/http.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
sleep 1
node --experimental-websocket tests/web/browser_test.mjs "http://127.0.0.1:$port/" "$root/$host" "$root/$next/site" \
  "$shots/options.png" "$work/browser" || status=1

if [ $status -eq 0 ]; then
  echo "scripts/test (web): all tests passed"
else
  echo "scripts/test (web): FAILED (see the failures above)"
  exit 1
fi
