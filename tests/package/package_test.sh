#!/usr/bin/env bash
# The Debian packages as a user and a distribution meet them:
#   package_test.sh out/kestrel_<version>_<arch>.deb out/kestrel-tools_<version>_<arch>.deb
# lintian finds no errors, warnings or notes (the hardening ones included);
# the game's package holds the game and pulls in none of the media tool's
# libraries, the tools' package the tool; no binary carries the build's source
# path; the menu entry and the AppStream metadata validate (a reverse-DNS id,
# the README's screenshots); both install into an empty root; the manual pages
# say what --help says, indented, within 80 columns, with EXIT STATUS and FILES
# and the packages' date; kmvtool --version and its probe work; and the game
# started by its menu entry's command shows the title in a real window
# (tests/app/window_test.sh, under a virtual X server).
set -u
game=$1 tools=$2
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

# lintian: nothing at all, informational tags included; overridden ones are shown.
if lintian --fail-on error,warning,info --display-info --tag-display-limit 0 "$game" "$tools" >"$tmp/lintian" 2>&1; then
  ok "lintian: no errors, warnings or notes"
else
  fail "lintian reports tags"
fi
cat "$tmp/lintian"

# The control fields: the game's dependencies are the libraries it links, the
# media tool's own libraries only in the tools' package.
field() { dpkg-deb --field "$1" "$2"; }
[ "$(field "$game" Package)" = kestrel ] || fail "Package is \"$(field "$game" Package)\""
[ "$(field "$tools" Package)" = kestrel-tools ] || fail "Package is \"$(field "$tools" Package)\""
for lib in libc6 libsdl2-2.0-0 libstdc++6 libpng16-16 libjpeg62-turbo; do
  field "$game" Depends | grep -q "\b$lib\b" || fail "kestrel's Depends lacks $lib: $(field "$game" Depends)"
done
for lib in librsvg2-2 libcairo2 libfreetype6 libvorbisenc2 libglib2.0-0; do
  field "$game" Depends | grep -q "\b$lib\b" && fail "kestrel depends on the media tool's $lib"
  field "$tools" Depends | grep -q "\b$lib\b" || fail "kestrel-tools' Depends lacks $lib: $(field "$tools" Depends)"
done

# Installed into an empty root with its own package database.
r=$tmp/root
mkdir -p "$r/var/lib/dpkg/info" "$r/var/lib/dpkg/updates"
touch "$r/var/lib/dpkg/status"
if dpkg --root="$r" --log=/dev/null --force-depends --force-not-root -i "$game" "$tools" >"$tmp/dpkg" 2>&1; then
  for p in kestrel kestrel-tools; do
    status=$(dpkg --root="$r" -s "$p" 2>/dev/null | sed -n 's/^Status: //p')
    [ "$status" = "install ok installed" ] && ok "$p installed into an empty root" || fail "$p: dpkg status is \"$status\""
  done
else
  fail "dpkg -i failed: $(cat "$tmp/dpkg")"
fi
u=$r/usr
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$u"/share/metainfo/*.metainfo.xml 2>/dev/null | head -1)
owned() { dpkg --root="$r" -L "$1" 2>/dev/null; }
for f in games/kestrel "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" share/man/man6/kestrel.6.gz \
  share/icons/hicolor/scalable/apps/kestrel.svg share/doc/kestrel/copyright share/doc/kestrel/changelog.gz; do
  owned kestrel | grep -qx "/usr/$f" || fail "kestrel does not install /usr/$f"
done
for f in bin/kmvtool lib/kestrel/kmvtool-probe share/man/man1/kmvtool.1.gz share/doc/kestrel-tools/copyright; do
  owned kestrel-tools | grep -qx "/usr/$f" || fail "kestrel-tools does not install /usr/$f"
done
owned kestrel | grep -q kmvtool && fail "kestrel holds the media tool: $(owned kestrel | grep kmvtool)"

# No path of the build machine inside the programs. An optimised program may
# build a short text from 16-byte pieces, so the path's first 16 bytes count too.
for program in games/kestrel bin/kmvtool lib/kestrel/kmvtool-probe; do
  if strings -a "$u/$program" | grep -F -e "$source_root" -e "${source_root:0:16}" >"$tmp/paths"; then
    fail "/usr/$program holds the source path: $(head -3 "$tmp/paths")"
  fi
