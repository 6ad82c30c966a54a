# Sourced by the tests that play in a real window: a virtual X server on a
# display number of its own choosing, a window manager (openbox, as on a desktop),
# and helpers for the program's window. The sourcing test sets `kestrel` and
# calls x_session_start; $tmp, $kpid, fail and the cleanup on exit are shared.
#   x_session_require TOOL...   skip (exit 77) when a tool is not installed
#   x_session_start             Xvfb 1024x768x24 and openbox; exports DISPLAY
#   find_window WHEN            waits for the window of $kpid, into $wid
#   geometry                    X, Y, WIDTH, HEIGHT of $wid's inside
#   await_exit SECONDS          waits for $kpid to end, its status into $code (await_exit.sh)

x_session_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}

fail() {
  echo "FAIL: $*"
  [ -f "$tmp/err" ] && { echo "--- kestrel's stderr:"; cat "$tmp/err"; }
  [ -s "$tmp/xvfb.log" ] && { echo "--- the X server's log:"; cat "$tmp/xvfb.log"; }
  exit 1
}

tmp=$(mktemp -d)
kpid=
xpid=
wmpid=
x_session_cleanup() {
  [ -n "$kpid" ] && kill "$kpid" 2>/dev/null
  [ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$tmp"
}
trap x_session_cleanup EXIT

# shellcheck source=tests/virtual_display.sh
source "$(dirname "${BASH_SOURCE[0]}")/../virtual_display.sh"
# shellcheck source=tests/app/await_exit.sh
source "$(dirname "${BASH_SOURCE[0]}")/await_exit.sh"

x_session_start() {
  start_virtual_display 1024x768 "$tmp/xvfb.log" || fail "no virtual display"
  openbox --sm-disable >"$tmp/wm.log" 2>&1 &
  wmpid=$!
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || fail "openbox did not start: $(cat "$tmp/wm.log")"
  export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
  # In sanitized builds, leaks are not looked for here: the X11 and message-bus
  # client libraries that SDL's video start loads keep allocations until the
  # process ends. The headless runs check the same shell code for leaks.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
}

geometry() {
  local info
  info=$(xwininfo -id "$wid" 2>/dev/null)
  X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  WIDTH=$(sed -n 's/.*Width: *//p' <<<"$info")
  HEIGHT=$(sed -n 's/.*Height: *//p' <<<"$info")
  : "${X:=0}" "${Y:=0}" "${WIDTH:=0}" "${HEIGHT:=0}"
}

# The window, named after the program. Generous waits: a sanitized build
# under a loaded machine starts slowly.
find_window() {
  local title
  title=$(basename "$kestrel")
  wid=
  for _ in $(seq 1 300); do
    wid=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1)
    [ -n "$wid" ] && return 0
    kill -0 "$kpid" 2>/dev/null || fail "kestrel ended before its window appeared$1"
    sleep 0.1
  done
  fail "no window named $title$1"
}
