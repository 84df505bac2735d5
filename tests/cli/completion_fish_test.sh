#!/bin/sh
# The fish completion, run by fish as it completes a line (complete -C: the cursor at the
# end; fish offers each candidate with its description after a tab). Fish gives a
# completion the line up to the cursor only, so the names are always the last good
# start's.
# Usage: completion_fish_test.sh PROGRAM COMPLETION_FOLDER
set -u
. "$(dirname "$0")/completion_fixture.sh"
command -v fish >/dev/null || { echo "no fish"; exit 1; }
# offers LINE: what fish offers at the end of LINE.
offers() { fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$scripts/brisko.fish" "$1"; }
b=$brisko
q="'$mail'"
check "--l" "--list	List the profiles" "$(offers "$b --l")"
all=$(offers "$b --" | cut -f1)
check "--" "--capture
--delete
--help
--list
--paths
--rename
--run
--use
--version" "$all"
for option in $help_options; do
    printf '%s\n' "$all" | grep -qx -- "$option" || { echo "$option is not offered"; failed=1; }
done
# No paths on the line: the last good start's; each name with its real name and address.
check "--use " "Remembered	Ro <ro@r>" "$(offers "$b --use ")"
# Another last start: its profiles.
"$b" --use Home "$mail" || failed=1
check "--use " 'Work	Ann <ann@x>
Home	Bo <bo@y>
Profile 2	Cy <cy@z>
Büro	Di <di@b>
$(touch pwned)	E <e@e>' "$(offers "$b --use ")"
check "--run P" "Profile 2	Cy <cy@z>" "$(offers "$b --run P")"
check "--delete=H" "--delete=Home	Bo <bo@y>" "$(offers "$b --delete=H")"
check "--rename Home " "" "$(offers "$b --rename Home ")"
check "PATH --" "" "$(offers "$b $q --")"
check "-- -" "" "$(offers "$b -- -")"
check "--capture " "a b/
config/
last/
runtime/" "$(offers "$b --capture ")"
finish
