#!/usr/bin/env bash
# Screenshots of the window as brisko.exe shows it under Wine, and of the native window
# beside it, on the same demo mail folder: a virtual display (Xvfb) with a real window
# manager (openbox), ImageMagick's import.
# Usage: bash scripts/screenshot-windows.sh BUILD-WINDOWS-GUI [OUTPUT_FOLDER]
#   (BUILD-WINDOWS-GUI: the build folder of brisko.exe; the native one is build/)
# Wine runs in a fresh prefix of its own, which has no Windows fonts: what a user of Wine
# sees before installing any.
set -euo pipefail
cd "$(dirname "$0")/.."
windows_build="$1"
out="${2:-docs}"
bash scripts/install-deps.sh xvfb xauth openbox imagemagick x11-utils
bash scripts/build.sh >/dev/null

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
    kill $(jobs -p) 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
sh tools/wine/make-prefix.sh "$WINEPREFIX"
source scripts/demo_folder.sh

display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 640x480x24 >/dev/null 2>&1 &
export DISPLAY="$display"
until xwininfo -root >/dev/null 2>&1; do sleep 0.1; done
openbox >/dev/null 2>&1 &
# A window mapped before the window manager has taken the screen gets no title bar.
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do sleep 0.1; done

# Waits for the window of that title to be shown in the frame that openbox gives it, then a
# second for its painting; takes the frame as a person sees it.
shot() {
    local name="$1" file="$2" id="" frame="" root
    root="$(xwininfo -root | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')"
    for _ in $(seq 300); do
        # The caption, then the settings file the window switches.
        id="$(xwininfo -root -tree | grep -m1 "\"$name - " | awk '{print $1}')" || true
        if [ -n "$id" ]; then
            frame="$(xwininfo -id "$id" -children |
                sed -n 's/^  Parent window id: \(0x[0-9a-f]*\).*/\1/p')"
            [ -n "$frame" ] && [ "$frame" != "$root" ] && break
        fi
        sleep 0.1
    done
    [ -n "$frame" ] && [ "$frame" != "$root" ] || { echo "no window \"$name\" came" >&2; return 1; }
    sleep 1
    import -window "$frame" "$file"
    echo "Screenshot: $file"
}

make_demo_folder "$work/native"
build/src/brisko "$work/native/EUDORA.EXE" "$work/native/EUDORA.INI" "$work/native" >/dev/null 2>&1 &
native=$!
shot "Brisko - Devodo Zadore" "$out/window-native.png"
kill "$native"
wait "$native" 2>/dev/null || true

# brisko.exe where the design's users put it: in the mail client's folder, started with no
# arguments.
make_demo_folder "$work/windows"
cp -f "$windows_build/stand_in_client_win.exe" "$work/windows/EUDORA.EXE"
cp -f "$windows_build/src/brisko.exe" "$work/windows/brisko.exe"
(cd "$work/windows" && exec wine brisko.exe >/dev/null 2>&1) &
shot "Brisko - Devodo Zadore" "$out/window-wine.png"
