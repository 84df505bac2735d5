#!/usr/bin/env bash
# Fuzzes the INI document for longer than the tests do: builds the sanitizer build (clang)
# if needed and runs the fuzz target on the kept corpus for the seconds given (default
# 600), on all cores. What it finds new goes to build-asan/tests/fuzz-found; an input that
# breaks a promise is written there as crash-* and named on the way out.
# Usage: bash scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
bash scripts/install-deps.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRISKO_SANITIZE=ON -DBRISKO_BENCHMARKS=OFF >/dev/null
cmake --build build-asan --target ini_document_fuzz -j "$(nproc)"
found=build-asan/tests/fuzz-found
mkdir -p "$found"
cd "$found"
exec ../ini_document_fuzz -max_total_time="$seconds" -max_len=4096 -jobs="$(nproc)" \
    -workers="$(nproc)" . ../../../tests/fuzz/corpus
