#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the native suite, then the core's
# Windows build under Wine. The exit status is the verdict on both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="$(nproc)"
verdict=0

bash scripts/build.sh
(cd build && ctest --output-on-failure -j "$jobs") || verdict=1

echo "== The Windows build of the core, its tests under Wine"
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISKO_WERROR=ON >/dev/null
cmake --build build-windows -j "$jobs"
(cd build-windows && ctest --output-on-failure -j "$jobs") || verdict=1

exit "$verdict"
