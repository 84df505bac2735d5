# bash completion for brisko: its options, the paths, and for --use, --run, --delete and
# --rename the names of the profiles, as `brisko --list` gives them for the paths typed.

# The profile names, one a line, for the paths typed on the command line (before the
# word being completed or after it).
_brisko_profiles() {
    local -a paths=()
    local i=1 skip=0 w
    while ((i < ${#COMP_WORDS[@]})); do
        w=${COMP_WORDS[i]}
        if ((i == COMP_CWORD)); then
            ((skip > 0)) && ((skip--))
        elif ((skip > 0)); then
            ((skip--))
        elif [[ $w == -- ]]; then
            for w in "${COMP_WORDS[@]:i+1}"; do
                ((++i == COMP_CWORD)) || paths+=("$w")
            done
            break
        elif [[ $w == --use || $w == --run || $w == --delete ]]; then
            skip=1
        elif [[ $w == --rename ]]; then
            skip=2
        elif [[ $w == --capture ]]; then
            # Its NAME is optional: a word that looks like a path is the first path.
            w=${COMP_WORDS[i + 1]-}
            [[ $w == */* || $w == *\\* || ${w,,} == *.exe || ${w,,} == *.ini || $w == -* ]] ||
                skip=1
        elif [[ $w != -* ]]; then
            paths+=("$w")
        fi
        ((i++))
    done
    paths=("${paths[@]/#\~\//$HOME/}")
    local program=${COMP_WORDS[0]/#\~\//$HOME/}
    "$program" --list -- "${paths[@]}" 2>/dev/null | cut -c3- | cut -f1
}

_brisko() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev= before=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    ((COMP_CWORD > 1)) && before=${COMP_WORDS[COMP_CWORD - 2]}
    COMPREPLY=()
    if [[ $prev == --use || $prev == --run || $prev == --delete || $prev == --rename ]]; then
        local name
        while IFS= read -r name; do
            [[ $name == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
        done < <(_brisko_profiles)
        return
    fi
    [[ $before == --rename ]] && return  # the NEW name is the user's own
    if [[ $cur == -* ]]; then
        local IFS=$' \t\n'
        COMPREPLY=($(compgen -W '-h --help --version --list --paths --use --run --capture
            --rename --delete --' -- "$cur"))
        return
    fi
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$cur"))
}

complete -F _brisko brisko
