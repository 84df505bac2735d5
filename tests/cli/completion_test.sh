#!/bin/sh
# The completion scripts for bash, zsh and fish, each run in its own shell: the options,
# and the profile names that `brisko --list` gives for the paths on the command line
# (before the word completed or after it), a name with a blank in it included.
# Usage: completion_test.sh BASH_SCRIPT ZSH_SCRIPT FISH_SCRIPT BRISKO_FOLDER
set -eu
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
bash_script=$(absolute "$1") zsh_script=$(absolute "$2") fish_script=$(absolute "$3")
bin=$(absolute "$4")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "completion: $*"; exit 1; }
mkdir "$dir/mail" "$dir/config"
: >"$dir/mail/EUDORA.EXE"
printf '[Settings]\r\nRealName=Ann\r\n[Brisko]\r\nWork={Ann},{},{},{}\r\nHome Office={Bo},{},{},{}\r\nHobby={Cy},{},{},{}\r\n' \
    >"$dir/mail/EUDORA.INI"
cd "$dir"
export PATH="$bin:$PATH" XDG_CONFIG_HOME="$dir/config"
exe=mail/EUDORA.EXE
want() { # what, expected, got
    [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}
nl='
'

# bash: the completion function as bash calls it, COMP_WORDS and COMP_CWORD set.
complete_bash() { # cword, words...
    bash --norc -c '. "$0"; cword=$1; shift; COMP_WORDS=("$@"); COMP_CWORD=$cword; _brisko
        printf "%s\n" "${COMPREPLY[@]}"' "$bash_script" "$@"
}
want "bash options" "--list" "$(complete_bash 1 brisko --li)"
want "bash options" "--paths" "$(complete_bash 1 brisko --pa)"
want "bash names, the path after" "Work${nl}Home\\ Office${nl}Hobby" "$(complete_bash 2 brisko --use '' $exe)"
want "bash names by prefix" "Home\\ Office${nl}Hobby" "$(complete_bash 2 brisko --run H $exe)"
want "bash, the new name is free" "" "$(complete_bash 3 brisko --rename Work '' $exe)"
want "bash paths" "mail/EUDORA.EXE${nl}mail/EUDORA.INI" "$(complete_bash 2 brisko --list mail/E | sort)"
# A path with a blank, typed quoted or escaped, as the shell hands it over; NAME after
# "=", which bash makes a word of its own; a name in a quote opened, left to readline.
mkdir "$dir/a b"
cp "$dir/mail/EUDORA.EXE" "$dir/mail/EUDORA.INI" "$dir/a b/"
quoted="'$dir/a b/EUDORA.EXE'" escaped="$dir/a\\ b/EUDORA.EXE"
want "bash names, a quoted path" "Home\\ Office${nl}Hobby" "$(complete_bash 2 brisko --use H "$quoted")"
want "bash names, an escaped path" "Home\\ Office${nl}Hobby" "$(complete_bash 2 brisko --use H "$escaped")"
want "bash names after =" "Work" "$(complete_bash 3 brisko --use = W "$quoted")"
want "bash names in a quote" "Home Office" "$(complete_bash 2 brisko --run "'Home" "$quoted")"
# The same in an interactive bash on a terminal of its own (zsh's zpty drives it), as
# bash splits the line and readline puts the one match in: with the cursor in the blanks
# before a path, bash gives the path as the word being completed.
mkdir "$dir/c d"
: >"$dir/c d/EUDORA.EXE"
printf '[Settings]\r\n[Brisko]\r\nSolo Act={Di},{},{},{}\r\n' >"$dir/c d/EUDORA.INI"
solo="'$dir/c d/EUDORA.EXE'"
lines=$(S="$bash_script" L="$dir/lines" timeout 120 zsh -f -c '
zmodload zsh/zpty || exit 1
zpty b bash --norc --noprofile -i
# Waits until bash has printed WORD (typed as WO""RD, so that its echo does not count).
await() {
  zpty -w b "echo ${1[1,2]}\"\"${1[3,-1]}"
  local line
  while zpty -r b line; do [[ $line == *$1$'"'"'\r'"'"'* ]] && return; done
  exit 1
}
zpty -w b "PS1=\"> \"; . ${(q)S}"
# Ctrl-X Ctrl-B records the line as it stands.
zpty -w b "bind -x '"'"'\"\\C-x\\C-b\": printf \"%s\\n\" \"\$READLINE_LINE\" >> ${(q)L}'"'"'"
await ready
# complete BEFORE AFTER: Tab with the cursor between the two.
complete() {
  local keys="$1$2"
  repeat $#2 keys+=$'"'"'\C-b'"'"'
  zpty -w -n b "$keys"$'"'"'\t\C-x\C-b\C-e\C-u'"'"'
  await done
}
complete "brisko --use " " $1"
zpty -d b
cat ${(q)L}
' zsh "$solo")
want "bash on a terminal" "brisko --use Solo\\ Act $solo" "$lines"
bash --norc -c '. "$0"; complete -p brisko' "$bash_script" | grep -q -- '-F _brisko brisko' ||
    fail "bash: no completion for brisko"

# zsh: the completion function with its words, and zsh's compadd and _files standing by
# to print what they are given.
complete_zsh() { # current, words...
    zsh -f -c 'compadd() { print -rl -- "${@[(r)--,-1][2,-1]}" }; _files() { print FILES }
        CURRENT=$1; shift; words=("$@"); . "$0"' "$zsh_script" "$@"
}
want "zsh options" "$(printf '%s\n' -h --help --version --list --paths --use --run --capture --rename --delete --)" \
    "$(complete_zsh 2 brisko -)"
want "zsh names, the path after" "Work${nl}Home\\ Office${nl}Hobby" "$(complete_zsh 3 brisko --use '' $exe)"
want "zsh names, a quoted path" "Work${nl}Home\\ Office${nl}Hobby" "$(complete_zsh 3 brisko --use '' "$quoted")"
want "zsh, the new name is free" "" "$(complete_zsh 4 brisko --rename Work '' $exe)"
want "zsh paths" "FILES" "$(complete_zsh 3 brisko --list mail/E)"
head -n 1 "$zsh_script" | grep -qx '#compdef brisko' || fail "zsh: no #compdef line"
# The options as an interactive zsh lists them (on a terminal of its own, compinit loading
# the script from fpath), each with what it does. Keys are typed only once the line editor
# reads them (it says so, "__zle__", as it starts each line): typed ahead, the terminal
# itself would take the control keys among them (Ctrl+U erasing the line) before zsh does.
listing=$(Z="$(dirname "$zsh_script")" timeout 120 zsh -f -c '
zmodload zsh/zpty || exit 1
zpty z zsh -f -i
zpty -w z "PS1=\"> \"; fpath=(${(q)Z} \$fpath); autoload -U compinit; compinit -u -D"
zpty -w z "show() { print -r -- \"=> \$BUFFER\" }; zle -N show; bindkey \"^X^B\" show"
zpty -w z "zle-line-init() { print -rn -- __zl\"\"e__ }; zle -N zle-line-init"
zpty -w z "print -r -- __rea\"\"dy__"
while zpty -r z line; do [[ $line == *__ready__$'"'"'\r'"'"'* ]] && break; done
zpty -r z line "*__zle__*"
zpty -w -n z $'"'"'brisko --\t\t'"'"'
zpty -w z $'"'"'\C-e\C-u'"'"'"print -r -- __do\"\"ne__"
while zpty -r z line; do print -r -- $line; [[ $line == *__done__$'"'"'\r'"'"'* ]] && break; done
# NAME after "=", the path after the cursor: the line as Tab leaves it (the blank after
# the name added).
zpty -r z line "*__zle__*"
keys="brisko --rename=Wo N $1"
repeat $(( $#1 + 2 + 1 )) keys+=$'"'"'\C-b'"'"'
zpty -w -n z "$keys"$'"'"'\t\C-x\C-b\C-e\C-u'"'"'
zpty -w z "print -r -- __do\"\"ne__"
while zpty -r z line; do print -r -- $line; [[ $line == *__done__$'"'"'\r'"'"'* ]] && break; done
zpty -d z
' zsh "$quoted")
for shown in "--list      -- list the profiles" "--rename    -- give a profile a new name"; do
    printf '%s\n' "$listing" | grep -qF -- "$shown" || fail "zsh lists no \"$shown\""
done
printf '%s\n' "$listing" | grep -qF -- "=> brisko --rename=Work  N $quoted" ||
    fail "zsh completes no NAME after --rename="

# fish: its own completion of a command line.
complete_fish() {
    fish --no-config -c "source '$fish_script'; complete -C '$1'"
}
want "fish options" "--list	List the profiles" "$(complete_fish 'brisko --li')"
# With no path typed, the names of the last start's settings file, as --list gives them.
brisko --use Work "$exe" || fail "brisko --use failed"
want "fish names of the last start" "Work	Delete a profile" "$(complete_fish "brisko --delete W")"
want "bash names of the last start" "Work" "$(complete_bash 2 brisko --delete W)"
want "fish names" "$(printf 'Hobby\tRename a profile\nHome Office\tRename a profile')" \
    "$(complete_fish "brisko --rename H")"
echo "completion: bash, zsh and fish complete options, names and paths"
