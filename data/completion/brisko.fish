# fish completion for brisko: its options, files for its paths, and the profile names that
# `brisko --list` gives for the paths already on the line.

# What the words on the line are, as brisko reads them. Prints what the current word is
# ("name" of an option, "new" of --rename, else nothing), whether options may still come
# ("yes" or nothing), and then the paths: the words that are not options, nor their
# names, nor the current word.
function __brisko_line
    set -l all (commandline -op)
    set -l before (commandline -opc)
    set -l current (commandline -ct)
    set -l skip (count $before)
    test -n "$current"; and set skip (math $skip + 1)
    set -l words $before[2..-1]
    set -l at (count $words)
    set -a words $all[(math $skip + 1)..-1]
    set -l wants
    set -l options yes
    set -l paths
    set -l kind
    set -l open yes
    for i in (seq 0 (count $words))
        set -l word
        test $i -gt 0
        and set word (string replace -r -- '^~(?=/|$)' $HOME $words[$i])
        switch "$wants"
            case name new
                set wants
                set word
            case old
                set wants new
                set word
            case capture
                set wants
                string match -qr -- '^-|/|\\\\|\.(?i:exe|ini)$' $word
                or set word
        end
        if test -z "$word"
        else if test -n "$options"; and test "$word" = --
            set options
        else if test -n "$options"; and string match -q -- '-?*' $word
            switch $word
                case --use --run --delete
                    set wants name
                case --rename
                    set wants old
                case '--rename=*'
                    set wants new
                case --capture
                    set wants capture
            end
        else
            set options
            set -a paths $word
        end
        if test $i -eq $at
            set kind $wants
            set open $options
            # What the current word takes after it: NEW after OLD of --rename.
            if test -n "$current"
                set wants
                if test "$kind" = old; or string match -q -- '--rename=*' $current
                    set wants new
                end
            end
        end
    end
    echo "$kind"
    echo "$open"
    string join \n -- $paths
end

# The profiles, each with its real name and return address as the description.
function __brisko_profiles
    set -l line (__brisko_line)
    set -l program (string replace -r '^~(?=/)' -- $HOME (commandline -op)[1])
    $program --list -- $line[3..] 2>/dev/null | while read -l entry
        set -l fields (string split \t -- (string sub -s 3 -- $entry))
        printf '%s\t%s <%s>\n' $fields[1] $fields[2] $fields[4]
    end
end

function __brisko_wants
    contains -- (__brisko_line)[1] $argv
end

function __brisko_options_open
    set -l line (__brisko_line)
    test -n "$line[2]"
end

complete -c brisko -n __brisko_options_open -s h -l help -d 'Show the help and end'
complete -c brisko -n __brisko_options_open -l version -d 'Show the version and licence and end'
complete -c brisko -n __brisko_options_open -l list -d 'List the profiles'
complete -c brisko -n __brisko_options_open -l use -x -a '(__brisko_profiles)' -d "Make a profile the client's identity"
complete -c brisko -n __brisko_options_open -l run -x -a '(__brisko_profiles)' -d 'The same, then run the client'
complete -c brisko -n __brisko_options_open -l capture -d "Store the client's identity as a new profile"
complete -c brisko -n __brisko_options_open -l rename -x -a '(__brisko_profiles)' -d 'Give a profile a new name'
complete -c brisko -n __brisko_options_open -l delete -x -a '(__brisko_profiles)' -d 'Delete a profile'
# NEW of --rename: no file, no profile.
complete -c brisko -n '__brisko_wants new' -f
