#!/bin/sh
# The Windows command line's cost under Wine beside its floor, as ratios of medians of
# alternating runs, each a fresh process: brisko.com --version beside a C console program
# that prints the same text (bench/cli/console_floor_win.c), brisko.com --list of a small
# settings file beside that program printing the file; and brisko.exe, the program of the
# GUI subsystem with Qt inside, doing the same. The programs are stripped, as the packages
# hold them. Output goes to /dev/null (a file to Windows). Wine's server stays up
# meanwhile, as it does while one command follows another.
# Usage: sh scripts/bench-windows-cli.sh [BUILD [ROUNDS]]   (default build-windows-gui, 101)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build-windows-gui}")
rounds=${2:-101}
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT INT TERM
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

cc -O2 -o "$work/alternate" "$here/bench/cli/alternate.c"
x86_64-w64-mingw32-gcc -O2 -s -o "$work/floor.exe" "$here/bench/cli/console_floor_win.c"
x86_64-w64-mingw32-strip -o "$work/brisko.com" "$build/src/brisko.com"
exe=""
if [ -f "$build/src/brisko.exe" ]; then
    exe="$work/brisko.exe"
    x86_64-w64-mingw32-strip -o "$exe" "$build/src/brisko.exe"
fi
# The 64-bit loader itself: /usr/bin/wine is a script that picks one.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine)

sh "$here/tools/wine/make-prefix.sh" "$WINEPREFIX" >/dev/null
wineserver -p

mail="$work/mail"
mkdir "$mail"
: >"$mail/EUDORA.EXE"
printf '[Settings]\r\nRealName=Bo\r\nPOPAccount=bo\r\nReturnAddress=bo@y\r\nSavePasswordText=pw-b\r\nCheckMail=5\r\n\r\n[Brisko]\r\nWork={Ann},{ann},{ann@x},{pw-a}\r\nHome={Bo},{bo},{bo@y},{pw-b}\r\n' >"$mail/EUDORA.INI"
client="$(windows_path "$mail/EUDORA.EXE")"
ini="$(windows_path "$mail/EUDORA.INI")"

ratio() {  # FIGURES LABEL FLOOR: the label's median wall and CPU over the floor's
    awk -v a="$2" -v b="$3" '
        { wall[$1] = $3; cpu[$1] = $5 }
        END { if (!(a in wall)) exit
              printf "%-12s %8.3f ms wall %8.3f ms cpu   floor %s %8.3f ms wall %8.3f ms cpu   ratio %.2fx wall %.2fx cpu\n",
              a, wall[a], cpu[a], b, wall[b], cpu[b], wall[a] / wall[b], cpu[a] / cpu[b] }' "$1"
}

set -- floor "$wine" "$work/floor.exe" ::: com "$wine" "$work/brisko.com" --version
[ -n "$exe" ] && set -- "$@" ::: exe "$wine" "$exe" --version
"$work/alternate" "$rounds" "$@" >"$work/version"
echo "--version"
ratio "$work/version" com floor
ratio "$work/version" exe floor

set -- floor "$wine" "$work/floor.exe" "$ini" ::: com "$wine" "$work/brisko.com" --list "$client"
[ -n "$exe" ] && set -- "$@" ::: exe "$wine" "$exe" --list "$client"
"$work/alternate" "$rounds" "$@" >"$work/list"
echo "--list (two profiles)"
ratio "$work/list" com floor
ratio "$work/list" exe floor
