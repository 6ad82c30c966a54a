#!/usr/bin/env bash
# The Debian package as a user meets it:   package_test.sh out/kestrel_<version>_<arch>.deb
# lintian finds no errors; the control fields and the files are there; the
# menu entry and the AppStream metadata validate; it installs into an empty
# root; the installed manual pages say what --help says; the installed kmvtool
# finds its probe; and the game started by its menu entry's command shows the
# title in a real window (tests/app/window_test.sh, under a virtual X server).
set -u
deb=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

# lintian: errors fail; warnings and notes are shown.
if lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian" 2>&1; then
  ok "lintian: no errors ($(grep -c '^W:' "$tmp/lintian") warnings)"
else
  fail "lintian reports errors"
fi
cat "$tmp/lintian"

# The control fields: the dependencies are the libraries the programs link.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = kestrel ] || fail "Package is \"$(field Package)\""
for lib in libc6 libsdl2-2.0-0 libstdc++6 librsvg2-2 libgif7; do
  field Depends | grep -q "\b$lib\b" || fail "Depends lacks $lib: $(field Depends)"
done

# Installed into an empty root with its own package database.
r=$tmp/root
mkdir -p "$r/var/lib/dpkg/info" "$r/var/lib/dpkg/updates"
touch "$r/var/lib/dpkg/status"
if dpkg --root="$r" --log=/dev/null --force-depends --force-not-root -i "$deb" >"$tmp/dpkg" 2>&1; then
  status=$(dpkg --root="$r" -s kestrel 2>/dev/null | sed -n 's/^Status: //p')
  [ "$status" = "install ok installed" ] && ok "installed into an empty root" || fail "dpkg status is \"$status\""
else
  fail "dpkg -i failed: $(cat "$tmp/dpkg")"
fi
u=$r/usr
for f in games/kestrel bin/kmvtool lib/kestrel/kmvtool-probe share/applications/kestrel.desktop \
  share/metainfo/kestrel.metainfo.xml share/man/man6/kestrel.6.gz share/man/man1/kmvtool.1.gz \
  share/icons/hicolor/scalable/apps/kestrel.svg share/doc/kestrel/copyright share/doc/kestrel/changelog.gz; do
  [ -f "$u/$f" ] || fail "not installed: /usr/$f"
done

desktop-file-validate "$u/share/applications/kestrel.desktop" >"$tmp/desktop" 2>&1 &&
  ok "the menu entry validates" || fail "desktop-file-validate: $(cat "$tmp/desktop")"
# AppStream: errors fail. The one warning expected is the component id's
# form: without a domain of its own the project keeps the plain "kestrel".
appstreamcli validate --no-net "$u/share/metainfo/kestrel.metainfo.xml" >"$tmp/appstream" 2>&1
if grep -q '^E:' "$tmp/appstream" || ! grep -qi 'validation' "$tmp/appstream"; then
  fail "appstreamcli validate: $(cat "$tmp/appstream")"
else
  ok "the AppStream metadata has no errors ($(grep -c '^[WI]:' "$tmp/appstream") warnings and notes)"
fi

# The icons: each a PNG of its size, as the player's own reader sees it (which
# also shows that the installed kmvtool finds its probe).
for size in 16 24 32 48 64 128 256; do
  icon=$u/share/icons/hicolor/${size}x$size/apps/kestrel.png
  got=$("$u/bin/kmvtool" probe "$icon" 2>&1)
  [[ $got == *"width=$size height=$size "* ]] || fail "icon ${size}x$size: $got"
done

# Every line of --help is in the manual page as man shows it, and the two list
# the same options.
for page in man6/kestrel.6.gz:games/kestrel man1/kmvtool.1.gz:bin/kmvtool; do
  program=$u/${page#*:}
  MANWIDTH=200 man --warnings -E ascii -l "$u/share/man/${page%%:*}" 2>"$tmp/man-warnings" | col -bx |
    tr -s ' \n' ' ' >"$tmp/man"
  [ -s "$tmp/man-warnings" ] && fail "man warns on ${page%%:*}: $(cat "$tmp/man-warnings")"
  "$program" --help >"$tmp/help"
  missing=0
  # The page shows the usage line as its synopsis and "Heading:" as a heading.
  while IFS= read -r line; do
    line=$(echo "$line" | tr -s ' ')
    line=${line# }
    [ -z "$line" ] && continue
    line=${line#[Uu]sage: }
    [[ $line == *: && $line != " "* ]] && line=${line%:}
    grep -qF -- "$line" "$tmp/man" || { fail "${page%%:*} lacks the --help line \"$line\""; missing=1; }
  done <"$tmp/help"
  options() { grep -o -- '--[a-z][a-z-]*' "$1" | sort -u; }
  if [ "$(options "$tmp/man")" = "$(options "$tmp/help")" ] && [ $missing -eq 0 ]; then
    ok "${page%%:*} says what $(basename "$program") --help says ($(options "$tmp/help" | wc -l) options)"
  else
    fail "${page%%:*} and --help differ in their options"
  fi
done

# The menu entry's command, found as the desktop finds it, in a real window.
exec_line=$(sed -n 's/^Exec=//p' "$u/share/applications/kestrel.desktop")
command=$(PATH="$u/games:$u/bin:/usr/bin:/bin" command -v "${exec_line%% *}")
[ "$command" = "$u/games/kestrel" ] || fail "the menu entry's command \"$exec_line\" is $command"
bash "$here/../app/window_test.sh" "$command"
case $? in
  0) ok "the installed game, started by its menu entry's command, shows the title" ;;
  77) echo "SKIP: no virtual X server for the installed game" ;;
  *) fail "the installed game in a real window" ;;
esac

if [ $failures -eq 0 ]; then
  echo "package test: ok"
else
  echo "package test: $failures failures"
  exit 1
fi
