#!/bin/sh
# Makes the Debian package of the build and checks its name, its dependencies (the Qt and
# C++ libraries as dpkg-shlibdeps finds them, fonts-liberation; wine recommended) and its
# content. Usage: package_test.sh BUILD_FOLDER VERSION
set -eu
build="$1"
version="$2"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "package: $*"; exit 1; }
(cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null)
deb="$out/brisko_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$out")"
info=$(dpkg-deb -I "$deb")
depends=$(printf '%s\n' "$info" | sed -n 's/^ Depends: //p')
for library in libqt6widgets6 libqt6core6 libstdc++6 libc6 fonts-liberation; do
    printf '%s\n' "$depends" | grep -q "$library" || fail "it does not depend on $library: $depends"
done
printf '%s\n' "$info" | grep -qx ' Recommends: wine' || fail "it does not recommend wine"
content=$(dpkg-deb -c "$deb")
for f in ./usr/bin/brisko ./usr/share/applications/brisko.desktop ./usr/share/man/man1/brisko.1 \
         ./usr/share/icons/hicolor/32x32/apps/brisko.png; do
    printf '%s\n' "$content" | grep -q " $f\$" || fail "it holds no $f"
done
echo "$(basename "$deb") made and checked"
