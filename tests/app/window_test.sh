#!/usr/bin/env bash
# kestrel in a real window: a virtual X server, SDL's X11 driver, a look at the
# screen once the title shows, Ctrl+Q, and a clean exit with the settings saved.
# A second start while it runs must end at once and leave the first running.
# Skips (exit 77) only when Xvfb, xdotool or ImageMagick is not installed.
set -u
kestrel=$1
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
fail() {
  echo "FAIL: $*"
  [ -f "$tmp/err" ] && { echo "--- kestrel's stderr:"; cat "$tmp/err"; }
  [ -s "$tmp/xvfb.log" ] && { echo "--- the X server's log:"; cat "$tmp/xvfb.log"; }
  exit 1
}

tmp=$(mktemp -d)
kpid=
xpid=
cleanup() {
  [ -n "$kpid" ] && kill "$kpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# A display number nobody uses.
display=
for n in $(seq 91 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || fail "no free display number"
# -noreset: the server would otherwise reset when its last client (the probe
# below) leaves, and refuse the program's connection while it does.
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
xpid=$!
export DISPLAY=$display
for _ in $(seq 1 100); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
# In sanitized builds, leaks are not looked for here: the X11 and message-bus
# client libraries that SDL's video start loads keep allocations until the
# process ends. The headless runs check the same shell code for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$kestrel" --scale 2 --debug --data-dir "$tmp/data" >"$tmp/out" 2>"$tmp/err" &
kpid=$!

# The window, named after the program.
title=$(basename "$kestrel")
# Generous waits: a sanitized build under a loaded machine starts slowly.
wid=
for _ in $(seq 1 300); do
  wid=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1)
  [ -n "$wid" ] && break
  kill -0 "$kpid" 2>/dev/null || fail "kestrel ended before its window appeared"
  sleep 0.1
done
[ -n "$wid" ] || fail "no window named $title"
eval "$(xdotool getwindowgeometry --shell "$wid")" # X, Y, WIDTH, HEIGHT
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
shown=
for _ in $(seq 1 150); do
  import -window root "$tmp/screen.png" 2>/dev/null
  shown=yes
  for p in $points; do
    x=${p%,*} y=${p#*,}
    want=$(refpixel "$x" "$y")
    got=$(pixel $((X + 2 * x + 1)) $((Y + 2 * y + 1)))
    near "$got" "$want" || { shown=; break; }
  done
  [ -n "$shown" ] && break
  sleep 0.2
done
[ -n "$shown" ] || fail "the title did not show (at $x,$y: $got, expected $want)"

# A second start raises the first and ends at once.
timeout 10 "$kestrel" --scale 2 2>/dev/null
code=$?
[ "$code" -eq 0 ] || fail "second start exited $code"
kill -0 "$kpid" 2>/dev/null || fail "the first copy ended when the second started"

# Ctrl+Q: the settings are saved, then the window closes and the program ends with 0.
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --clearmodifiers ctrl+q
for _ in $(seq 1 100); do
  kill -0 "$kpid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$kpid" 2>/dev/null && fail "kestrel still runs after Ctrl+Q"
wait "$kpid"
code=$?
kpid=
[ "$code" -eq 0 ] || fail "kestrel exited $code"
[ "$(cat "$tmp/data/torvikset.txt" 2>/dev/null)" = "1 1 1 3 0 0" ] || fail "the settings were not saved"
grep -o -- "first frame presented [0-9.]* ms after start" "$tmp/err"
echo "real window: ok"
