#!/usr/bin/env bash
# The bash completion, run by bash with bash-completion, as bash calls it: the words of the
# line split where readline splits them, the cursor in one of them.
# Usage: completion_bash_test.sh PROGRAM COMPLETION_FOLDER
set -u
. "$(dirname "$0")/completion_fixture.sh"
source /usr/share/bash-completion/bash_completion || { echo "no bash-completion"; exit 1; }
source "$scripts/brisko.bash"

# offers EXPECTED CWORD WORD...: completes word CWORD, the cursor at its end. The line is
# the words joined by blanks, except around "=", which bash makes a word of its own.
offers() {
    local expected=$1 cword=$2 line= before= i
    shift 2
    COMP_WORDS=("$@")
    COMP_CWORD=$cword
    for ((i = 0; i < $#; i++)); do
        local word=${COMP_WORDS[i]} gap=" "
        ((i == 0)) || [[ $word == = || ${COMP_WORDS[i - 1]} == = ]] && gap=
        line+=$gap$word
        ((i == cword)) && before=$line
    done
    # A cursor in the blanks between two words is no word of its own: bash gives the next
    # word as the current one.
    [[ -z ${COMP_WORDS[cword]} ]] && ((cword + 1 < $#)) && COMP_WORDS=("${COMP_WORDS[@]:0:cword}" "${COMP_WORDS[@]:cword+1}")
    COMP_LINE=$line
    COMP_POINT=${#before}
    COMPREPLY=()
    _brisko brisko
    check "${before}|" "$expected" "$(printf '%s\n' "${COMPREPLY[@]}")"
}

b=$brisko
q=\'$mail\'  # the path as typed, quoted
offers "--list" 1 "$b" --l
offers "--capture
--delete
--help
--list
--paths
--rename
--run
--use
--version" 1 "$b" --
for option in $help_options; do
    case " ${COMPREPLY[*]} " in *" $option "*) ;; *) echo "$option is not offered"; failed=1 ;; esac
done
offers "--use" 1 "$b" --us
# No paths on the line: the last good start's.
offers "Remembered" 2 "$b" --use ""
# The paths typed, after the cursor too; each name quoted for the shell.
offers 'Work
Home
Profile\ 2
Büro
\$\(touch\ pwned\)' 2 "$b" --use "" "$q"
offers "Profile\\ 2" 2 "$b" --run P "$q"
offers "Profile\\ 2" 2 "$b" --run "Profile\\ " "$q"
# Inside an open quote, the name as it is.
offers "Profile 2" 2 "$b" --run "'Pro" "$q"
offers '$(touch pwned)' 2 "$b" --delete "'$" "$q"
offers "Büro" 2 "$b" --delete "B" "$q"
offers "Home" 3 "$b" --use = H "$q"
offers "Home" 2 "$b" --rename H N "$q"
offers "" 3 "$b" --rename Home "" "$q"
offers "Home" 3 "$b" --rename = H N "$q"
# After the paths and after "--", no options: files.
offers "" 2 "$b" "$q" --
offers "" 2 "$b" -- -
offers "a b
config
last
runtime" 2 "$b" --capture ""

# The same in an interactive bash on a terminal of its own (zsh's zpty), as readline puts
# the one match into the line: quoted, or inside the quote opened, which it closes.
# No paths typed: "a b" is made the last good start.
command -v zsh >/dev/null || { echo "no zsh to drive an interactive bash"; exit 1; }
"$b" --use Home "$mail" || failed=1
lines=$(B="$b" S="$scripts/brisko.bash" L="$XDG_RUNTIME_DIR/line" timeout 120 zsh -f -c '
zmodload zsh/zpty || exit 1
zpty b bash --norc --noprofile -i
# Waits until bash has printed WORD (typed as WO""RD, so that its echo does not count).
await() {
  zpty -w b "echo ${1[1,2]}\"\"${1[3,-1]}"
  local line
  while zpty -r b line; do [[ $line == *$1$'"'"'\r'"'"'* ]] && return; done
  exit 1
}
zpty -w b "PS1=\"> \"; source /usr/share/bash-completion/bash_completion; source ${(q)S}"
# Ctrl-X Ctrl-B records the line as it stands.
zpty -w b "bind -x '"'"'\"\\C-x\\C-b\": printf \"%s\\n\" \"\$READLINE_LINE\" >> ${(q)L}'"'"'"
await ready
for typed in "$B --run P" "$B --run '"'"'Pro" "$B --run \"Pro" "$B --delete \\\$" "$B --use=Ho"; do
  zpty -w -n b "$typed"$'"'"'\t\C-x\C-b\C-e\C-u'"'"'
  await done
done
zpty -d b
cat ${(q)L}
')
expected="$b --run Profile\\ 2 
$b --run 'Profile 2' 
$b --run \"Profile 2\" 
$b --delete \\\$\\(touch\\ pwned\\) 
$b --use=Home "
[ "$lines" = "$expected" ] || { printf 'readline made\n%s\ninstead of\n%s\n' "$lines" "$expected"; failed=1; }
finish
