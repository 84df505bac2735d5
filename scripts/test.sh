#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the native suite, the core's
# Windows build under Wine, the whole program's Windows build (brisko.exe, its installer,
# the window's tests under Wine; scripts/qt-windows.sh builds its Qt once per machine), and
# the native suite again with AddressSanitizer and UndefinedBehaviorSanitizer (with the
# fuzz target's regression run). The exit status is the verdict on all four.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="$(nproc)"
verdict=0
# Each stage says when it starts: the figures for CI's time budget.
stage() { echo "== $* (at ${SECONDS} s)"; }
# One Wine prefix for all three: making one takes seconds.
prefix="-DBRISKO_WINE_PREFIX=$PWD/build/wine-prefix"

bash scripts/build.sh
(cd build && ctest --output-on-failure -j "$jobs") || verdict=1

stage "The Windows build of the core, its tests under Wine"
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISKO_WERROR=ON "$prefix" >/dev/null
cmake --build build-windows -j "$jobs"
(cd build-windows && ctest --output-on-failure -j "$jobs") || verdict=1

stage "Qt for Windows: built once per machine (about 26 minutes on 2 cores), then reused"
qt_mingw="$(bash scripts/qt-windows.sh)"

stage "brisko.exe, its installer and zip; its window, installer and core tests under Wine"
cmake -S . -B build-windows-gui -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-qt.cmake \
    -DBRISKO_QT_MINGW="$qt_mingw" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISKO_WERROR=ON \
    "$prefix" >/dev/null
cmake --build build-windows-gui -j "$jobs"
(cd build-windows-gui && ctest --output-on-failure -j "$jobs") || verdict=1

stage "The native suite with AddressSanitizer and UndefinedBehaviorSanitizer (clang)"
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRISKO_SANITIZE=ON -DBRISKO_WERROR=ON -DBRISKO_BENCHMARKS=OFF "$prefix" >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan &&
    LSAN_OPTIONS="suppressions=$PWD/../tests/sanitizers/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs") || verdict=1

stage "All done"
exit "$verdict"
