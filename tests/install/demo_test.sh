#!/bin/sh
# Without a display the demo says so at once: it installs, configures and builds nothing
# (each of those commands, put first on the PATH, would say it ran).
# Usage: demo_test.sh SOURCE_FOLDER
set -u
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
for tool in apt-get sudo dpkg-query cmake ninja; do
    printf '#!/bin/sh\necho %s >> "%s/ran"\n' "$tool" "$bin" > "$bin/$tool"
    chmod +x "$bin/$tool"
done
said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$bin:$PATH" \
       bash "$1/scripts/demo.sh" 2>&1)
status=$?
fail() { echo "demo: $*"; exit 1; }
[ "$status" -eq 1 ] || fail "ended with $status: $said"
printf '%s\n' "$said" | grep -q '^No display to show Brisko on' || fail "said: $said"
[ ! -e "$bin/ran" ] || fail "ran $(cat "$bin/ran") before it looked for a display"
echo "the demo asks for a display first"
