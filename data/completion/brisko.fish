# fish completion for brisko: its options, the paths, and for --use, --run, --delete and
# --rename the names of the profiles, as `brisko --list` gives them for the paths typed.

# The profile names for the paths typed (before the word being completed or after it):
# the words that are no option and no name.
function __brisko_profiles
    # The words before the cursor, then those after the one being completed.
    set -l before (commandline -opc)
    set -l all (commandline -op)
    set -l words $before $all[(math (count $before) + 2)..-1]
    set -l program $words[1]
    set -l paths
    set -l skip 0
    set -l i 2
    while test $i -le (count $words)
        set -l w $words[$i]
        if test $skip -gt 0
            set skip (math $skip - 1)
        else if test "$w" = --
            set paths $paths $words[(math $i + 1)..-1]
            break
        else if contains -- $w --use --run --delete
            set skip 1
        else if test "$w" = --rename
            set skip 2
        else if test "$w" = --capture
            set -l next $words[(math $i + 1)]
            if test -n "$next"; and not string match -qr -- '/|\\\\|(?i)\.(exe|ini)$|^-' $next
                set skip 1
            end
        else if not string match -q -- '-*' $w
            set paths $paths $w
        end
        set i (math $i + 1)
    end
    $program --list -- $paths 2>/dev/null | string sub -s 3 | string split -f 1 \t
end

# Whether the word before the one being typed is this option.
function __brisko_after
    set -l words (commandline -opc)
    test (count $words) -ge 1; and contains -- $words[-1] $argv
end

complete -c brisko -s h -l help -d 'Show the usage text'
complete -c brisko -l version -d "Show the version and licence"
complete -c brisko -l list -d 'List the profiles'
complete -c brisko -l paths -d 'Show the paths a start would use'
complete -c brisko -l use -d "Make a profile the client's identity" -x -a '(__brisko_profiles)'
complete -c brisko -l run -d 'The same, then run the client' -x -a '(__brisko_profiles)'
complete -c brisko -l capture -d "Store the client's identity as a profile"
complete -c brisko -l rename -d 'Rename a profile' -x -a '(__brisko_profiles)'
complete -c brisko -l delete -d 'Delete a profile' -x -a '(__brisko_profiles)'
