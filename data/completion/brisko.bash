# bash completion for brisko: its options, the paths, and for --use, --run, --delete and
# --rename the names of the profiles, as `brisko --list` gives them for the paths typed.

# The word as the shell will hand it to the program, for what a path usually looks like:
# quotes removed, backslash escapes undone, a leading ~ as $HOME. Nothing is expanded or
# run, so a word with $(...) in it stays a word.
_brisko_unquote() {
    local word=$1 out= quote= c i
    if [[ $word == "~" || $word == "~/"* ]]; then
        out=$HOME
        word=${word:1}
    fi
    for ((i = 0; i < ${#word}; i++)); do
        c=${word:i:1}
        if [[ $quote == "'" ]]; then
            [[ $c == "'" ]] && quote= || out+=$c
        elif [[ $c == '\' && (-z $quote || ${word:i+1:1} == [\$\`\"\\]) ]]; then
            ((i++))
            out+=${word:i:1}
        elif [[ $c == '"' ]]; then
            [[ $quote ]] && quote= || quote=\"
        elif [[ $c == "'" && -z $quote ]]; then
            quote="'"
        else
            out+=$c
        fi
    done
    printf '%s' "$out"
}

# The profile names, one a line, for the paths typed on the command line (before the
# word being completed or after it).
_brisko_profiles() {
    local -a paths=()
    local i=1 skip=0 w
    while ((i < ${#COMP_WORDS[@]})); do
        w=${COMP_WORDS[i]}
        if ((i == COMP_CWORD)); then
            ((skip > 0)) && ((skip--))
            if [[ -z ${between-} ]]; then
                ((i++))
                continue
            fi
        fi
        if ((skip > 0)); then
            ((skip--))
        elif [[ $w == -- ]]; then
            for w in "${COMP_WORDS[@]:i+1}"; do
                ((++i == COMP_CWORD)) && [[ -z ${between-} ]] || paths+=("$(_brisko_unquote "$w")")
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
            paths+=("$(_brisko_unquote "$w")")
        fi
        ((i++))
    done
    local program
    program=$(_brisko_unquote "${COMP_WORDS[0]}")
    "$program" --list -- "${paths[@]}" 2>/dev/null | cut -c3- | cut -f1
}

_brisko() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev= before=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    ((COMP_CWORD > 1)) && before=${COMP_WORDS[COMP_CWORD - 2]}
    COMPREPLY=()
    # With the cursor in the blanks before a word, bash gives that word as the current
    # one: the word being completed is empty, and that word comes after it.
    local between= typed=${COMP_LINE:0:COMP_POINT}
    if [[ $cur && $typed == *[[:blank:]] && $typed != *\\[[:blank:]] ]]; then
        between=yes
        cur=
    fi
    # --use=NAME: bash makes "=" a word of its own.
    [[ $prev == = && $before == --* ]] && prev=$before
    if [[ $prev == --use || $prev == --run || $prev == --delete || $prev == --rename ]]; then
        local name want
        want=$(_brisko_unquote "$cur")
        while IFS= read -r name; do
            [[ $name == "$want"* ]] || continue
            # Inside a quote opened, readline takes the name as it is and closes the quote.
            if [[ $cur == [\"\']* ]]; then
                COMPREPLY+=("$name")
            else
                COMPREPLY+=("$(printf '%q' "$name")")
            fi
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
