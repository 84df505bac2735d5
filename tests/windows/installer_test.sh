#!/bin/sh
# The installer as a user runs it, under Wine: brisko-VERSION-setup.exe /S installs
# silently into a fresh prefix (Program Files, a Start-menu shortcut, an entry in
# Add/Remove Programs); the installed brisko.exe switches a mail folder to a profile and
# starts its client (the Windows stand-in as EUDORA.EXE), and the console program
# brisko.com beside it lists the profiles; the uninstaller (/S) takes it all away again.
# Usage: installer_test.sh SETUP.EXE STAND_IN_CLIENT.EXE TOOLS_WINE_FOLDER
set -eu
setup="$1"
client="$2"
tools="$3"

. "$(dirname "$0")/fresh_prefix.sh"
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
# The shortcut's arguments, as the .lnk holds them (UTF-16).
shortcut_arguments() { strings -el "$(find "$prefix/drive_c" -name Brisko.lnk | head -1)"; }

status=0
sh "$tools/make-prefix.sh" "$prefix" || status=$?
[ "$status" -eq 77 ] && exit 77
[ "$status" -eq 0 ] || fail "no Wine prefix could be made"
wine_environment
wine_run() { timeout 300 wine "$@" </dev/null; }

# No blank in it: the client gets its argument unquoted, as the real one always has.
mail="$work/mail"
mkdir "$mail"
cp "$client" "$mail/EUDORA.EXE"
printf '[Settings]\r\nRealName=Ann\r\nPOPAccount=ann\r\nReturnAddress=ann@x\r\n\r\n[Brisko]\r\nWork={Ann},{ann},{ann@x},{}\r\nHome={Bo},{bo},{bo@y},{pw}\r\n' \
    >"$mail/EUDORA.INI"

echo "== setup /S"
wine_run "$setup" /S "/EUDORA=$(windows_path "$mail")" || fail "the setup ended with status $?"
# With an administrator's rights (Wine's user has them) it installs for everyone.
installed="$prefix/drive_c/Program Files/Brisko"
[ -f "$installed/brisko.exe" ] || installed="$prefix/drive_c/users/$(id -un)/AppData/Local/Programs/Brisko"
for file in brisko.exe brisko.com uninstall.exe README.txt LGPL-3.0.txt GPL-3.0.txt; do
    [ -f "$installed/$file" ] || fail "no $file installed"
done
for file in brisko.exe brisko.com; do
    cmp -s "$installed/$file" "$(dirname "$setup")/windows-package/$file" ||
        fail "the installed $file is not the one packed"
done
shortcut="$(find "$prefix/drive_c" -name Brisko.lnk | head -1)"
[ -n "$shortcut" ] || fail "no Start-menu shortcut"
case "$shortcut" in *"Start Menu/Programs/Brisko.lnk") ;; *) fail "the shortcut is at $shortcut" ;; esac
shortcut_arguments | grep -qF "\"$(windows_path "$mail")\\EUDORA.EXE\"" ||
    fail "the shortcut's arguments: $(shortcut_arguments | grep -i eudora)"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brisko'
entry="$(wine_run reg query "$key" 2>/dev/null | tr -d '\r')"
printf '%s\n' "$entry" | grep -q 'DisplayName.*Brisko' || fail "not in Add/Remove Programs: $entry"
printf '%s\n' "$entry" | grep -q 'UninstallString.*uninstall.exe' || fail "no uninstaller registered: $entry"

echo "== the installed brisko.exe"
exe="$(windows_path "$installed/brisko.exe")"
list="$(wine_run "$installed/brisko.exe" --list "$(windows_path "$mail/EUDORA.EXE")" | tr -d '\r')" ||
    fail "--list ended with status $?"
printf '%s\n' "$list" | grep -q Work && printf '%s\n' "$list" | grep -q Home || fail "--list printed: $list"
STAND_IN_CLIENT_RECORD="$(windows_path "$work/record")" \
    wine_run "$installed/brisko.exe" --run Home "$(windows_path "$mail/EUDORA.EXE")" ||
    fail "--run ended with status $?"
[ -f "$work/record" ] || fail "the client was not started"
grep -q '^RealName=Bo' "$work/record" || fail "the client read: $(cat "$work/record")"
grep -q "^cwd=$(windows_path "$mail" | sed 's/\\/\\\\/g')" "$work/record" ||
    fail "the client ran in: $(grep cwd "$work/record")"
grep -q 'RealName=Bo' "$mail/EUDORA.INI" || fail "the profile was not written"

echo "== the installed brisko.com"
list="$(wine_run "$installed/brisko.com" --list "$(windows_path "$mail/EUDORA.EXE")" | tr -d '\r')" ||
    fail "brisko.com --list ended with status $?"
printf '%s\n' "$list" | grep -q '^\* Home' || fail "brisko.com --list printed: $list"

