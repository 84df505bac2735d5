#!/usr/bin/env bash
# Builds the Qt that brisko.exe links: a static qtbase for 64-bit Windows (mingw-w64,
# -posix thread model), from Debian's own source of the Qt the system has, with Debian's
# host tools (moc, rcc, uic) of that same version. Only what Brisko uses is built.
#
# The result lives in ${XDG_CACHE_HOME:-~/.cache}/brisko/qt-mingw-KEY, KEY naming the
# inputs (Debian's Qt version, the compiler's version, this script and the toolchain file),
# and is reused while they stay the same. Progress goes to standard error; the last line of
# standard output is the folder, for -DBRISKO_QT_MINGW=... (cmake/mingw-w64-qt.cmake).
#
# Usage: qt-windows.sh [--print-key]
# Environment: BRISKO_QT_JOBS (parallel jobs, default the smaller of nproc and 8).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
script="$root/scripts/qt-windows.sh"
toolchain="$root/cmake/mingw-w64.cmake"

say() { echo "qt-windows: $*" >&2; }
die() { say "$*"; exit 1; }

host_tools=qt6-base-dev-tools
qt_version="$(dpkg-query -W -f='${Version}' "$host_tools" 2>/dev/null)" ||
    die "$host_tools is not installed (scripts/install-deps.sh installs it)"
cxx=x86_64-w64-mingw32-g++-posix
command -v "$cxx" >/dev/null || die "$cxx is not installed (g++-mingw-w64-x86-64)"
compiler_version="$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix 2>/dev/null ||
    "$cxx" -dumpfullversion)"
# Comments and blank lines are left out of the hash: a clearer comment is no new Qt.
inputs_hash="$(cat "$script" "$toolchain" | grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' |
    sha256sum | cut -c1-12)"
key="$(printf '%s\n' "$qt_version" "$compiler_version" "$inputs_hash" | sha256sum | cut -c1-16)"
if [ "${1:-}" = --print-key ]; then
    echo "$key"
    exit 0
fi

cache="${XDG_CACHE_HOME:-$HOME/.cache}/brisko"
prefix="$cache/qt-mingw-$key"
# Written last: a folder without it is a build that was stopped, and is made again.
done_mark="$prefix/.brisko-qt-complete"

mkdir -p "$cache"
exec 9>"$cache/qt-mingw-$key.lock"
if ! flock -n 9; then
    say "another build of this Qt is running; waiting for it"
    flock 9
fi
if [ -f "$done_mark" ]; then
    say "reusing $prefix (Qt $qt_version)"
    echo "$prefix"
    exit 0
fi

jobs="${BRISKO_QT_JOBS:-$(($(nproc) < 8 ? $(nproc) : 8))}"
# Measured: about 60 CPU-minutes of compiling plus a minute of configuring; 8.6 minutes
# wall with 8 jobs of 15 cores, 25 minutes with 2 cores.
estimate=$((2 + 50 / jobs))
say "building Qt $qt_version for Windows once for this machine, into $prefix"
say "this takes about $estimate minutes with $jobs jobs (25 minutes on a 2-core machine)"
started=$SECONDS

work="$cache/qt-mingw-$key.build"
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"

# Debian's source, through a sources list of this build's own: the system's apt
# configuration, lists and cache are neither read nor changed.
. /etc/os-release
codename="${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$work/apt/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename main
deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security $codename-security main
EOF
apt_options=(
    -o "Dir::Etc::SourceList=$work/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
    -o Debug::NoLocking=1
)
[ "$(id -u)" -eq 0 ] && apt_options+=(-o APT::Sandbox::User=root)
say "fetching the source of qt6-base $qt_version"
apt-get "${apt_options[@]}" -qq update >&2 || die "apt-get update of the source list failed"
(cd "$work/src" && apt-get "${apt_options[@]}" -qq source --download-only \
    "qt6-base=$qt_version" >&2) || die "no source of qt6-base $qt_version in Debian's archive"
# --no-check: apt has checked the files against the signed Sources list already.
(cd "$work/src" && dpkg-source -x --no-check ./*.dsc qtbase >/dev/null) ||
    die "dpkg-source could not unpack the source"

mkdir -p "$work/build"
cd "$work/build"
say "configuring ($((SECONDS - started)) s)"
if ! "$work/src/qtbase/configure" -prefix "$prefix" \
    -release -static -static-runtime -opensource -confirm-license -xplatform win32-g++ \
    -qt-host-path /usr -nomake tests -nomake examples \
    -no-opengl -no-dbus -no-icu -no-ssl -no-openssl -no-direct2d -no-feature-directwrite3 \
    -qt-freetype -qt-zlib -qt-pcre -qt-libpng -no-libjpeg -no-gif -qt-harfbuzz \
    -qt-doubleconversion -no-feature-sql -no-feature-concurrent -no-feature-xml \
    -no-feature-printsupport -no-feature-vulkan -no-feature-tabletevent -no-feature-pdf \
    -no-feature-androiddeployqt -no-feature-windeployqt -no-feature-networklistmanager \
    -no-feature-zstd \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    >"$work/configure.log" 2>&1; then
    tail -40 "$work/configure.log" >&2
    die "configure failed (the whole log: $work/configure.log)"
fi

say "compiling ($((SECONDS - started)) s)"
ninja -j "$jobs" >"$work/build.log" 2>&1 &
build=$!
# A line a minute: ninja's last [done/total].
while kill -0 "$build" 2>/dev/null; do
    for _ in $(seq 60); do
        kill -0 "$build" 2>/dev/null || break
        sleep 1
    done
    step="$(grep -o '^\[[0-9]*/[0-9]*\]' "$work/build.log" | tail -1 || true)"
    [ -n "$step" ] && say "compiling: $step after $(((SECONDS - started) / 60)) min"
done
if ! wait "$build"; then
    grep -B2 -A20 -m1 'FAILED' "$work/build.log" >&2 || tail -40 "$work/build.log" >&2
    die "the build failed (the whole log: $work/build.log)"
fi

say "installing ($((SECONDS - started)) s)"
ninja install >"$work/install.log" 2>&1 || { tail -40 "$work/install.log" >&2; die "install failed"; }
cp "$work"/src/qtbase/LICENSES/LGPL-3.0-only.txt "$work"/src/qtbase/LICENSE.LGPL3 "$prefix/" \
    2>/dev/null || true
printf 'qt6-base %s (Debian source)\nmingw-w64 g++ %s\n' "$qt_version" "$compiler_version" \
    >"$prefix/BRISKO-QT-VERSION"
touch "$done_mark"
cd "$cache"
rm -rf "$work"
say "done in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s: $prefix"
echo "$prefix"
