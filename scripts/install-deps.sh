#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need, those missing only.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev libfontconfig-dev
    libgtest-dev libbenchmark-dev
    fonts-liberation
    wine wine64 gcc-mingw-w64-x86-64 g++-mingw-w64-x86-64 acl
    qt6-base-dev-tools debian-archive-keyring nsis
    clang libclang-rt-14-dev
    desktop-file-utils man-db dpkg-dev file lintian imagemagick libxml2-utils binutils
    libxcb1-dev xvfb x11-utils
    zsh fish
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
