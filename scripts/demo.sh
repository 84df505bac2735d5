#!/usr/bin/env bash
# Installs what is missing, builds, prepares a demo mail folder in your home and starts
# Brisko on it. The demo's "mail client" is a stand-in that shows the identity it got.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh xvfb xauth
bash scripts/build.sh >/dev/null

source scripts/demo_folder.sh
demo="${XDG_DATA_HOME:-$HOME/.local/share}/brisko-demo"
make_demo_folder "$demo"
echo "Demo mail folder: $demo"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    echo "No display to show Brisko on: run this on a desktop, or under a virtual display with: xvfb-run -a bash scripts/demo.sh" >&2
    exit 1
fi
exec build/src/brisko "$demo/EUDORA.EXE" "$demo/EUDORA.INI" "$demo"
