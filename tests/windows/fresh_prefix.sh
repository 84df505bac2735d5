# Sourced by the tests that need a Wine prefix of their own: a work folder that goes when
# the test ends, with the prefix's Wine server stopped first (else it keeps files open
# there), and the environment every Wine call of the test runs with.
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
work="$(mktemp -d)"
prefix="$work/prefix"
cleanup() {
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
wine_environment() {
    export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}
