#!/bin/sh
# brisko.exe as Windows sees the file: a program of the GUI subsystem that needs no DLL
# beyond Windows' own, with its icon, version and manifest.
# Usage: program_test.sh BRISKO.EXE VERSION
set -eu
exe="$1"
version="$2"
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