done

# The menu entry, and the AppStream metadata: errors and warnings fail; a
# reverse-DNS id that names the menu entry; the README's screenshots.
desktop-file-validate "$u/share/applications/$id.desktop" >"$tmp/desktop" 2>&1 &&
  ok "the menu entry validates" || fail "desktop-file-validate: $(cat "$tmp/desktop")"
metainfo=$u/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$tmp/appstream" 2>&1
if grep -q '^[EW]:' "$tmp/appstream" || ! grep -qi 'validation' "$tmp/appstream"; then
  fail "appstreamcli validate: $(cat "$tmp/appstream")"
else
  ok "the AppStream metadata validates ($(grep -c '^I:' "$tmp/appstream") notes)"
fi
[[ $id =~ ^[a-z0-9-]+(\.[A-Za-z0-9_-]+){2,}$ ]] || fail "the AppStream id \"$id\" is not in reverse-DNS form"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metainfo does not launch $id.desktop"
shots=$(grep -o 'docs/screenshots/[a-z-]*\.png' "$source_root/README.md" | head -3)
for shot in $shots; do
  grep -q "<image>https\?://[^<]*/$shot</image>" "$metainfo" || fail "the metainfo lacks the README's $shot"
done

# The icons: each a PNG of its size, as the player's own reader sees it (which
# also shows that the installed kmvtool finds its probe).
for size in 16 24 32 48 64 128 256; do
  icon=$u/share/icons/hicolor/${size}x$size/apps/kestrel.png
  got=$("$u/bin/kmvtool" probe "$icon" 2>&1)
  [[ $got == *"width=$size height=$size "* ]] || fail "icon ${size}x$size: $got"
done
version=$(field "$tools" Version)
[ "$("$u/bin/kmvtool" --version)" = "kmvtool $version" ] || fail "kmvtool --version says \"$("$u/bin/kmvtool" --version)\""

# The manual pages: every line of --help is in the page as man shows it, the
# two list the same options; options indented under their headings, every line
# within 80 columns, the EXIT STATUS and FILES sections, dated as the package.
changelog_date=$(zcat "$u/share/doc/kestrel/changelog.gz" | sed -n 's/^ -- .*>  //p')
package_day=$(date -u -d "$changelog_date" +%Y-%m-%d)
for page in man6/kestrel.6.gz:games/kestrel man1/kmvtool.1.gz:bin/kmvtool; do
  program=$u/${page#*:}
  source=$u/share/man/${page%%:*}
  MANWIDTH=200 man --warnings -E ascii -l "$source" 2>"$tmp/man-warnings" | col -bx | tr -s ' \n' ' ' >"$tmp/man"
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

  zcat "$source" >"$tmp/troff"
  grep -q '^\.RS -' "$tmp/troff" && fail "${page%%:*} moves text left of its section (.RS -)"
  for section in '"EXIT STATUS"' FILES; do
    grep -qx "\.SH $section" "$tmp/troff" || fail "${page%%:*} has no $section section"
  done
  day=$(sed -n 's/^\.TH [^ ]* [0-9] \([0-9-]*\) .*/\1/p' "$tmp/troff")
  [ "$day" = "$package_day" ] || fail "${page%%:*} is dated \"$day\", the package $package_day"
  MANWIDTH=80 man -E ascii -l "$source" 2>/dev/null | col -bx >"$tmp/man80"
  long=$(awk 'length > 80' "$tmp/man80" | head -2)
  [ -z "$long" ] || fail "${page%%:*} has lines wider than 80 columns: $long"
  # An option under a heading starts to the right of the heading.
  heading=$(grep -m1 -n '^   [A-Z][a-z]' "$tmp/man80" | cut -d: -f1)
  option=$(awk -v from="${heading:-0}" 'NR > from && /^ +--?[a-z]/' "$tmp/man80" | head -1)
  [[ -n $heading && $option == "       "* ]] || fail "${page%%:*} does not indent its options under their heading"
done

# The menu entry's command, found as the desktop finds it, in a real window.
exec_line=$(sed -n 's/^Exec=//p' "$u/share/applications/$id.desktop")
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
