#!/usr/bin/env bash
# The Windows build under wine (scripts/test --windows; scripts/windows builds it first):
#   1. the unit tests: ctest in build/windows, wine as the emulator, one wineserver for all
#   2. the programs import Windows' own DLLs only
#   3. the media tool: list, check, extract and probe as the native one's (kmvtool_test.sh)
#   4. the same game: a 120-s autoplay gives the native trace, screenshots and settings byte for
#      byte (and the native sound recording, once two native runs record the same)
#   5. a real window on a virtual X server (window_test.sh)
#   6. the installer and the uninstaller (install_test.sh)
# Every wine process runs in a prefix of its own, made anew: build/windows/wine.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tests/windows
cd "$root"
source "$here/wine_env.sh"

native=$root/build/windows-host/app/kestrel
exe=$root/build/windows/app/kestrel.exe
native_tool=$root/build/windows-host/tools/kmvtool/kmvtool
tool=$root/build/windows/tools/kmvtool/kmvtool.exe
for f in "$native" "$exe" "$native_tool" "$tool" "$root/build/windows/tests/windows/window-probe.exe"; do
  [ -x "$f" ] || [ -f "$f" ] || { echo "tests/windows: $f is missing (run scripts/windows)"; exit 1; }
done

failed=()
step() { echo; echo "== $*"; }
check() { # check NAME COMMAND...: runs the command, counts a failure by name
  local name=$1; shift
  if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failed+=("$name"); fi
}

step "a fresh wine prefix"
started=$SECONDS
new_prefix
echo "made in $(( SECONDS - started )) s"

step "unit tests under wine"
wineserver -p                           # one server for every test program: each starts in a fraction
# The session's helper programs start with the first program: started here, they do not hold
# the output pipe through which ctest reads each test program's list of tests.
wine cmd /c exit >/dev/null 2>&1 </dev/null
started=$SECONDS
# Now and then wine fails to start a program at all in a busy prefix (no line of its output, a
# failure status, a tenth of a second): a test that fails runs once more, and fails if it fails again.
check "unit tests" ctest --test-dir build/windows --output-on-failure -j 2 --timeout 300 --repeat until-pass:2
echo "unit tests in $(( SECONDS - started )) s"

step "imports"
only_system_dlls() {
  local bad=0 program dlls
  for program in "$exe" "$tool" "$root/build/windows/tests/windows/window-probe.exe"; do
    dlls=$(x86_64-w64-mingw32-objdump -p "$program" | awk '/DLL Name/ { print $3 }')
    echo "$(basename "$program"): $(echo $dlls)"
    # The C runtime, the Win32 API and the system's multimedia and shell libraries; no
    # libstdc++, libgcc or winpthread DLLs, and no library of ours.
    if echo "$dlls" | grep -viqE '^(kernel32|user32|gdi32|msvcrt|advapi32|shell32|ole32|oleaut32|imm32|winmm|version|setupapi|psapi|cfgmgr32|shlwapi|hid|dinput8|dxgi|d3d9|d3d11|dwmapi|uxtheme)\.dll$'; then
      echo "$(basename "$program") imports a DLL that Windows does not ship"; bad=1
    fi
  done
  return $bad
}
check "only Windows' own DLLs" only_system_dlls

step "the media tool as the native one"
started=$SECONDS
check "kmvtool.exe as the native kmvtool" bash "$here/kmvtool_test.sh" "$native_tool" "$tool" \
  "$root/build/windows-host/media/MyMovie.kmv" "$root/media/cast.list"
echo "media tool compared in $(( SECONDS - started )) s"

step "the same game as the native build"
started=$SECONDS
check "same game, bit for bit" bash "$here/same_game.sh" "$native" "$exe"
echo "compared in $(( SECONDS - started )) s"
wineserver -k 2>/dev/null; wineserver -w

step "a real window"
started=$SECONDS
check "real window" bash "$here/window_test.sh" "$native" "$exe"
echo "window tests in $(( SECONDS - started )) s"

step "installer"
started=$SECONDS
check "install and uninstall" bash "$here/install_test.sh"
echo "installer tests in $(( SECONDS - started )) s"

wineserver -k 2>/dev/null || true
echo
if [ ${#failed[@]} -eq 0 ]; then
  echo "tests/windows: all passed"
else
  echo "tests/windows: FAILED: ${failed[*]}"
  exit 1
fi
