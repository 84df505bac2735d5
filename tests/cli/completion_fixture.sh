# Sourced by the completion tests: a home of their own with two mail folders. "a b" (a
# path with a blank) holds five profiles, among them a name with a blank, one beyond
# ASCII and one that would run a command if a script let the shell expand it; "last" holds
# one, and is the last good start's, which a line without paths lists.
# Sets: brisko (the program), scripts (the completion scripts' folder), work, mail.
brisko=$(realpath "$1")
scripts=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$work/a b" "$work/last" "$work/runtime"
chmod 700 "$work/runtime"
mail="$work/a b/EUDORA.EXE"
: > "$mail"
: > "$work/last/EUDORA.EXE"
printf '[Settings]\r\nRealName=Bo\r\n[Brisko]\r\nWork={Ann},{ann},{ann@x},{}\r\nHome={Bo},{bo},{bo@y},{}\r\nProfile 2={Cy},{cy},{cy@z},{}\r\nB\374ro={Di},{di},{di@b},{}\r\n$(touch pwned)={E},{e},{e@e},{}\r\n' \
    > "$work/a b/EUDORA.INI"
printf '[Settings]\r\nRealName=Ro\r\n[Brisko]\r\nRemembered={Ro},{ro},{ro@r},{}\r\n' > "$work/last/EUDORA.INI"
"$brisko" --use Remembered "$work/last/EUDORA.EXE" || { echo "brisko --use failed"; exit 1; }
cd "$work"

failed=0
# check WHAT EXPECTED ACTUAL: the offers, one a line, in any order.
check() {
    expected=$(printf '%s\n' "$2" | sed '/^$/d' | LC_ALL=C sort)
    actual=$(printf '%s\n' "$3" | sed '/^$/d' | LC_ALL=C sort)
    if [ "$expected" != "$actual" ]; then
        printf 'completing "%s" offers\n%s\ninstead of\n%s\n\n' "$1" "$actual" "$expected"
        failed=1
    fi
}
# The options that --help names.
help_options=$("$brisko" --help | sed -n '/^Options:/,/^$/s/^ *\(-h, \)\{0,1\}\(--[a-z][a-z-]*\).*/\2/p')
finish() {
    [ ! -e "$work/pwned" ] || { echo "a profile name was run as a command"; failed=1; }
    [ "$failed" = 0 ] && echo "all offers as expected"
    exit "$failed"
}
