#!/usr/bin/env bash
# Only a running copy of the same user that answers stops a start. Someone
# else holding the name the game claims (another user, who may even answer
# as the game does) or a holder that never answers leaves the game playing.
# The other user's part needs the superuser (to run as nobody) and is skipped
# otherwise; the whole test skips (exit 77) without python3.
set -u
kestrel=$1
python=$(command -v /usr/bin/python3 || command -v python3) || { echo "SKIP: python3 is not installed"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

tmp=$(mktemp -d)
holder=
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$tmp"' EXIT

# The name of this test's own display; SDL's dummy driver shows nothing on it.
unset WAYLAND_DISPLAY
export DISPLAY=":kestrel-instance-test-$$" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# In sanitized builds leaks are not looked for: the message-bus library SDL's
# video start loads keeps allocations to the end.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
name="kestrel/$(id -u)/$(basename "$kestrel")/$DISPLAY"

# hold ANSWER [RUNNER...]: a process binds the name; with ANSWER "answer" it
# takes every connection and answers as a running copy does, with "silent"
# it never takes one.
hold() {
  local answer=$1
  shift
  rm -f "$tmp/bound"
  "$@" "$python" -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind("\0" + sys.argv[1])
s.listen(4)
open(sys.argv[3], "w").close()
while sys.argv[2] == "answer":
    c, _ = s.accept()
    c.sendall(b"raised\n")
    c.close()
time.sleep(3600)  # silent: holds the name until the test ends it
' "$name" "$answer" "$tmp/bound" >/dev/null 2>&1 &
  holder=$!
  for _ in $(seq 1 50); do
    [ -e "$tmp/bound" ] && return 0
    sleep 0.1
  done
  fail "the holder did not bind the name"
}

# plays WHO: the game starts, plays its second and saves, as if no copy ran.
plays() {
  rm -rf "$tmp/data"
  timeout 60 "$kestrel" --seconds 1 --data-dir "$tmp/data" 2>"$tmp/err"
  local code=$?
  [ "$code" -eq 0 ] || fail "$1: exited $code: $(cat "$tmp/err")"
  [ -s "$tmp/data/torvikset.txt" ] || fail "$1: the game did not play"
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  holder=
}

hold silent
plays "a holder of this user that never answers"

if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  chmod 777 "$tmp"
  hold answer setpriv --reuid=65534 --regid=65534 --clear-groups
  plays "another user holding the name"
else
  echo "(another user's hold not tried: needs the superuser and setpriv)"
fi
echo "single instance: ok"
