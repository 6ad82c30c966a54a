#!/usr/bin/env bash
# install_test.sh: the installer in out/ under wine: a silent install for the user, the programs,
# the Start-menu entry and the uninstall entry in place; the installed game starts and keeps
# its settings in %APPDATA%\Kestrel also for a user whose name has letters outside ASCII; the
# silent uninstall removes everything but that folder; the installed media tool runs. The portable
# zip holds the same two programs, the README and the licence. Needs the wine environment of
# wine_env.sh, Xvfb and xdotool.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/windows/wine_env.sh"
setup=$(ls "$root"/out/kestrel-*-setup.exe 2>/dev/null | head -n 1)
fail() { echo "FAIL: $*"; exit 1; }
[ -n "$setup" ] || fail "no installer in out/ (run scripts/windows)"

# The installed game runs in a window, as a player's does (a headless run keeps its data in a
# folder of its own). A wine session keeps the display it started with: it starts with this one.
tmp=$(mktemp -d)
xpid=
trap '[ -n "$xpid" ] && kill "$xpid" 2>/dev/null; rm -rf "$tmp"' EXIT
source "$root/tests/virtual_display.sh"
start_virtual_display 800x600 "$tmp/xvfb.log" || fail "no virtual display"
wineserver -k 2>/dev/null; wineserver -w

user=$(wine_user_folder)
installed="$user/AppData/Local/Programs/Zenith Rally"
shortcut="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Zenith Rally.lnk"
key='Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Kestrel'

wine "$setup" /S || fail "the installer failed"
wineserver -w                           # the registry reaches user.reg then
for f in kestrel.exe kmvtool.exe README.txt LICENSE.txt Uninstall.exe; do
  [ -f "$installed/$f" ] || fail "$f is not installed"
done
for f in kestrel.exe kmvtool.exe; do
  cmp -s "$installed/$f" "$(dirname "$setup")/../build/windows/package/"*/$f || fail "the installed $f is not the packaged one"
done
[ -f "$shortcut" ] || fail "no Start-menu entry \"Zenith Rally\""
strings -e l "$shortcut" | grep -qi 'Zenith Rally\\kestrel.exe' ||
  strings "$shortcut" | grep -qi 'Zenith Rally\\kestrel.exe' || fail "the Start-menu entry does not start kestrel.exe"
grep -q "$key" "$WINEPREFIX/user.reg" || fail "no uninstall entry among the installed apps"
grep -A8 "$key" "$WINEPREFIX/user.reg" | grep -q '"DisplayName"="Zenith Rally"' || fail "the uninstall entry is not named Zenith Rally"
echo "installed: programs, Start-menu entry, uninstall entry"
wine "$installed/kmvtool.exe" --version >"$tmp/version" 2>&1 && grep -q '^kmvtool [0-9.]*$' "$tmp/version" ||
  fail "the installed kmvtool.exe does not run: $(cat "$tmp/version")"
echo "installed media tool: $(cat "$tmp/version")"

zip=$(ls "$root"/out/kestrel-*-windows-x64.zip 2>/dev/null | head -n 1)
[ -n "$zip" ] || fail "no portable zip in out/"
mkdir "$tmp/zip" && unzip -q "$zip" -d "$tmp/zip" || fail "the zip does not unpack"
[ "$(cd "$tmp/zip"/kestrel-* && ls | sort | tr '\n' ' ')" = "LICENSE.txt README.txt kestrel.exe kmvtool.exe " ] ||
  fail "the zip holds $(cd "$tmp/zip"/kestrel-* && ls)"
for f in kestrel.exe kmvtool.exe; do
  cmp -s "$tmp/zip"/kestrel-*/$f "$installed/$f" || fail "the zip's $f is not the installed one"
done
grep -q 'kmvtool.exe list FILE' "$tmp/zip"/kestrel-*/README.txt || fail "README.txt does not tell of kmvtool.exe"
echo "zip: the two programs, README.txt, LICENSE.txt"

# The installed game, for a user named Jürgen Çelik: the logon session's environment (which
# wine, as Windows, gives every program) names the profile of that user.
profile='C:\users\Jürgen Çelik\AppData\Roaming'
wine reg add 'HKCU\Volatile Environment' /v APPDATA /d "$profile" /f >/dev/null 2>&1 ||
  fail "the session's APPDATA could not be set"
wine "$installed/kestrel.exe" --frames 120 2>"$tmp/err" || fail "the installed game did not run: $(tail -5 "$tmp/err")"
appdata="$WINEPREFIX/drive_c/users/Jürgen Çelik/AppData/Roaming/Kestrel"
[ -s "$appdata/torvikset.txt" ] || fail "the installed game kept no settings in %APPDATA%\\Kestrel of its user"
echo "installed game: ran, settings in $(basename "$(dirname "$(dirname "$(dirname "$appdata")")")")'s %APPDATA%\\Kestrel"

wine "$installed/Uninstall.exe" /S || fail "the uninstaller failed"
wineserver -w                           # the uninstaller runs as a copy of itself in %TEMP%
[ ! -e "$installed" ] || fail "the uninstall left $(ls "$installed")"
[ ! -e "$shortcut" ] || fail "the uninstall left the Start-menu entry"
! grep -q "$key" "$WINEPREFIX/user.reg" || fail "the uninstall left the uninstall entry"
[ -s "$appdata/torvikset.txt" ] || fail "the uninstall removed the player's settings"
echo "uninstalled: everything but the player's data folder"
