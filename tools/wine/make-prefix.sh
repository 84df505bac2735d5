#!/bin/sh
# Makes the Wine prefix that tests run Windows programs in, and makes sure that it can run
# one: a prefix made before Wine's installed parts changed (wine32 added or taken away)
# fails every program ("could not load kernel32.dll"), so such a prefix is made again.
# The check costs a Wine start; it runs once for each state of Wine's installed parts
# (a stamp in the prefix records the state it passed in). Several may ask at once; one
# makes the prefix, the others wait for it.
# Usage: make-prefix.sh PREFIX. Exits 77 (skipped, to CTest) where Wine is not installed.
set -eu
prefix="$1"
command -v wine >/dev/null 2>&1 || { echo "Wine is not installed: the tests through Wine are skipped"; exit 77; }
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
stamp="$prefix/.brisko-wine-parts"

# Wine's installed parts: its loaders and the folders of its Windows libraries, as they
# are now. Installing or removing wine32 changes them.
wine_parts() {
    wine --version 2>/dev/null || true
    for part in "$(command -v wine)" /usr/lib/wine/wine /usr/lib/wine/wine64 \
        /usr/lib/x86_64-linux-gnu/wine /usr/lib/i386-linux-gnu/wine; do
        [ -e "$part" ] && ls -lLd --time-style=+%s "$part"
    done
    return 0
}

parts="$(wine_parts)"
[ -f "$prefix/system.reg" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$parts" ] && exit 0

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
[ -f "$prefix/system.reg" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$parts" ] && exit 0

# Whether a program runs in the prefix and its exit status comes back. The Wine server it
# started is waited for: it would hold what we were given (a test's output) a while longer.
runs_a_program() {
    status=0
    timeout 300 wine cmd.exe /c exit 7 >/dev/null 2>&1 </dev/null || status=$?
    timeout 60 wineserver -w || true
    [ "$status" -eq 7 ]
}

make_prefix() {
    timeout 300 wineboot -i >/dev/null 2>&1 </dev/null || true
    timeout 120 wineserver -w || true
}

if [ ! -f "$prefix/system.reg" ]; then
    make_prefix
elif ! runs_a_program; then
    echo "The Wine prefix $prefix runs no program (Wine's installed parts changed?): making it again" >&2
    wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
    make_prefix
fi
[ -f "$prefix/system.reg" ] || { echo "wineboot made no prefix in $prefix" >&2; exit 1; }
runs_a_program || { echo "Wine runs no program in the new prefix $prefix" >&2; exit 1; }
printf '%s\n' "$parts" >"$stamp"
