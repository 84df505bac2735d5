#!/usr/bin/env bash
# Takes a screenshot of the window on the demo mail folder, as a person would see it:
# a virtual display (Xvfb) with a real window manager (openbox), and ImageMagick's import.
# Usage: bash scripts/screenshot.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-brisko-window.png}"
bash scripts/install-deps.sh xvfb xauth openbox imagemagick
bash scripts/build.sh >/dev/null

demo="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$demo"' EXIT
source scripts/demo_folder.sh
make_demo_folder "$demo"

display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 800x600x24 >/dev/null 2>&1 &
sleep 1
DISPLAY="$display" openbox >/dev/null 2>&1 &
sleep 1
DISPLAY="$display" build/src/brisko "$demo/EUDORA.EXE" "$demo/EUDORA.INI" "$demo" >/dev/null 2>&1 &
sleep 2
DISPLAY="$display" import -window root "$out"
echo "Screenshot: $out"
