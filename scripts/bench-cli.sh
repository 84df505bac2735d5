#!/bin/sh
# The command line's cost beside its floors, as ratios of medians of alternating runs:
# --help and --version beside /bin/true, --use on a small settings file beside a C
# program that makes the same edit atomically (bench/cli/use_floor.c), and --list of
# 100,000 profiles beside cat of the same file.
# Usage: sh scripts/bench-cli.sh [BRISKO [ROUNDS]]   (default build/src/brisko, 201)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
brisko=$(realpath "${1:-$here/build/src/brisko}")
rounds=${2:-201}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

cc -O2 -o "$work/alternate" "$here/bench/cli/alternate.c"
cc -O2 -o "$work/use_floor" "$here/bench/cli/use_floor.c"

mail="$work/mail"
mkdir "$mail"
: > "$mail/EUDORA.EXE"
printf '[Settings]\r\nRealName=Bo\r\nPOPAccount=bo\r\nReturnAddress=bo@y\r\nSavePasswordText=pw-b\r\nCheckMail=5\r\n\r\n[Brisko]\r\nWork={Ann},{ann},{ann@x},{pw-a}\r\nHome={Bo},{bo},{bo@y},{pw-b}\r\n' > "$mail/EUDORA.INI"

ratio() {  # FIGURES LABEL FLOOR: the label's median wall and CPU over the floor's
    awk -v a="$2" -v b="$3" '
        { wall[$1] = $3; cpu[$1] = $5 }
        END { printf "%-10s %8.3f ms wall %8.3f ms cpu   floor %s %8.3f ms wall %8.3f ms cpu   ratio %.2fx wall %.2fx cpu\n",
              a, wall[a], cpu[a], b, wall[b], cpu[b], wall[a] / wall[b], cpu[a] / cpu[b] }' "$1"
}

"$work/alternate" "$rounds" true /bin/true ::: help "$brisko" --help ::: \
    version "$brisko" --version > "$work/start"
ratio "$work/start" help true
ratio "$work/start" version true

# Each run changes the file: Brisko and the floor each switch between the two identities.
"$work/alternate" "$rounds" \
    use "$brisko" --use Work "$mail/EUDORA.EXE" ::: use "$brisko" --use Home "$mail/EUDORA.EXE" ::: \
    floor "$work/use_floor" "$mail/EUDORA.INI" Ann ann ann@x pw-a ::: \
    floor "$work/use_floor" "$mail/EUDORA.INI" Bo bo bo@y pw-b > "$work/use"
ratio "$work/use" use floor

big="$work/big"
mkdir "$big"
: > "$big/EUDORA.EXE"
awk 'BEGIN { printf "[Settings]\r\nRealName=Bo\r\n\r\n[Brisko]\r\n";
             for (i = 0; i < 100000; ++i) printf "Profile %d={Name %d},{pop%d},{p%d@example.org},{}\r\n", i, i, i, i }' \
    > "$big/EUDORA.INI"
"$work/alternate" 11 list "$brisko" --list "$big/EUDORA.EXE" ::: cat /bin/cat "$big/EUDORA.INI" > "$work/list"
ratio "$work/list" list cat
