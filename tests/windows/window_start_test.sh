#!/bin/sh
# brisko.com opens the window by starting brisko.exe beside it, under Wine on an X server
# of its own: it ends at once with status 0, not waiting for the window, and the window
# gets the path it was given whole, blank and all (it remembers the paths of its start
# in %APPDATA%\brisko\last-start, which is read here).
# Usage: window_start_test.sh BRISKO.COM STAND_IN_CLIENT.EXE TOOLS_WINE_FOLDER
set -eu
com="$1"
client="$2"
tools="$3"

. "$(dirname "$0")/fresh_prefix.sh"
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
command -v Xvfb >/dev/null || { echo "no Xvfb: skipped"; exit 77; }

status=0
sh "$tools/make-prefix.sh" "$prefix" || status=$?
[ "$status" -eq 77 ] && exit 77
[ "$status" -eq 0 ] || fail "no Wine prefix could be made"
wine_environment

# Xvfb picks a free display and writes its number once it takes connections.
mkfifo "$work/display"
Xvfb -displayfd 8 -nolisten tcp 8>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'cleanup; kill $xvfb 2>/dev/null' EXIT
read -r number <"$work/display" || fail "Xvfb did not start"
export DISPLAY=":$number"

mail="$work/mail box"
mkdir "$mail"
cp "$client" "$mail/EUDORA.EXE"
printf '[Settings]\r\nRealName=Ann\r\nPOPAccount=ann\r\nReturnAddress=ann@x\r\n\r\n[Brisko]\r\nWork={Ann},{ann},{ann@x},{}\r\n' \
    >"$mail/EUDORA.INI"

status=0
timeout 120 wine "$com" "$(windows_path "$mail/EUDORA.EXE")" </dev/null || status=$?
[ "$status" -eq 0 ] || fail "brisko.com ended with status $status"
remembered="$prefix/drive_c/users/$(id -un)/AppData/Roaming/brisko/last-start"
for _ in $(seq 600); do
    [ -s "$remembered" ] && break
    sleep 0.1
done
[ -s "$remembered" ] || fail "no window started: nothing in $remembered"
grep -q -F "$(windows_path "$mail/EUDORA.INI")" "$remembered" ||
    fail "the window was started on other paths: $(cat "$remembered")"
echo "brisko.com started the window on \"$mail\" and did not wait for it"
