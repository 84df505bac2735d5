#!/bin/sh
# A desktop shortcut's --run that fails, under a real X display (run by xvfb-run): the real
# program shows its error in the window's error box, read off the screen by a reader
# preloaded into it, and ends with the status of the failure.
set -eu
brisko=$1 reader=$2 client=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
ln -s "$client" "$dir/EUDORA.EXE"
printf '[Settings]\r\nRealName=Bo\r\n[Brisko]\r\nHome={Bo},{},{},{}\r\n' >"$dir/EUDORA.INI"
cp "$dir/EUDORA.INI" "$dir/before"
status=0
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY LD_PRELOAD="$reader" BOX_READER_LOG="$dir/box" \
    XDG_RUNTIME_DIR="$dir" "$brisko" --run Work "$dir/EUDORA.EXE" 2>"$dir/err" </dev/null ||
    status=$?
said="no profile named \"Work\" in $dir/EUDORA.INI; profiles: Home"
fail() { echo "FAIL: $*"; cat "$dir/err" "$dir/box" 2>/dev/null; exit 1; }
[ "$status" = 2 ] || fail "exit status $status"
[ "$(cat "$dir/err")" = "brisko: $said" ] || fail "standard error"
# The xcb platform on the display, the application title, the stop icon (3), one OK.
[ "$(cat "$dir/box")" = "$(printf 'xcb\tZoravi Dodazov Azarid\t3\tOK\t%s.' "$said")" ] ||
    fail "the box"
cmp -s "$dir/EUDORA.INI" "$dir/before" || fail "the settings file changed"
echo "the box said: $said."
