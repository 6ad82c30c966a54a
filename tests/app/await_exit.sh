# Sourced by the tests that end a running kestrel. await_exit SECONDS waits that long at most for
# the process $kpid to end; then its exit status is in $code and kpid is cleared. Returns 1,
# leaving both, while it still runs.
await_exit() {
  local _
  for _ in $(seq 1 $(($1 * 10))); do
    kill -0 "$kpid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$kpid" 2>/dev/null && return 1
  wait "$kpid"
  code=$?
  kpid=
}
