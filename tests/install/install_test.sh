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
for f in bin/brisko share/applications/brisko.desktop share/man/man1/brisko.1.gz \
         share/icons/hicolor/scalable/apps/brisko.svg share/bash-completion/completions/brisko \
         share/zsh/vendor-completions/_brisko share/fish/vendor_completions.d/brisko.fish; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
done
# The installed completion works in each shell, with the installed program.
sh "$(dirname "$0")/../cli/completion_test.sh" "$prefix/share/bash-completion/completions/brisko" \
    "$prefix/share/zsh/vendor-completions/_brisko" \
    "$prefix/share/fish/vendor_completions.d/brisko.fish" "$prefix/bin" >/dev/null ||
    fail "the installed completion does not complete"
# Each shell finds it where it looks under the prefix: bash-completion's loader and fish
# in its share/ (in XDG_DATA_DIRS; fish completes only programs on the PATH), zsh's
# compinit in the folder of fpath that Debian's zsh has for /usr.
share="$prefix/share"
XDG_DATA_DIRS="$share" bash -c '. /usr/share/bash-completion/bash_completion &&
    __load_completion brisko && complete -p brisko' | grep -q -- '-F _brisko brisko' ||
    fail "bash-completion does not load the completion"
[ "$(zsh -f -c 'fpath=("$1" $fpath); autoload -U compinit; compinit -u -D; print -r -- $_comps[brisko]' \
    zsh "$share/zsh/vendor-completions")" = _brisko ] || fail "zsh's compinit does not find _brisko"
HOME="$prefix" XDG_DATA_DIRS="$share" PATH="$prefix/bin:$PATH" fish -c 'complete -C "brisko --li"' |
    grep -q '^--list' || fail "fish does not load the completion"
# Each size drawn for itself: the larger ones have more distinct colours than the 32 x 32
# one, which a picture scaled up block by block would not.
colours() { convert "$1" -format %k info:; }
small=$(colours "$prefix/share/icons/hicolor/32x32/apps/brisko.png")
for size in 16 32 48 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/brisko.png"
    file "$icon" | grep -q "PNG image data, $size x $size" || fail "no $size x $size PNG icon"
done
[ "$(colours "$prefix/share/icons/hicolor/256x256/apps/brisko.png")" -gt "$small" ] ||
    fail "the 256 x 256 icon is the small one scaled up"
xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/brisko.svg" || fail "the SVG icon is no XML"
desktop-file-validate "$prefix/share/applications/brisko.desktop" || fail "the desktop entry is not valid"
grep -qx 'Exec=brisko %f' "$prefix/share/applications/brisko.desktop" || fail "the entry runs no brisko"
# No file type: after installing, the file manager must not open every folder with Brisko.
grep -q '^MimeType=' "$prefix/share/applications/brisko.desktop" && fail "the entry claims file types"
grep -qx 'Categories=Network;Email;' "$prefix/share/applications/brisko.desktop" || fail "categories"
warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/brisko.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"
page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/brisko.1.gz" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS"; do
    printf '%s\n' "$page" | grep -qx "$section" || fail "the manual page has no $section"
done
printf '%s\n' "$page" | grep -q "WINEPREFIX" || fail "the manual page leaves out WINEPREFIX"
printf '%s\n' "$page" | grep -q "last-start" || fail "the manual page does not say where paths come from"
[ "$(env -u DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/brisko" --version | head -n 1)" = "brisko $version" ] ||
    fail "the installed program does not run"

# The desktop entry's StartupWMClass is the class (or the instance name) of the window the
# installed program shows, on a real X server.
if command -v Xvfb >/dev/null && command -v xprop >/dev/null && command -v xwininfo >/dev/null; then
    wm_class=$(sed -n 's/^StartupWMClass=//p' "$prefix/share/applications/brisko.desktop")
    [ -n "$wm_class" ] || fail "the entry has no StartupWMClass"
    home="$prefix/home"
    mkdir -p "$home/mail" "$home/runtime"
    chmod 700 "$home/runtime"
    : > "$home/mail/EUDORA.EXE"
    printf '[Settings]\r\nRealName=Ann\r\n' > "$home/mail/EUDORA.INI"
    # Xvfb picks a free display and writes its number once it takes connections.
    mkfifo "$home/display"
    Xvfb -displayfd 8 -nolisten tcp 8>"$home/display" >/dev/null 2>&1 &
    xvfb=$!
    brisko=
    trap 'kill $brisko $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$prefix"' EXIT
    read -r number < "$home/display" || fail "Xvfb did not start"
    export DISPLAY=":$number"
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
        "$prefix/bin/brisko" "$home/mail/EUDORA.EXE" >/dev/null 2>&1 &
    brisko=$!
    window=
    for _ in $(seq 200); do
        window=$(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Brisko - Devodo Zadore - [^"]*EUDORA.INI".*/\1/p' | head -n1)
        [ -n "$window" ] && break
        kill -0 "$brisko" 2>/dev/null || fail "the installed program ended without its window"
        sleep 0.1
    done
    [ -n "$window" ] || fail "the installed program showed no window"
    classes=$(xprop -id "$window" WM_CLASS | sed 's/.*= //')
    printf '%s\n' "$classes" | grep -q "\"$wm_class\"" ||
        fail "StartupWMClass=$wm_class, but the window's WM_CLASS is $classes"
fi
# Its window is the module in its private library folder (lib/<triplet>/brisko on
# Debian): a window start finds and loads it (and ends at once here, on a display plugin
# that does not exist).
module=$(cd "$prefix" && ls lib/*/brisko/brisko_window.so lib/brisko/brisko_window.so 2>/dev/null | head -n 1)
[ -n "$module" ] || fail "the window module is not installed"
out=$(env QT_QPA_PLATFORM=no-such-plugin LD_DEBUG=files "$prefix/bin/brisko" 2>&1 >/dev/null || true)
printf '%s\n' "$out" | grep -q "calling init: $prefix/bin/../$module" ||
    fail "the installed program does not load its window from $module"
readelf -d "$prefix/$module" | grep -q 'libQt6Widgets' ||
    fail "the window module does not link Qt Widgets"
echo "installed and checked in $prefix"
