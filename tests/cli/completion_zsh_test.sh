#!/bin/sh
# The zsh completion, run by an interactive zsh on a terminal of its own (zpty): a line
# typed, the cursor moved, Tab pressed; what the completion adds is recorded by compadd.
# Usage: completion_zsh_test.sh PROGRAM COMPLETION_FOLDER
set -u
. "$(dirname "$0")/completion_fixture.sh"
command -v zsh >/dev/null || { echo "no zsh"; exit 1; }
q="'$mail'"
offers=$(B="$brisko" Q="$q" S="$scripts" timeout 120 zsh -f -c '
zmodload zsh/zpty || exit 1
log=$XDG_RUNTIME_DIR/offered
zpty z zsh -f -i
zpty -w z "PS1=\"> \"; fpath=(${(q)S} \$fpath); autoload -U compinit; compinit -u -D"
# Each match that a completion function adds, one a line.
zpty -w z "compadd() { if (( \${@[(I)-[OAD]*]} )); then builtin compadd \"\$@\"; return; fi; local -a hits; builtin compadd -O hits \"\$@\"; print -rl -- \$hits >> ${(q)log}; builtin compadd \"\$@\"; }"
# Waits until the shell has printed WORD (typed as WO""RD, so that its echo does not count).
await() {
  zpty -w z "print -r -- ${1[1,2]}\"\"${1[3,-1]}"
  local line
  while zpty -r z line; do [[ $line == *$1$'\''\r'\''* ]] && return; done
  exit 1
}
# Ctrl-X Ctrl-B records the line as it stands.
zpty -w z "show() { print -r -- \"=> \$BUFFER\" >> ${(q)log}.line }; zle -N show; bindkey \"^X^B\" show"
await ready
# offers LINE [BACK]: Tab with the cursor BACK characters before the end of LINE.
offers() {
  : > $log; : > $log.line
  local keys=$1
  repeat ${2:-0} keys+=$'\''\C-b'\''
  zpty -w -n z "$keys"$'\''\t\C-x\C-b\C-e\C-u'\''
  await done
  print -r -- "== $1"
  grep -v "^$" $log
  cat $log.line
}
offers "$B --l"
offers "$B --"
offers "$B --use "
offers "$B --use  $Q" $(( $#Q + 1 ))
offers "$B --run P $Q" $(( $#Q + 1 ))
offers "$B --use=H $Q" $(( $#Q + 1 ))
offers "$B --rename H N $Q" $(( $#Q + 3 ))
offers "$B --rename Home  $Q" $(( $#Q + 1 ))
offers "$B $Q --"
offers "$B --capture "
zpty -d z
')
# What was offered for LINE.
for_line() { printf '%s\n' "$offers" | awk -v l="== $1" '$0 == l { on = 1; next } /^(==|=>) / { on = 0 } on'; }
# The line after Tab.
line_after() { printf '%s\n' "$offers" | awk -v l="== $1" '$0 == l { on = 1; next } on && /^=> / { print substr($0, 4); exit }'; }
b=$brisko
check "--l" "--list" "$(for_line "$b --l")"
check "--" "--capture
--delete
--help
--list
--paths
--rename
--run
--use
--version" "$(for_line "$b --")"
for option in $help_options; do
    for_line "$b --" | grep -qx -- "$option" || { echo "$option is not offered"; failed=1; }
done
check "--use (no paths)" "Remembered" "$(for_line "$b --use ")"
check "--use | PATH" 'Work
Home
Profile 2
Büro
$(touch pwned)' "$(for_line "$b --use  $q")"
check "--run P| PATH" "Profile 2" "$(for_line "$b --run P $q")"
# The one match, quoted for the shell, and a blank after it.
check "--run P| PATH" "$b --run Profile\\ 2  $q" "$(line_after "$b --run P $q")"
check "--use=H| PATH" "Home" "$(for_line "$b --use=H $q")"
check "--rename H| N PATH" "Home" "$(for_line "$b --rename H N $q")"
check "--rename Home | PATH" "" "$(for_line "$b --rename Home  $q")"
check "PATH --" "" "$(for_line "$b $q --")"
check "--capture " "a\\ b
config
last
runtime" "$(for_line "$b --capture ")"
finish
