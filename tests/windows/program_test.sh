#!/bin/sh
# brisko.exe as Windows sees the file: a program of the GUI subsystem that needs no DLL
# beyond Windows' own, with its icon, version and manifest; and brisko.com beside it, a
# console program without Qt that loads no more than a console program's least.
# Usage: program_test.sh BRISKO.EXE VERSION BRISKO.COM
set -eu
exe="$1"
version="$2"
com="$3"
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }

headers="$(x86_64-w64-mingw32-objdump -p "$exe")"
printf '%s\n' "$headers" | grep -q 'Subsystem.*(Windows GUI)' || fail "not a program of the GUI subsystem"
# Windows' own libraries only: no Qt, C++ runtime or threads library to carry beside it.
foreign="$(printf '%s\n' "$headers" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z' |
    grep -v -x -E '(kernel32|user32|gdi32|advapi32|shell32|shlwapi|ole32|oleaut32|comdlg32|imm32|winmm|ws2_32|uxtheme|dwmapi|shcore|uuid|version|netapi32|userenv|wtsapi32|setupapi|iphlpapi|dnsapi|d3d9|d3d11|dxgi|bcrypt|crypt32|secur32|authz|msvcrt|comctl32|mpr|winspool\.drv|rpcrt4)\.dll|api-ms-win-[a-z0-9-]+\.dll' || true)"
[ -z "$foreign" ] || fail "needs DLLs that Windows does not have: $foreign"

resources="$(x86_64-w64-mingw32-windres -i "$exe" -O rc)"
for expected in '"IDI_ICON1" 14 /\* RT_GROUP_ICON \*/' "VALUE \"ProductVersion\", \"$version\"" \
    'VALUE "OriginalFilename", "brisko.exe"' 'RT_MANIFEST' 'level=""asInvoker""' \
    'Microsoft.Windows.Common-Controls' 'PerMonitorV2'; do
    printf '%s\n' "$resources" | grep -q -- "$expected" || fail "no $expected in its resources"
done
echo "brisko.exe: GUI subsystem, Windows' DLLs only, icon, version $version, manifest"

[ "$(dirname "$com")" = "$(dirname "$exe")" ] || fail "brisko.com is not beside brisko.exe"
headers="$(x86_64-w64-mingw32-objdump -p "$com")"
printf '%s\n' "$headers" | grep -q 'Subsystem.*(Windows CUI)' || fail "brisko.com is not a console program"
# Each DLL more costs a start under Wine (user32 alone half again a console program's,
# advapi32 a tenth).
dlls="$(printf '%s\n' "$headers" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')"
[ "$dlls" = "kernel32.dll msvcrt.dll " ] || fail "brisko.com loads $dlls"
! grep -q -a -E 'QApplication|QWidget|QCoreApplication' "$com" || fail "brisko.com holds Qt"
resources="$(x86_64-w64-mingw32-windres -i "$com" -O rc)"
for expected in '"IDI_ICON1" 14 /\* RT_GROUP_ICON \*/' "VALUE \"ProductVersion\", \"$version\"" \
    'VALUE "OriginalFilename", "brisko.com"' 'RT_MANIFEST' 'level=""asInvoker""'; do
    printf '%s\n' "$resources" | grep -q -- "$expected" || fail "no $expected in brisko.com's resources"
done
echo "brisko.com: beside it, console subsystem, no Qt, $dlls, icon, version, manifest"
