#!/bin/sh
# brisko.com as a console user meets it, under Wine: run by its bare name from batch files
# of cmd, each exit status read back from %ERRORLEVEL%; its output into files as UTF-8;
# and in a real console (Wine's, on a terminal of its own) switched to code page 850 with
# chcp, where a profile named "Zürich" must show as itself, not as the UTF-8 bytes read in
# that code page ("Z├╝rich").
# Usage: console_test.sh WINE_PREFIX BRISKO.COM STAND_IN_CLIENT.EXE [qt]
#        ("qt": --version must name the Qt inside)
set -eu
prefix="$1"
com="$2"
client="$3"
qt="${4:-}"
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# cmd, with brisko.com's folder first on its PATH; its exit status stays the test's own.
in_cmd() { timeout 120 wine cmd /c "$@" </dev/null; }
# A batch file as cmd reads it: CRLF lines, brisko.com found by its bare name.
batch() {
    printf '@echo off\r\nset PATH=%s;%%PATH%%\r\ncd /d %s\r\n' \
        "$(windows_path "$(dirname "$com")")" "$(windows_path "$work")"
    printf '%s\r\n' "$@"
}

mkdir "$work/mail"
cp "$client" "$work/mail/EUDORA.EXE"
# "Zürich" as the settings file holds it: Windows-1252.
printf '[Settings]\r\nRealName=Ann\r\nPOPAccount=ann\r\nReturnAddress=ann@x\r\n\r\n[Brisko]\r\nZ\374rich={Ann},{ann},{ann@x},{}\r\nHome={Bo},{bo},{bo@y},{pw}\r\n' \
    >"$work/mail/EUDORA.INI"
mail='mail\EUDORA.EXE'
# Enough profiles named in letters of two UTF-8 bytes that the console's buffer ends in the
# middle of one of them (4096 bytes a write): that letter must still show whole.
mkdir "$work/many"
: >"$work/many/EUDORA.EXE"
awk 'BEGIN { printf "[Settings]\r\nRealName=Ann\r\n\r\n[Brisko]\r\n";
             for (i = 0; i < 300; ++i) { name = ""; for (k = 0; k <= i % 7; ++k) name = name "\374";
                                          printf "%s %d={Ann},{ann},{ann@x},{}\r\n", name, i } }' \
    >"$work/many/EUDORA.INI"

echo "== statuses through %ERRORLEVEL%, output into files"
batch 'brisko --version > version.txt' 'echo version=%ERRORLEVEL%' \
    'brisko --help > help.txt' 'echo help=%ERRORLEVEL%' \
    "brisko --use Nobody $mail 2> nobody.txt" 'echo nobody=%ERRORLEVEL%' \
    'brisko --lst 2> unknown.txt' 'echo unknown=%ERRORLEVEL%' \
    "brisko --list $mail > list.txt" 'echo list=%ERRORLEVEL%' \
    'brisko --list mail\NOWHERE.EXE 2> nowhere.txt' 'echo nowhere=%ERRORLEVEL%' \
    'set STAND_IN_CLIENT_EXIT_CODE=7' "brisko --run Home $mail" 'echo run=%ERRORLEVEL%' \
    >"$work/statuses.bat"
statuses="$(in_cmd "$(windows_path "$work/statuses.bat")" | tr -d '\r')" || fail "cmd ended with $?"
expected='version=0
help=0
nobody=2
unknown=2
list=0
nowhere=1
run=7'
[ "$statuses" = "$expected" ] || fail "the statuses were:
$statuses"
grep -q '^brisko [0-9]' "$work/version.txt" || fail "--version wrote: $(cat "$work/version.txt")"
if [ "$qt" = qt ]; then
    grep -q 'brisko.exe contains Qt 6' "$work/version.txt" && grep -q 'LGPL version 3' "$work/version.txt" ||
        fail "--version does not name the Qt inside: $(cat "$work/version.txt")"
