#!/usr/bin/env bash
# Kills saves of the profile section part way and counts what the next start of Brisko
# finds: the old bytes, the new bytes, the old bytes put back from the copy of an
# unfinished write in place ("rolled back"), or a torn file. Runs the crash tests of the
# suite (which kill at each system call of a save in turn, and at random moments of saves
# that run one after another) REPEAT times and sums their figures.
# Usage: scripts/measure-killed-saves.sh [BUILD [REPEAT]]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
repeat="${2:-8}"
"$build/tests/core_tests" --gtest_filter='ProfileStoreCrash.*' --gtest_repeat="$repeat" |
    awk -v repeat="$repeat" '
        /^killed at/ {
            key = $0; sub(/:.*/, "", key)
            split($0, f, /[:,] */)
            for (i in f) {
                if (f[i] ~ /^old /) old[key] += substr(f[i], 5)
                if (f[i] ~ /^new /) neu[key] += substr(f[i], 5)
                if (f[i] ~ /^rolled back /) back[key] += substr(f[i], 13)
                if (f[i] ~ /^torn /) torn[key] += substr(f[i], 6)
            }
            if (!(key in seen)) { seen[key] = 1; order[++n] = key }
        }
        /FAILED/ { failed = 1 }
        END {
            for (i = 1; i <= n; i++) {
                k = order[i]
                printf "%-40s kills %5d: old %5d  new %5d  rolled back %4d  torn %d\n", k " x" repeat,
                    old[k] + neu[k] + back[k] + torn[k], old[k], neu[k], back[k], torn[k]
            }
            if (failed) print "some crash test FAILED"
        }'
