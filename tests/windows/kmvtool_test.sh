#!/usr/bin/env bash
# kmvtool_test.sh NATIVE_KMVTOOL KMVTOOL_EXE CONTAINER CAST_LIST: the Windows media tool under
# wine against the native one. list, check, extract and probe give the same output, byte for
# byte (lines end in LF alone), on files and folders named with letters outside ASCII; --help
# lists only the commands the Windows tool has, and the commands that draw say plainly that it
# has not got them. Needs the wine environment of wine_env.sh.
set -u
native=$(realpath "$1") exe=$(realpath "$2") container=$(realpath "$3") cast=$(realpath "$4")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# run NAME TOOL ARGS...: the tool in $tmp, its output in $tmp/NAME.{out,err,status}.
run() {
  local name=$1 tool=$2; shift 2
  (cd "$tmp" && "$tool" "$@" >"$name.out" 2>"$name.err"; echo $? >"$name.status")
}
native_run() { run "native-$1" "$native" "${@:2}"; }
wine_run() { run "wine-$1" wine "$exe" "${@:2}"; }
# same NAME ARGS...: both tools, the same words; stdout, stderr and exit status must be equal.
same() {
  local name=$1; shift
  native_run "$name" "$@"
  wine_run "$name" "$@"
  local part
  for part in out err status; do
    cmp -s "$tmp/native-$name.$part" "$tmp/wine-$name.$part" || {
      diff "$tmp/native-$name.$part" "$tmp/wine-$name.$part" | head -8
      fail "$name: the ${part/out/output} differs from the native tool's"
    }
  done
}

# The container and its cast list under names no single-byte code page holds.
kmv="Kenttä 場景.kmv" list="näyttelijät.list"
cp "$container" "$tmp/$kmv"
cp "$cast" "$tmp/$list"

same list list "$kmv" --cast "$list"
[ "$(cat "$tmp/native-list.status")" = 0 ] || fail "the native list failed: $(cat "$tmp/native-list.err")"
grep -q "B3F5B4BA31 *場景1 *bmp565" "$tmp/wine-list.out" || fail "list does not name member 31 in UTF-8"
! grep -q $'\r' "$tmp/wine-list.out" || fail "list writes CR LF"
echo "list: $(($(wc -l <"$tmp/wine-list.out") - 2)) blocks, as the native tool lists them"

same check check "$kmv" --cast "$list"
[ "$(cat "$tmp/wine-check.status")" = 0 ] || fail "check refused the container: $(cat "$tmp/wine-check.err")"
echo "check: $(cat "$tmp/wine-check.out")"

# A flipped byte inside a block: both refuse it with the same message.
python3 - "$tmp/$kmv" "$tmp/damaged.kmv" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
data[len(data) // 2] ^= 0x5A
open(sys.argv[2], 'wb').write(data)
PY
same check-damaged check damaged.kmv --cast "$list"
[ "$(cat "$tmp/wine-check-damaged.status")" = 1 ] || fail "check passed a damaged container"
same check-missing check "nowhere.kmv"
echo "check: a damaged container and a missing one refused alike ($(cat "$tmp/wine-check-damaged.err"))"

# Every block as a file, in a folder with a non-ASCII name.
native_run extract extract "$kmv" "native блоки" --cast "$list"
wine_run extract extract "$kmv" "wine блоки" --cast "$list"
[ "$(cat "$tmp/wine-extract.status")" = 0 ] || fail "extract failed: $(cat "$tmp/wine-extract.err")"
diff -r "$tmp/native блоки" "$tmp/wine блоки" >/dev/null || fail "the extracted blocks differ"
echo "extract: $(ls "$tmp/wine блоки" | wc -l) files, identical"

# The probe (in the tool's own process on Windows) on one block of each kind.
for f in 031.bmp 043.jpg 062.wav 069.ogg; do
  [ -f "$tmp/native блоки/$f" ] || fail "no $f among the extracted blocks"
  same "probe-$f" probe "native блоки/$f"
  [ "$(cat "$tmp/wine-probe-$f.status")" = 0 ] || fail "probe $f failed: $(cat "$tmp/wine-probe-$f.err")"
done
same probe-container probe "$kmv"
echo "probe: $(cat "$tmp/wine-probe-069.ogg.out")"

# --help: the native text without the commands that draw.
native_run help --help
wine_run help --help
[ "$(cat "$tmp/wine-help.status")" = 0 ] || fail "--help failed"
awk '/^  (build|sheet|icon) / { skip = 1; next } skip && /^        / { next } { skip = 0; print }' \
  "$tmp/native-help.out" >"$tmp/expected-help.out"
cmp -s "$tmp/expected-help.out" "$tmp/wine-help.out" || {
  diff "$tmp/expected-help.out" "$tmp/wine-help.out" | head -8
  fail "--help is not the native text less build, sheet and icon"
}
echo "--help: list, check, extract, probe"

for command in build sheet icon; do
  wine_run "$command" "$command" "$kmv" out.png
  [ "$(cat "$tmp/wine-$command.status")" = 2 ] || fail "$command: exit status $(cat "$tmp/wine-$command.status"), expected 2"
  [ ! -s "$tmp/wine-$command.out" ] || fail "$command wrote to the standard output"
  grep -q "^kmvtool $command: this build of kmvtool does not have the $command command: .*the Windows build leaves out" \
    "$tmp/wine-$command.err" || fail "$command: no plain refusal: $(cat "$tmp/wine-$command.err")"
done
[ ! -e "$tmp/out.png" ] || fail "a refused command wrote a file"
echo "build, sheet, icon: refused ($(cat "$tmp/wine-build.err"))"
