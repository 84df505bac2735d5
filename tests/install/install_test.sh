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
for f in bin/brisko share/applications/brisko.desktop share/man/man1/brisko.1 \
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
[ "$(env -u DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/brisko" --version)" = "brisko $version" ] ||
    fail "the installed program does not run"
echo "installed and checked in $prefix"
