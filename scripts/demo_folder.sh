# Sourced by the demo and the screenshot script: fills a mail folder for trying Brisko.
# make_demo_folder DIR [BUILD]: the stand-in mail client of BUILD (build/) as EUDORA.EXE, and an EUDORA.INI with a
# sample identity and two profiles (written only where the folder has none yet).
make_demo_folder() {
    local dir="$1" build="${2:-build}"
    mkdir -p "$dir"
    cp -f "$build/tools/stand_in_client/stand_in_client" "$dir/EUDORA.EXE"
    [ -f "$dir/EUDORA.INI" ] && return 0
    printf '%s\r\n' \
        '[Settings]' \
        'RealName=Ann Example' \
        'POPAccount=ann@pop.example.org' \
        'ReturnAddress=ann@example.org' \
        'SavePasswordText=demo' \
        'CheckForMailEvery=10' \
        '' \
        '[Brisko]' \
        'Work={Ann Example},{ann@pop.example.org},{ann@example.org},{demo}' \
        'Club={Ann (Chess Club)},{ann@pop.chess.example},{secretary@chess.example},{}' \
        > "$dir/EUDORA.INI"
}
