#!/usr/bin/env bash
# kestrel in a real window: a virtual X server, SDL's X11 driver, a look at the
# screen once the title shows, Ctrl+Q, and a clean exit with the settings saved.
# A second start while it runs must end at once and leave the first running.
# F11 and Alt+Enter switch fullscreen (letterboxed at a whole factor) and back,
# and the next start opens as the last one closed. A remembered size that the
# desktop cannot hold is made to fit, and a start with --fullscreen leaves the
# remembered size as it was.
# A window manager (openbox) runs, as on a desktop: fullscreen is its to grant.
# Skips (exit 77) only when Xvfb, openbox, xdotool, xprop or ImageMagick is not installed.
set -u
kestrel=$1
# shellcheck source=tests/app/x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"
x_session_require Xvfb openbox xdotool xprop import convert
x_session_start
"$kestrel" --scale 2 --debug --data-dir "$tmp/data" >"$tmp/out" 2>"$tmp/err" &
kpid=$!

# Ctrl+Q: the program must end, with 0, within 10 s; $1 says when, for the messages.
quit_and_wait() {
  xdotool key --clearmodifiers ctrl+q
  await_exit 10 || fail "kestrel still runs after Ctrl+Q$1"
  [ "$code" -eq 0 ] || fail "kestrel exited $code$1"
}
find_window ""
geometry
[ "$WIDTH" -eq 480 ] && [ "$HEIGHT" -eq 640 ] || fail "window is ${WIDTH}x$HEIGHT, expected 480x640 at scale 2"

# The title as the headless runner draws it, to compare the window with.
"$kestrel" --headless --frames 150 --screenshot-at "150:$tmp/title.png" --data-dir "$tmp/refdata" 2>/dev/null ||
  fail "the headless reference run failed"