echo "== uninstall.exe /S"
wine_run "$installed/uninstall.exe" /S || fail "the uninstaller ended with status $?"
# The uninstaller runs on from a copy of itself in the temporary folder: wait for it.
timeout 120 wineserver -w || true
[ ! -e "$installed" ] || fail "left behind: $(ls "$installed")"
[ ! -e "$shortcut" ] || fail "the shortcut is left behind"
wine_run reg query "$key" >/dev/null 2>&1 && fail "still in Add/Remove Programs"
[ -f "$mail/EUDORA.INI" ] && [ -f "$mail/EUDORA.EXE" ] || fail "the mail folder was touched"
reinstall() {
    wine_run "$installed/uninstall.exe" /S || fail "the uninstaller ended with status $?"
    timeout 120 wineserver -w || true
    wine_run "$setup" /S || fail "the setup ended with status $?"
}
ini_bytes='[Settings]\r\nRealName=Ann\r\n\r\n[Brisko]\r\nWork={Ann},{ann},{ann@x},{}\r\nHome={Bo},{bo},{bo@y},{pw}\r\n'

echo "== today's layout: the setup finds Eudora in Program Files (x86), its settings in AppData"
program="$prefix/drive_c/Program Files (x86)/Qualcomm/Eudora"
data="$prefix/drive_c/users/$(id -un)/AppData/Roaming/Qualcomm/Eudora"
mkdir -p "$program" "$data"
cp "$client" "$program/Eudora.exe"
printf "$ini_bytes" >"$data/Eudora.ini"
wine_run "$setup" /S || fail "the setup ended with status $?"
exe_windows='C:\Program Files (x86)\Qualcomm\Eudora\EUDORA.EXE'
shortcut_arguments | grep -qF "\"$exe_windows\"" ||
    fail "the shortcut's arguments: $(shortcut_arguments | grep -i eudora)"
# As the shortcut starts it, with its arguments; then as the menu without any (and with
# nothing remembered from the start above).
rm -f "$prefix/drive_c/users/$(id -un)/AppData/Roaming/brisko/last-start"
ini_windows="C:\\users\\$(id -un)\\AppData\\Roaming\\Qualcomm\\Eudora\\EUDORA.INI"
for args in "$exe_windows" ""; do
    paths="$(wine_run "$installed/brisko.exe" --paths ${args:+"$args"} | tr -d '\r')" ||
        fail "--paths ${args:-without paths} ended with status $?: $paths"
    printf '%s\n' "$paths" | grep -qxF "$(printf 'settings\t%s\tfound in a data folder' "$ini_windows")" ||
        fail "--paths ${args:-without paths} printed: $paths"
done
rm -f "$work/record"
STAND_IN_CLIENT_RECORD="$(windows_path "$work/record")" \
    wine_run "$installed/brisko.exe" --run Home "$exe_windows" || fail "--run ended with status $?"
grep -qxF "argv1=$ini_windows" "$work/record" || fail "the client got: $(grep argv "$work/record")"
grep -q '^RealName=Bo' "$work/record" || fail "the client read: $(cat "$work/record")"

echo "== a data folder with a blank, named by EUDORA: the client gets it whole"
mkdir -p "$prefix/drive_c/Mail Data/ann"
printf "$ini_bytes" >"$prefix/drive_c/Mail Data/ann/EUDORA.INI"
rm -f "$work/record"
EUDORA='C:\Mail Data\ann' STAND_IN_CLIENT_RECORD="$(windows_path "$work/record")" \
    wine_run "$installed/brisko.exe" --run Work "$exe_windows" || fail "--run ended with status $?"
grep -qxF 'argc=2' "$work/record" && grep -qxF 'argv1=C:\Mail Data\ann\EUDORA.INI' "$work/record" ||
    fail "the client got: $(grep argv "$work/record")"
grep -q 'RealName=Ann' "$work/record" || fail "the client read: $(cat "$work/record")"

echo "== the client known only to its uninstall entry"
mkdir -p "$prefix/drive_c/Apps/Mail"
mv "$prefix/drive_c/Program Files (x86)/Qualcomm/Eudora" "$prefix/drive_c/Apps/Mail/Eudora"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Eudora'
wine_run reg add "$uninstall" /v DisplayName /d "Eudora 7.1" /f >/dev/null || fail "reg add"
wine_run reg add "$uninstall" /v InstallLocation /d 'C:\Apps\Mail\Eudora' /f >/dev/null || fail "reg add"
reinstall
shortcut_arguments | grep -qF '"C:\Apps\Mail\Eudora\EUDORA.EXE"' ||
    fail "the shortcut's arguments: $(shortcut_arguments | grep -i eudora)"

echo "== no Eudora anywhere: a shortcut without arguments"
wine_run reg delete "$uninstall" /f >/dev/null 2>&1 || true
rm -rf "$prefix/drive_c/Apps"
reinstall
shortcut_arguments | grep -qi 'eudora.exe' && fail "the shortcut's arguments: $(shortcut_arguments)"
echo "installed, ran and uninstalled"
