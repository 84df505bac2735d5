# bash completion for brisko: its options, files for its paths, and the profile names that
# `brisko --list` gives for the paths already on the line (bash-completion loads this).

# The word as the shell will hand it to the program, for what a path usually looks like:
# quotes removed, backslash escapes undone, a leading ~ as $HOME. Nothing is expanded or
# run, so a word with $(...) in it stays a word.
_brisko_unquote()
{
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

# Whether the word after --capture is the first path rather than its NAME, as brisko
# decides it: a separator, or the client's ".exe" or ".ini" at its end.
_brisko_is_path()
{
    local end=${1: -4}
    [[ $1 == */* || $1 == *\\* || ${end,,} == .exe || ${end,,} == .ini ]]
}

_brisko()
{
    local cur prev words cword split
    _init_completion -s || return

    # What the current word is, from the words around it: an option, the NAME of an
    # option (names), NEW of --rename or NAME of --capture (nothing), or a path (files).
    local i word next= kind= options=yes paths=()
    for ((i = 1; i < ${#words[@]}; i++)); do
        word=${words[i]}
        if ((i == cword)); then
            kind=$next
            next=
            # With the cursor in the blanks before a word, that word is the next one.
            if [[ -n $cur || -z $word ]]; then
                # What the current word takes after it: NEW after OLD of --rename.
                [[ $kind == old || $word == --rename=* ]] && next=new
                continue
            fi
        fi
        case $next in
            name | new) next= ; continue ;;
            old) next=new ; continue ;;
            capture)
                next=
                [[ $word != -* ]] && ! _brisko_is_path "$(_brisko_unquote "$word")" && continue
                ;;
        esac
        if [[ $options && $word == -- ]]; then
            options=
        elif [[ $options && $word == -?* ]]; then
            case $word in
                --use | --run | --delete) next=name ;;
                --rename) next=old ;;
                --rename=*) next=new ;;
                --capture) next=capture ;;
            esac
        elif [[ $word ]]; then
            options=
            paths+=("$(_brisko_unquote "$word")")
        fi
    done
    if [[ $split == true ]]; then
        case $prev in
            --use | --run | --delete | --rename) kind=name ;;
            --capture) kind=new ;;
            *) return ;;
        esac
    fi

    case $kind in
        name | old)
            local line name want
            want=$(_brisko_unquote "$cur")
            COMPREPLY=()
            while IFS= read -r line; do
                name=${line:2}
                name=${name%%$'\t'*}
                [[ $name == "$want"* ]] || continue
                # Inside an open quote the shell takes the name as it is; else quoted.
                if [[ $cur == [\"\']* ]]; then
                    COMPREPLY+=("$name")
                else
                    COMPREPLY+=("$(printf '%q' "$name")")
                fi
            done < <("$(_brisko_unquote "${words[0]}")" --list -- "${paths[@]}" 2>/dev/null)
            return
            ;;
        new) return ;;
    esac
    if [[ $options && $cur == -* ]]; then
        local option
        COMPREPLY=()
        for option in --help --version --list --paths --use --run --capture --rename --delete; do
            [[ $option == "$cur"* ]] && COMPREPLY+=("$option")
        done
        return
    fi
    _filedir
} &&
    complete -F _brisko brisko
