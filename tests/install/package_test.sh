#!/bin/sh
# Makes the Debian package of the build and checks its name, its dependencies (the Qt and
# C++ libraries as dpkg-shlibdeps finds them, fonts-liberation; wine recommended), its
# content, its program (hardened, stripped, no RUNPATH, symbols kept apart), and that
# lintian finds nothing to say, informational tags included.
# Usage: package_test.sh BUILD_FOLDER VERSION
set -eu
build="$1"
version="$2"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "package: $*"; exit 1; }
(cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null)
deb="$out/brisko_${version}-1_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$out")"
info=$(dpkg-deb -I "$deb")
depends=$(printf '%s\n' "$info" | sed -n 's/^ Depends: //p')
for library in libqt6widgets6 libqt6core6 libstdc++6 libc6 fonts-liberation; do
    printf '%s\n' "$depends" | grep -q "$library" || fail "it does not depend on $library: $depends"
done
printf '%s\n' "$info" | grep -qx ' Recommends: wine' || fail "it does not recommend wine"
content=$(dpkg-deb -c "$deb")
for f in ./usr/bin/brisko ./usr/share/applications/brisko.desktop ./usr/share/man/man1/brisko.1.gz \
         ./usr/share/doc/brisko/copyright ./usr/share/doc/brisko/changelog.Debian.gz \
         ./usr/share/icons/hicolor/16x16/apps/brisko.png ./usr/share/icons/hicolor/48x48/apps/brisko.png \
         ./usr/share/icons/hicolor/scalable/apps/brisko.svg \
         ./usr/share/bash-completion/completions/brisko ./usr/share/zsh/vendor-completions/_brisko \
         ./usr/share/fish/vendor_completions.d/brisko.fish; do
    printf '%s\n' "$content" | grep -q " $f\$" || fail "it holds no $f"
done

dpkg-deb -x "$deb" "$out/root"
program="$out/root/usr/bin/brisko"
dynamic=$(readelf -d "$program")
printf '%s\n' "$dynamic" | grep -q 'RUNPATH\|RPATH' && fail "the program has a RUNPATH: $dynamic"
printf '%s\n' "$dynamic" | grep -q 'FLAGS.*BIND_NOW' || fail "the program is not bound at start (-z now)"
readelf -lW "$program" | grep -q GNU_RELRO || fail "the program has no read-only relocations"
readelf -hW "$program" | grep -q 'DYN (Position-Independent Executable' || fail "the program is no PIE"
sections=$(readelf -SW "$program")
printf '%s\n' "$sections" | grep -q '\.debug_info\|\.symtab\|\.comment' && fail "the program is not stripped"
# Its symbols, by the build ID it carries, in the build folder.
id=$(readelf -nW "$program" | sed -n 's/.*Build ID: //p')
symbols="$build/debug-symbols/.build-id/$(printf %.2s "$id")/${id#??}.debug"
readelf -SW "$symbols" 2>/dev/null | grep -q '\.debug_info' || fail "no debug symbols kept at $symbols"
symbols_of=$(readelf -sW --dyn-syms "$program")
printf '%s\n' "$symbols_of" | grep -q '__stack_chk_fail' || fail "no stack protector"
printf '%s\n' "$symbols_of" | grep -q '_chk@' || fail "no fortified functions"

# Nothing to say, at any level; what is overridden is listed in the package's overrides.
tags=$(lintian --info --display-info --pedantic --display-experimental "$deb" 2>&1 |
       grep -v '^running with root privileges' || true)
printf '%s\n' "$tags"
[ -z "$(printf '%s\n' "$tags" | grep '^[EWIPX]:')" ] || fail "lintian has something to say"
echo "$(basename "$deb") made and checked"
