#!/usr/bin/env bash
# Installs what is missing, builds, prepares a demo mail folder in your home and starts
# Brisko on it. The demo's "mail client" is a stand-in that shows the identity it got.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh xvfb xauth
bash scripts/build.sh >/dev/null

demo="${XDG_DATA_HOME:-$HOME/.local/share}/brisko-demo"
mkdir -p "$demo"
cp -f build/tools/stand_in_client/stand_in_client "$demo/EUDORA.EXE"
if [ ! -f "$demo/EUDORA.INI" ]; then
    printf '%s\r\n' \
        '[Settings]' \
        'RealName=Ann Example' \
        'POPAccount=ann@pop.example.org' \
        'ReturnAddress=ann@example.org' \
        'SavePasswordText=demo' \
        'CheckForMailEvery=10' \
        '' \
        '[Brisko]' \
        'Work={Ann Example},{ann@pop.example.org},{ann@example.org},{demo}' \
        'Club={Ann (Chess Club)},{ann@pop.chess.example},{secretary@chess.example},{}' \
        > "$demo/EUDORA.INI"
fi
echo "Demo mail folder: $demo"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    echo "No display to show Brisko on: run this on a desktop, or under a virtual display with: xvfb-run -a bash scripts/demo.sh" >&2
    exit 1
fi
exec build/src/brisko "$demo/EUDORA.EXE" "$demo/EUDORA.INI" "$demo"