fi
grep -q -F '%APPDATA%\brisko\last-start' "$work/help.txt" || fail "--help names no %APPDATA%: $(cat "$work/help.txt")"
! grep -q -i -E 'wine|~/' "$work/help.txt" || fail "the Windows --help speaks of Linux: $(grep -i -E 'wine|~/' "$work/help.txt")"
grep -q 'no profile named "Nobody"' "$work/nobody.txt" || fail "--use Nobody said: $(cat "$work/nobody.txt")"
grep -q 'unknown option --lst' "$work/unknown.txt" || fail "--lst said: $(cat "$work/unknown.txt")"
grep -q '^RealName=Bo' "$work/mail/EUDORA.INI" || fail "--run Home did not switch the client"
# Without brisko.exe beside it no window can be had: said, with status 1.
mkdir "$work/alone"
cp "$com" "$work/alone/brisko.com"
status=0
wine "$work/alone/brisko.com" "$mail" </dev/null 2>"$work/alone.txt" || status=$?
[ "$status" -eq 1 ] || fail "brisko.com without brisko.exe ended with $status"
grep -q -F 'Cannot start '"$(windows_path "$work")"'\alone\brisko.exe: ' "$work/alone.txt" ||
    fail "brisko.com without brisko.exe said: $(cat "$work/alone.txt")"
# Into a file: UTF-8, as before.
printf '* Z\303\274rich\tAnn\tann\tann@x\r\n  Home\tBo\tbo\tbo@y\r\n' | cmp -s - "$work/list.txt" ||
    fail "--list into a file wrote: $(od -c "$work/list.txt")"

echo "== in a console in code page 850"
# Wine's console on a terminal of its own (script gives it one) draws what the console
# holds, as UTF-8 for this terminal: the console's characters, read back. It is wide
# enough for a line of --list not to wrap.
# brisko.exe, where it is built, prints to the console it was started from the same way.
exe="$(dirname "$com")/brisko.exe"
exe_list='rem'
[ -f "$exe" ] && exe_list="\"$(windows_path "$exe")\" --list $mail"
batch 'chcp 850' "brisko --list $mail" 'echo list=%ERRORLEVEL%' \
    "brisko --use Nobody $mail" 'echo nobody=%ERRORLEVEL%' 'brisko --list many\EUDORA.EXE' \
    "$exe_list" 'exit /b 0' >"$work/console.bat"
LC_ALL=C.UTF-8 timeout 120 script -qec \
    "stty cols 200 rows 50; wine cmd /c '$(windows_path "$work/console.bat")'" /dev/null \
    </dev/null >"$work/console.raw" 2>&1 || fail "the console run ended with $?"
# Without the terminal's control sequences; a move to the right stands for blanks.
shown="$(sed -e 's/\x1b\[[0-9]*C/ /g' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' "$work/console.raw")"
printf '%s\n' "$shown" | grep -q 'code page: 850' || fail "chcp 850 did not take: $shown"
zurich="$(printf '%s\n' "$shown" | grep -c '^  Zürich')" || true
[ "$zurich" -eq "$(if [ -f "$exe" ]; then echo 2; else echo 1; fi)" ] ||
    fail "--list showed in code page 850:
$shown"
printf '%s\n' "$shown" | grep -q 'profiles: Zürich, Home' || fail "the error showed in code page 850:
$shown"
many="$(printf '%s\n' "$shown" | grep -c -E '^  (ü)+ [0-9]+[[:space:]]+Ann[[:space:]]+ann[[:space:]]+ann@x$')" || true
[ "$many" -eq 300 ] || fail "of 300 profiles in letters beyond ASCII, $many showed whole:
$(printf '%s\n' "$shown" | grep -E '^  [^ ]+ [0-9]+ ' | grep -v -E '^  (ü)+ [0-9]+[[:space:]]+Ann[[:space:]]+ann[[:space:]]+ann@x$' | head -5)"
printf '%s\n' "$shown" | grep -q 'list=0' && printf '%s\n' "$shown" | grep -q 'nobody=2' ||
    fail "the statuses in the console were: $shown"
echo "brisko.com: statuses, files in UTF-8, the console in code page 850"
