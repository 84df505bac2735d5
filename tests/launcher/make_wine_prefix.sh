#!/bin/sh
# Makes the Wine prefix the tests run Windows programs in, once per build folder: a first
# Wine start takes seconds, later ones a fraction of one. Exits 77 (skipped) without Wine.
set -eu
prefix="$1"
command -v wine >/dev/null 2>&1 || { echo "Wine is not installed: the tests through Wine are skipped"; exit 77; }
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
fi
[ -f "$prefix/system.reg" ] || { echo "wineboot made no prefix in $prefix"; exit 1; }
