#!/usr/bin/env bash
# Start to a mapped window, memory at that moment and the main thread's CPU time until
# then: Brisko beside a bare Qt window of the same size, on a private Xvfb display without
# a window manager, in alternating runs. Prints the medians and their ratios.
#   scripts/startup_bench.sh [RUNS]      (default 31; build/ must hold a build)
# BRISKO=path measures another build of the program in place of build/src/brisko.
# BEFORE=path measures a second build in the same alternation (e.g. the last commit's),
# so that a change is compared against what it changes under the same load.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-31}"
build="${BUILD:-build}"
brisko="${BRISKO:-$build/src/brisko}"
probe="$build/bench/window_start_probe"
bare="$build/bench/bare_window"
before="${BEFORE:-}"
for f in "$brisko" "$probe" "$bare" ${before:+"$before"}; do
    [ -x "$f" ] || { echo "startup_bench: $f is missing; build first" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    [ -n "${KEEP:-}" ] && cat "$work/xvfb.log" >&2
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb writes its number once it accepts connections.
exec 3<> >(:)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 10 display <&3 || { echo "startup_bench: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"
unset QT_QPA_PLATFORM
# The runtime folder as a desktop has it (tmpfs under /run/user) unless one is given.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 0700 "$work/runtime"
    export XDG_RUNTIME_DIR="$work/runtime"
fi

# A mail folder of Brisko's own: its settings file is captured once, in the warm-up run.
mkdir "$work/mail"
cp /bin/true "$work/mail/EUDORA.EXE"
printf '[Settings]\r\nRealName=Ann\r\nPOPAccount=ann@example.org\r\nReturnAddress=ann@example.org\r\n' \
    >"$work/mail/EUDORA.INI"
brisko_cmd=("$brisko" "$work/mail/EUDORA.EXE" "$work/mail/EUDORA.INI" "$work/mail")
before_cmd=("$before" "${brisko_cmd[@]:1}")

# Warm-up runs, once the display takes connections.
for ((i = 0; i < 50; i++)); do "$probe" "$bare" >/dev/null 2>&1 && break; sleep 0.1; done
"$probe" "${brisko_cmd[@]}" >/dev/null
[ -n "$before" ] && "$probe" "${before_cmd[@]}" >/dev/null
: >"$work/bare"
: >"$work/before"
: >"$work/text"
: >"$work/brisko"
for ((i = 0; i < runs; i++)); do
    "$probe" "$bare" >>"$work/bare"
    "$probe" "${brisko_cmd[@]}" >>"$work/brisko"
    "$probe" "$bare" --text >>"$work/text"
    if [ -n "$before" ]; then "$probe" "${before_cmd[@]}" >>"$work/before"; fi
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { cut -d' ' -f1 "$work/$1" | median; }
kb() { cut -d' ' -f2 "$work/$1" | median; }
cpu() { cut -d' ' -f3 "$work/$1" | median; }
row() { printf '  %-24s %8.1f ms  %7d KiB  %8.1f ms\n' "$1" "$(ms "$2")" "$(kb "$2")" "$(cpu "$2")"; }
ratio() {
    awk -v n="$1" -v a="$(ms "$2")" -v b="$(ms "$3")" -v c="$(kb "$2")" -v d="$(kb "$3")" \
        -v e="$(cpu "$2")" -v f="$(cpu "$3")" \
        'BEGIN { printf "  %-24s %7.2fx     %7.2fx     %7.2fx\n", n, a / b, c / d, e / f }'
}
echo "median of $runs alternating runs:  start to mapped   RSS then   main thread's CPU"
row "bare Qt window" bare
row "bare window, one label" text
row "Brisko" brisko
[ -n "$before" ] && row "Brisko before (BEFORE)" before
ratio "Brisko / bare" brisko bare
ratio "Brisko / one label" brisko text
[ -n "$before" ] && ratio "Brisko / before" brisko before
exit 0
