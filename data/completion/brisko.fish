# fish completion for brisko: its options, files for its paths, and the profile names that
# `brisko --list` gives. Fish hands a completion the line up to the cursor only, and the
# paths come after the options, so the names are those of the last good start's settings
# file (bash and zsh read the paths typed after the cursor too).

# What the word at the cursor is, from the words before it as brisko reads them: "name"
# (of --use, --run, --delete; OLD of --rename), "new" (NEW of --rename), "path" (after a
# path or "--", where no option may come), else nothing.
function __brisko_at
    set -l wants
    for word in (commandline -opc)[2..-1]
        switch "$wants"
            case name new
                set wants
                continue
            case old
                set wants new
                continue
            case capture
                set wants
                # Its NAME is optional: what looks like a path is the first path.
                string match -qr -- '^-|/|\\\\|\.(?i:exe|ini)$' $word
                or continue
            case path
                continue
        end
        switch $word
            case --use --run --delete
                set wants name
            case --rename
                set wants old
            case '--rename=*'
                set wants new
            case --capture
                set wants capture
            case --
                set wants path
            case '-?*'
            case '*'
                set wants path
        end
    end
    test "$wants" = old; and set wants name
    echo $wants
end

# The profiles, each with its real name and return address as the description.
function __brisko_profiles
    set -l program (string replace -r -- '^~(?=/)' $HOME (commandline -opc)[1])
    $program --list 2>/dev/null | while read -l entry
        set -l fields (string split \t -- (string sub -s 3 -- $entry))
        printf '%s\t%s <%s>\n' $fields[1] $fields[2] $fields[4]
    end
end

function __brisko_options_open
    set -l at (__brisko_at)
    test "$at" != path
end

complete -c brisko -n __brisko_options_open -s h -l help -d 'Show the help and end'
complete -c brisko -n __brisko_options_open -l version -d 'Show the version and licence and end'
complete -c brisko -n __brisko_options_open -l list -d 'List the profiles'
complete -c brisko -n __brisko_options_open -l paths -d 'Show the paths a start would use'
complete -c brisko -n __brisko_options_open -l use -x -a '(__brisko_profiles)' -d "Make a profile the client's identity"
complete -c brisko -n __brisko_options_open -l run -x -a '(__brisko_profiles)' -d 'The same, then run the client'
complete -c brisko -n __brisko_options_open -l capture -d "Store the client's identity as a new profile"
complete -c brisko -n __brisko_options_open -l rename -x -a '(__brisko_profiles)' -d 'Give a profile a new name'
complete -c brisko -n __brisko_options_open -l delete -x -a '(__brisko_profiles)' -d 'Delete a profile'
# NEW of --rename: no file, no profile.
function __brisko_wants_new
    set -l at (__brisko_at)
    test "$at" = new
end
complete -c brisko -n __brisko_wants_new -f
