#!/bin/sh
# Installs the build into a temporary prefix and checks what a desktop gets: the program,
# its desktop entry (valid for desktop-file-validate), its icons, and a manual page that
# man renders without a warning. Usage: install_test.sh BUILD_FOLDER VERSION
set -eu
build="$1"
version="$2"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install: $*"; exit 1; }
for f in bin/brisko lib/brisko/brisko_window.so share/applications/brisko.desktop share/man/man1/brisko.1 \
         share/icons/hicolor/32x32/apps/brisko.png share/icons/hicolor/256x256/apps/brisko.png; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
done
file "$prefix/share/icons/hicolor/32x32/apps/brisko.png" | grep -q "PNG image data, 32 x 32" ||
    fail "the small icon is no 32 x 32 PNG"
file "$prefix/share/icons/hicolor/256x256/apps/brisko.png" | grep -q "PNG image data, 256 x 256" ||
    fail "the large icon is no 256 x 256 PNG"
desktop-file-validate "$prefix/share/applications/brisko.desktop" || fail "the desktop entry is not valid"
grep -qx 'Exec=brisko %f' "$prefix/share/applications/brisko.desktop" || fail "the entry runs no brisko"
grep -qx 'Categories=Network;Email;' "$prefix/share/applications/brisko.desktop" || fail "categories"
warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/brisko.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"
page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/brisko.1" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS"; do
    printf '%s\n' "$page" | grep -qx "$section" || fail "the manual page has no $section"
done
printf '%s\n' "$page" | grep -q "WINEPREFIX" || fail "the manual page leaves out WINEPREFIX"
[ "$(env -u DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/brisko" --version | head -n 1)" = "brisko $version" ] ||
    fail "the installed program does not run"
# Its window is the module in lib/brisko: a window start finds and loads it (and ends at
# once here, on a display plugin that does not exist).
out=$(env QT_QPA_PLATFORM=no-such-plugin LD_DEBUG=files "$prefix/bin/brisko" 2>&1 >/dev/null || true)
printf '%s\n' "$out" | grep -q "calling init: $prefix/bin/../lib/brisko/brisko_window.so" ||
    fail "the installed program does not load its window from lib/brisko"
readelf -d "$prefix/lib/brisko/brisko_window.so" | grep -q 'libQt6Widgets' ||
    fail "the window module does not link Qt Widgets"
echo "installed and checked in $prefix"