refpixel() { convert "$tmp/title.png" -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:; }
pixel() { convert "$tmp/screen.png" -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:; }
near() { # near "r g b" "r g b": each channel within 12
  set -- $1 $2
  [ $(( ($1-$4)*($1-$4) < 144 && ($2-$5)*($2-$5) < 144 && ($3-$6)*($3-$6) < 144 )) -eq 1 ]
}
# Points of the title screen that stay still while the logo pulses.
points="20,220 200,230 120,262 30,310 230,300"
# title_shows LEFT TOP SCALE: the title is on the X screen at that place (or
# in the window: LEFT "window") and scale, waiting for it a while.
title_shows() {
  local left=$1 top=$2 scale=$3 shown
  for _ in $(seq 1 150); do
    # "window": the window's own place, which the window manager may still change.
    if [ "$1" = window ]; then geometry; left=$X top=$Y; fi
    import -window root "$tmp/screen.png" 2>/dev/null
    shown=yes
    for p in $points; do
      x=${p%,*} y=${p#*,}
      want=$(refpixel "$x" "$y")
      got=$(pixel $((left + scale * x + scale / 2)) $((top + scale * y + scale / 2)))
      near "$got" "$want" || { shown=; break; }
    done
    [ -n "$shown" ] && return 0
    sleep 0.2
  done
  return 1
}
title_shows window - 2 || fail "the title did not show (at $x,$y: $got, expected $want)"

# A second start raises the first and ends at once.
timeout 10 "$kestrel" --scale 2 2>/dev/null
code=$?
[ "$code" -eq 0 ] || fail "second start exited $code"
kill -0 "$kpid" 2>/dev/null || fail "the first copy ended when the second started"

# geometry_is WIDTH HEIGHT: the window gets that size (waiting a while).
geometry_is() {
  for _ in $(seq 1 100); do
    geometry
    [ "$WIDTH" -eq "$1" ] && [ "$HEIGHT" -eq "$2" ] && return 0
    sleep 0.1
  done
  return 1
}
screen_w=1024 screen_h=768
# Fullscreen on the 1024 x 768 screen: the largest whole factor that fits is
# 2, centred with bars on every side.
fullscreen_title_shows() { title_shows $(((screen_w - 480) / 2)) $(((screen_h - 640) / 2)) 2; }
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --clearmodifiers F11
geometry_is $screen_w $screen_h || fail "F11: the window is ${WIDTH}x$HEIGHT, expected fullscreen"
fullscreen_title_shows || fail "F11: the title is not letterboxed at scale 2 (at $x,$y: $got, expected $want)"
xdotool key --clearmodifiers F11
geometry_is 480 640 || fail "F11 again: the window is ${WIDTH}x$HEIGHT, expected 480x640"
xdotool key --clearmodifiers alt+Return
geometry_is $screen_w $screen_h || fail "Alt+Enter: the window is ${WIDTH}x$HEIGHT, expected fullscreen"

# Ctrl+Q: the settings are saved, then the window closes and the program ends with 0.
xdotool windowfocus --sync "$wid" 2>/dev/null || true
quit_and_wait ""
[ "$(cat "$tmp/data/torvikset.txt" 2>/dev/null)" = "1 1 1 3 0 0" ] || fail "the settings were not saved"
[ "$(cat "$tmp/data/window.txt" 2>/dev/null)" = "480 640 1" ] ||
  fail "window.txt holds \"$(cat "$tmp/data/window.txt" 2>/dev/null)\", expected the windowed size and fullscreen"

# The next start without --scale opens as the last one closed: fullscreen, and
# Alt+Enter comes back to the remembered window size.
"$kestrel" --data-dir "$tmp/data" >"$tmp/out" 2>"$tmp/err" &
kpid=$!
find_window " at the second start"
geometry_is $screen_w $screen_h || fail "the remembered start is ${WIDTH}x$HEIGHT, expected fullscreen"
fullscreen_title_shows || fail "the remembered start does not show the title letterboxed"
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --clearmodifiers alt+Return
geometry_is 480 640 || fail "Alt+Enter: the window is ${WIDTH}x$HEIGHT, expected the remembered 480x640"
quit_and_wait " at the remembered start"
[ "$(cat "$tmp/data/window.txt" 2>/dev/null)" = "480 640 0" ] || fail "window.txt holds \"$(cat "$tmp/data/window.txt")\" at the end"
grep -o -- "first frame presented [0-9.]* ms after start" "$tmp/err"

# term_and_wait WHEN: SIGTERM ends the run as the quit button does (no key
# that a slow start could miss), with 0, within 20 s.
term_and_wait() {
  kill -TERM "$kpid"
  await_exit 20 || fail "kestrel still runs 20 s after SIGTERM$1"
  [ "$code" -eq 0 ] || fail "kestrel exited $code$1"
}

# Remembered sizes beyond the desktop (the largest a window may have, and one
# past it): the window opens, inside the screen.
for size in "16385 300" "16384 16384" "10000 10000"; do
  echo "$size 0" >"$tmp/data/window.txt"
  "$kestrel" --data-dir "$tmp/data" >"$tmp/out" 2>"$tmp/err" &
  kpid=$!
  find_window " with window.txt '$size 0'"
  for _ in $(seq 1 50); do
    geometry
    [ "$WIDTH" -gt 0 ] && [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le $screen_w ] &&
      [ $((Y + HEIGHT)) -le $screen_h ] && break
    sleep 0.1
  done
  [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le $screen_w ] && [ $((Y + HEIGHT)) -le $screen_h ] ||
    fail "window.txt '$size 0': the window is ${WIDTH}x$HEIGHT at $X,$Y on a ${screen_w}x$screen_h screen"
  term_and_wait " with window.txt '$size 0'"
done

# A one-off fullscreen start keeps the remembered window size.
echo "480 640 0" >"$tmp/data/window.txt"
"$kestrel" --fullscreen --data-dir "$tmp/data" >"$tmp/out" 2>"$tmp/err" &
kpid=$!
find_window " with --fullscreen"
geometry_is $screen_w $screen_h || fail "--fullscreen: the window is ${WIDTH}x$HEIGHT, expected fullscreen"
term_and_wait " with --fullscreen"
[ "$(cat "$tmp/data/window.txt")" = "480 640 0" ] ||
  fail "after a --fullscreen start window.txt holds \"$(cat "$tmp/data/window.txt")\", expected \"480 640 0\""
echo "real window: ok"
