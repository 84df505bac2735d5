#!/bin/sh
# Runs a Windows program of the Windows build under Wine, in that build's own prefix: how
# CTest runs every test program there (CMAKE_CROSSCOMPILING_EMULATOR).
# Usage: run.sh PREFIX PROGRAM [ARGUMENT...]
set -eu
prefix="$1"
shift
sh "$(dirname "$0")/make-prefix.sh" "$prefix" >&2
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
exec wine "$@"
