# Sourced by the tests that open windows. start_virtual_display SIZE LOG starts an Xvfb server of
# SIZE (WIDTHxHEIGHT) on a display number the server picks itself, so that two tests running at
# once never share one; exports DISPLAY, keeps the server's process id in xpid and returns once
# the server answers, or says why not and returns 1. -noreset: the server would otherwise reset
# when its last client leaves and refuse the next connection while it does.
start_virtual_display() {
  local size=$1 log=$2 number
  number=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$number" >"$log" 2>&1 &
  xpid=$!
  for _ in $(seq 1 100); do [ -s "$number" ] && break; sleep 0.1; done
  display=":$(head -n 1 "$number")"
  rm -f "$number"
  [ "$display" != ":" ] || { echo "Xvfb did not start: $(cat "$log")"; return 1; }
  export DISPLAY=$display
  for _ in $(seq 1 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "Xvfb did not answer on $display: $(cat "$log")"
  return 1
}
