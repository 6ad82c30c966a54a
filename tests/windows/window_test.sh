#!/usr/bin/env bash
# window_test.sh NATIVE_KESTREL KESTREL_EXE: kestrel.exe in a real window under wine, on a virtual
# X server: the title shows exactly the native headless pictures at scale 1, a click on START
# reaches the options, the close button saves the settings, a second start brings the first
# to the front and ends, and a log-off (WM_ENDSESSION) saves the settings before the process
# is ended. Needs the wine environment of wine_env.sh.
set -u
native=$1 exe=$2
probe=$(dirname "$exe")/../tests/windows/window-probe.exe
tmp=$(mktemp -d)
xpid= kpid=
cleanup() {
  [ -n "$kpid" ] && kill "$kpid" 2>/dev/null
  DISPLAY=${display:-} wineserver -k 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -s "$tmp/err" ] && { echo "--- kestrel.exe's stderr:"; tail -20 "$tmp/err"; }
  exit 1
}
identify=/usr/bin/identify import=/usr/bin/import
for tool in Xvfb xdotool "$identify" "$import"; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

# The reference pictures, native and headless at 32 bits a pixel: every frame of the first
# 20 s, and of a run whose player presses START at 4 s. Their pixels' hashes are what the
# window must show.
reference() { # reference NAME [INPUT]
  mkdir -p "$tmp/$1"
  "$native" --headless --depth 32 --seconds 20 --screenshots "$tmp/$1" --every 1 --data-dir "$tmp/$1-data" \
    ${2:+--input "$2"} 2>/dev/null || fail "the native reference run $1 failed"
  "$identify" -format '%#\n' "$tmp/$1"/*.png | sort -u >"$tmp/$1.hashes"
}
printf '4000 down 54 298\n4100 up 54 298\n' >"$tmp/start.input"
reference title
reference options "$tmp/start.input"
# The options' OK button: the panels are translucent over the title's moving background,
# the button is opaque.
panels=50x12+160+211
mkdir -p "$tmp/panels"
/usr/bin/mogrify -path "$tmp/panels" -crop "$panels" +repage "$tmp/options"/*.png
"$identify" -format '%#\n' "$tmp/panels"/*.png | sort -u >"$tmp/options-panels.hashes"
rm -rf "$tmp/panels" && mkdir -p "$tmp/panels"
/usr/bin/mogrify -path "$tmp/panels" -crop "$panels" +repage "$tmp/title"/*.png
"$identify" -format '%#\n' "$tmp/panels"/*.png | sort -u >"$tmp/title-panels.hashes"
comm -13 "$tmp/title-panels.hashes" "$tmp/options-panels.hashes" >"$tmp/options-only.hashes"
[ -s "$tmp/options-only.hashes" ] || fail "the reference runs show no options screen"

source "$(dirname "$0")/../virtual_display.sh"
start_virtual_display 800x600 "$tmp/xvfb.log" || fail "no virtual display"
# A wine session keeps the display it started with: none may be left from a run without one.
wineserver -k 2>/dev/null; wineserver -w

# SDL's software renderer: the window's pixels are the screen's, exactly.
export SDL_RENDER_DRIVER=software
data=$tmp/data
start() { # start kestrel.exe in the background
  (cd "$tmp" && exec wine "$exe" --scale 1 --depth 32 --data-dir data 2>"$tmp/err") &
  kpid=$!
}
ended() { # ended SECONDS: kestrel.exe has ended within that time, with 0
  for _ in $(seq $(( $1 * 10 ))); do kill -0 "$kpid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$kpid" 2>/dev/null && return 1
  wait "$kpid"; local code=$?; kpid=
  [ "$code" -eq 0 ]
}
# shows HASHES [WIDTHxHEIGHT+LEFT+TOP]: the window's inside (or that part of it) shows one of
# these pictures within 30 s
shows() {
  local part=${2:-240x320+0+0} size left top
  size=${part%%+*} left=${part#*+} top=${left#*+} left=${left%%+*}
  for _ in $(seq "${tries:-60}"); do
    "$import" -window root -crop "$size+$((x + left))+$((y + top))" +repage "$tmp/window.png" 2>/dev/null
    grep -qxF "$("$identify" -format '%#' "$tmp/window.png")" "$1" && return 0
    sleep 0.5
  done
  return 1
}

start
read -r x y w h < <(wine "$probe" where kestrel) || fail "no window"
[ "$w" = 240 ] && [ "$h" = 320 ] || fail "the window's inside is ${w}x$h, expected 240x320 at scale 1"
shows "$tmp/title.hashes" || fail "the window does not show the title as the native headless run draws it"
echo "title: the window shows a native frame exactly"

# The title takes its buttons once its opening has played: a click before is lost, as on a
# screen; a player clicks again.
reached=
for _ in 1 2 3; do
  sleep 3
  xdotool mousemove $((x + 54)) $((y + 298)) sleep 0.3 mousedown 1 sleep 0.2 mouseup 1
  if tries=20 shows "$tmp/options-only.hashes" "$panels"; then reached=1; break; fi
done
[ -n "$reached" ] || fail "a click on START did not reach the options"
echo "START: the options show"

wine "$probe" close kestrel || fail "the close button could not be pressed"
ended 15 || fail "kestrel.exe did not end with 0 after the close button"
[ "$(cat "$data/torvikset.txt" 2>/dev/null)" = "1 1 1 3 0 0" ] || fail "the close button did not save the settings"
echo "close button: settings saved, exit 0"

# A second start: the first comes to the front, the second ends at once.
start
wine "$probe" minimize kestrel || fail "no window at the second start"
first=$kpid
(cd "$tmp" && timeout 30 wine "$exe" --scale 1 --depth 32 --data-dir data 2>/dev/null)
code=$?
[ "$code" -eq 0 ] || fail "the second start exited $code"
kill -0 "$first" 2>/dev/null || fail "the first copy ended when the second started"
state=$(wine "$probe" state kestrel)
[ "$state" = "normal front" ] || fail "the first copy's window is \"$state\" after the second start, expected \"normal front\""
echo "second start: the first copy is brought to the front"

# A log-off: the settings are written while the window answers WM_ENDSESSION.
rm -f "$data/torvikset.txt"
wine "$probe" end-session kestrel || fail "the session's end could not be sent"
for _ in $(seq 50); do kill -0 "$kpid" 2>/dev/null || break; sleep 0.1; done
wait "$kpid" 2>/dev/null; kpid=
[ "$(cat "$data/torvikset.txt" 2>/dev/null)" = "1 1 1 3 0 0" ] || fail "the session's end did not save the settings"
echo "log-off: settings saved before the process ended"
echo "real window: ok"
