#!/bin/sh
# The command line's cost beside its floors, as ratios of medians of alternating runs:
# --help and --version beside /bin/true, --use on a small settings file beside a C
# program that makes the same edit atomically (bench/cli/use_floor.c), and --list of
# 100,000 profiles beside cat of the same file. Then --use beside the floor with the same
# guarantees as its save (bench/cli/guarded_edit.c) at 10,000 and 100,000 profiles and
# with 2, 20 and 200 MB of [Settings], with the memory each takes beyond that of doing
# nothing (--version, /bin/true) as a share of the file; every run a process of its own.
# Like --use, that floor first looks through the processes for the mail client running.
# Usage: sh scripts/bench-cli.sh [BRISKO [ROUNDS [LARGE_ROUNDS]]]
#        (default build/src/brisko, 201, 15; LARGE_ROUNDS for the guarded comparisons)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
brisko=$(realpath "${1:-$here/build/src/brisko}")
rounds=${2:-201}
large_rounds=${3:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
# Measured as in a desktop session, whose login gives every user a runtime folder: without
# one (a container, a CI machine) Brisko finds its sockets' folder, /tmp/runtime-USER, by
# looking the user's name up through NSS, about 190 KiB and 0.1 ms more in every call.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 "$work/runtime"
    XDG_RUNTIME_DIR="$work/runtime"
    export XDG_RUNTIME_DIR
fi

cc -O2 -o "$work/alternate" "$here/bench/cli/alternate.c"
cc -O2 -o "$work/use_floor" "$here/bench/cli/use_floor.c"
cc -O2 -o "$work/guarded_edit" "$here/bench/cli/guarded_edit.c"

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

# A mail folder: [Settings] with the identity amid about FILLER bytes of the client's own
# keys, then [Brisko] with Work, Home and PROFILES more.
folder() {  # NAME PROFILES FILLER
    mkdir "$work/$1"
    : > "$work/$1/EUDORA.EXE"
    awk -v n="$2" -v bytes="$3" '
        function filler(upto) {
            while (written < upto) {
                line = sprintf("ClientSetting%d=value of the client setting number %d\r\n", k, k)
                printf "%s", line; written += length(line); ++k
            }
        }
        BEGIN {
            printf "[Settings]\r\n"; filler(bytes / 2)
            printf "RealName=Bo\r\nPOPAccount=bo\r\nReturnAddress=bo@y\r\nSavePasswordText=pw-b\r\n"
            filler(bytes)
            printf "\r\n[Brisko]\r\nWork={Ann},{ann},{ann@x},{pw-a}\r\nHome={Bo},{bo},{bo@y},{pw-b}\r\n"
            for (i = 0; i < n; ++i)
                printf "Profile %d={Name %d},{pop%d},{p%d@example.org},{}\r\n", i, i, i, i
        }' > "$work/$1/EUDORA.INI"
}

table="$work/table"
printf '\n| | Brisko | same-guarantee C edit | ratio |\n|---|---|---|---|\n' > "$table"
guarded() {  # NAME LABEL: --use beside the guarded floor on the folder NAME
    dir="$work/$1"
    # The same edit leaves the same bytes.
    cp -p "$dir/EUDORA.INI" "$work/before.ini"
    "$brisko" --use Work "$dir/EUDORA.EXE" > /dev/null
    cp "$dir/EUDORA.INI" "$work/brisko.ini"
    cp -p "$work/before.ini" "$dir/EUDORA.INI"
    "$work/guarded_edit" use "$dir/EUDORA.INI" Ann ann ann@x pw-a "$dir/EUDORA.EXE"
    same=$(cmp -s "$dir/EUDORA.INI" "$work/brisko.ini" && echo byte-identical || echo DIFFERENT)
    cp -p "$work/before.ini" "$dir/EUDORA.INI"
    size=$(stat -c %s "$dir/EUDORA.INI")
    "$work/alternate" "$large_rounds" \
        use "$brisko" --use Work "$dir/EUDORA.EXE" ::: use "$brisko" --use Home "$dir/EUDORA.EXE" ::: \
        floor "$work/guarded_edit" use "$dir/EUDORA.INI" Ann ann ann@x pw-a "$dir/EUDORA.EXE" ::: \
        floor "$work/guarded_edit" use "$dir/EUDORA.INI" Bo bo bo@y pw-b "$dir/EUDORA.EXE" ::: \
        version "$brisko" --version ::: true /bin/true > "$work/$1.figures"
    # The memory once more with the addresses fixed (setarch -R): with them random, the code
    # that the kernel maps around each page a run touches varies by some 100 KiB a run.
    setarch -R "$work/alternate" 5 \
        use "$brisko" --use Work "$dir/EUDORA.EXE" ::: use "$brisko" --use Home "$dir/EUDORA.EXE" ::: \
        floor "$work/guarded_edit" use "$dir/EUDORA.INI" Ann ann ann@x pw-a "$dir/EUDORA.EXE" ::: \
        floor "$work/guarded_edit" use "$dir/EUDORA.INI" Bo bo bo@y pw-b "$dir/EUDORA.EXE" ::: \
        version "$brisko" --version ::: true /bin/true | sed 's/^/fixed-/' >> "$work/$1.figures"
    awk -v label="$2" -v size="$size" -v same="$same" '
        { cpu[$1] = $5; rss[$1] = $7 }
        END {
            beyond = (rss["use"] - rss["version"]) * 1024 / size
            floorBeyond = (rss["floor"] - rss["true"]) * 1024 / size
            fixed = (rss["fixed-use"] - rss["fixed-version"]) * 1024 / size
            floorFixed = (rss["fixed-floor"] - rss["fixed-true"]) * 1024 / size
            printf "%-34s brisko %9.3f ms cpu   guarded floor %9.3f ms cpu   ratio %5.2fx   memory beyond nothing: %.2fx / %.2fx the file, addresses fixed %.2fx / %.2fx (%s)\n",
                label, cpu["use"], cpu["floor"], cpu["use"] / cpu["floor"], beyond, floorBeyond,
                fixed, floorFixed, same
            printf "| `--use`, %s | %.1f ms | %.1f ms | %.2fx |\n", label, cpu["use"], cpu["floor"],
                cpu["use"] / cpu["floor"] >> table
            if (size > 1000000)
                printf "| `--use` %s, memory beyond that of `--version` (addresses fixed) | %.2fx the file (%.2fx) | %.2fx (%.2fx) | |\n",
                    label, beyond, fixed, floorBeyond, floorFixed >> table
        }' table="$table" "$work/$1.figures"
    rm -rf "$dir"
}

echo
folder p10k 10000 0
guarded p10k "10,000 profiles"
folder p100k 100000 0
guarded p100k "100,000 profiles"
for mb in 2 20 200; do
    folder "s${mb}" 0 $((mb * 1000000))
    guarded "s${mb}" "${mb} MB [Settings]"
done
cat "$table"
