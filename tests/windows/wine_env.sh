# Sourced by the Windows tests: wine in a prefix of the build's own, silent, with
# no menus or desktop files written to $HOME, text in UTF-8 (names with any
# letters pass between Linux and Windows intact), and no display unless a test
# sets one.
export WINEPREFIX=${KESTREL_WINEPREFIX:-$root/build/windows/wine}
export WINEDEBUG=-all
# No menu entries; no .NET or browser engine to offer to install into a fresh prefix.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export SDL_AUDIODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY

# A new prefix. The wineserver of an earlier one must be gone first.
new_prefix() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  wine wineboot -i >/dev/null 2>&1
  wineserver -w
}

# The prefix's user folder on the Linux side.
wine_user_folder() { echo "$WINEPREFIX/drive_c/users/$(id -un)"; }
