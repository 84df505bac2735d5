#!/bin/sh
# The tests' Wine prefix is made again when it can run no program. Seen for real when
# wine32 was installed after the prefix was made: every program then fails with "could not
# load kernel32.dll". Here the prefix loses its kernel32.dll, and its stamp says that it
# was checked under other installed parts of Wine, as after such an installation.
# Usage: wine_prefix_test.sh TOOLS_WINE_FOLDER
set -eu
tools="$1"
. "$(dirname "$0")/fresh_prefix.sh"
wine_environment
runs() {
    status=0
    timeout 300 wine cmd.exe /c exit 7 </dev/null >/dev/null 2>&1 || status=$?
    [ "$status" -eq 7 ]
}

status=0
sh "$tools/make-prefix.sh" "$prefix" || status=$?
[ "$status" -eq 77 ] && exit 77
[ "$status" -eq 0 ] || fail "no prefix made"
runs || fail "the new prefix runs no program"

# A prefix that works is kept, even without a stamp (one made before there were stamps).
touch "$prefix/drive_c/kept"
rm "$prefix/.brisko-wine-parts"
sh "$tools/make-prefix.sh" "$prefix" || fail "a working prefix was refused"
[ -f "$prefix/drive_c/kept" ] || fail "a working prefix was made again"

# Broken, and Wine's parts changed since its check: made again, and it runs programs.
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
rm "$prefix/drive_c/windows/system32/kernel32.dll"
echo "another Wine" >"$prefix/.brisko-wine-parts"
runs && fail "the broken prefix still runs programs: the test breaks nothing"
sh "$tools/make-prefix.sh" "$prefix" || fail "the broken prefix was not made again"
runs || fail "the prefix made again runs no program"
[ ! -f "$prefix/drive_c/kept" ] || fail "the broken prefix was kept"
echo "a prefix that runs no program is made again"
