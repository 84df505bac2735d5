#!/bin/sh
# Makes the Wine prefix that tests run Windows programs in, once: a first Wine start takes
# seconds, later ones a fraction of one. Several may ask at once; one makes it.
# Usage: make-prefix.sh PREFIX. Exits 77 (skipped, to CTest) where Wine is not installed.
set -eu
prefix="$1"
command -v wine >/dev/null 2>&1 || { echo "Wine is not installed: the tests through Wine are skipped"; exit 77; }
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$prefix/system.reg" ] && exit 0
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
fi
[ -f "$prefix/system.reg" ] || { echo "wineboot made no prefix in $prefix" >&2; exit 1; }
