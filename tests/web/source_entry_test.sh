#!/usr/bin/env bash
# scripts/web takes Debian's source packages from where the machine's own packages come from:
# its source entry is the machine's Debian entry turned into deb-src, with no archive address of
# its own, and it is gone again afterwards. fetch_sources runs against a stand-in /etc/apt, with
# apt itself replaced by a stub that keeps the entry it finds at the first update.
#   tests/web/source_entry_test.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# fetch_sources with the stubs, in a shell of its own; its entry lands in $tmp/entry.
run_fetch() { # apt-dir
  rm -f "$tmp/entry"
  (
    export KESTREL_APT_DIR=$1
    apt_get() {
      if [ "$1" = update ] && [ ! -e "$tmp/entry" ]; then
        cat "$KESTREL_APT_DIR"/sources.list.d/kestrel-web-src.* >"$tmp/entry" 2>/dev/null || true
      fi
    }
    apt-get() { :; }
    tar() { :; }
    lib_packages=(zlib libvorbisidec)
    root=$tmp
    eval "$(sed -n '/^fetch_sources() {/,/^}/p' "$root_dir/scripts/web")"
    fetch_sources "$tmp/src"
  )
}
root_dir=$root

# A deb822 entry through a proxy, a security entry, a disabled one and comments.
apt=$tmp/apt822
mkdir -p "$apt/sources.list.d"
cat >"$apt/sources.list.d/debian.sources" <<'EOF'
# The machine's mirror, through its proxy.

Types: deb
# a comment inside the stanza
URIs: http://proxy.example:3142/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://proxy.example:3142/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
Enabled: no
URIs: http://old.example/debian
Suites: buster
Components: main
EOF
cat >"$tmp/expected822" <<'EOF'
Types: deb-src
URIs: http://proxy.example:3142/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://proxy.example:3142/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

EOF
if run_fetch "$apt" >"$tmp/out" 2>&1; then
  if cmp -s "$tmp/entry" "$tmp/expected822"; then
    echo "ok: the deb822 entry becomes its deb-src twin"
  else
    fail "the deb822 entry gave: $(cat "$tmp/entry" 2>/dev/null)"
  fi
else
  fail "fetch_sources failed with a deb822 entry: $(cat "$tmp/out")"
fi
ls "$apt/sources.list.d" | grep -q kestrel-web-src && fail "the source entry is left behind"

# One-line entries in sources.list, options and all.
apt=$tmp/aptlist
mkdir -p "$apt/sources.list.d"
printf '%s\n' '# comment' 'deb [signed-by=/etc/apt/keys/mirror.gpg] http://mirror.example/debian bookworm main' \
  'deb-src http://mirror.example/debian bookworm main' >"$apt/sources.list"
expected='deb-src [signed-by=/etc/apt/keys/mirror.gpg] http://mirror.example/debian bookworm main'
if run_fetch "$apt" >"$tmp/out" 2>&1 && [ "$(cat "$tmp/entry")" = "$expected" ]; then
  echo "ok: a one-line entry becomes its deb-src twin"
else
  fail "the one-line entry gave: $(cat "$tmp/entry" 2>/dev/null) $(cat "$tmp/out")"
fi

# No Debian entry at all: a clear refusal, nothing written.
apt=$tmp/aptnone
mkdir -p "$apt/sources.list.d"
if run_fetch "$apt" >"$tmp/out" 2>&1; then
  fail "fetch_sources went on without a Debian entry"
elif grep -q "no Debian entry" "$tmp/out" && [ -z "$(ls "$apt/sources.list.d")" ]; then
  echo "ok: without a Debian entry it stops and says why"
else
  fail "without a Debian entry: $(cat "$tmp/out")"
fi

if [ $failures -eq 0 ]; then
  echo "source entry test: ok"
else
  echo "source entry test: $failures failures"
  exit 1
fi
