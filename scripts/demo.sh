#!/usr/bin/env bash
# Prepares a demo mail folder in your home and starts Brisko on it. The demo's "mail client"
# is a stand-in that shows the identity it got. It needs a display, and builds only the
# program and the stand-in, installing only what that takes.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    echo "No display to show Brisko on: run this on a desktop, or under a virtual display with: xvfb-run -a bash scripts/demo.sh" >&2
    exit 1
fi
# Building the two programs needs these; the tests' Wine, mingw-w64 and clang it does not.
needed=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev fonts-liberation)
missing=()
for p in "${needed[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root=()
    [ "$(id -u)" -ne 0 ] && as_root=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# A build folder of its own, without the tests (and GoogleTest) that build/ has.
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DBRISKO_BENCHMARKS=OFF >/dev/null
cmake --build build-demo -j6 --target brisko stand_in_client

source scripts/demo_folder.sh
demo="${XDG_DATA_HOME:-$HOME/.local/share}/brisko-demo"
make_demo_folder "$demo" build-demo
echo "Demo mail folder: $demo"
# Brisko's own settings (the paths it remembers for a start without paths) stay in the
# demo folder: the menu entry and the command line keep the user's real mail folder.
XDG_CONFIG_HOME="$demo/config" exec build-demo/src/brisko "$demo/EUDORA.EXE" "$demo/EUDORA.INI" "$demo"
