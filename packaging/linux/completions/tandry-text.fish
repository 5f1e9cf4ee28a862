# fish completion for tandry-text: the commands, the options and the transform
# ids that `tandry-text list` prints (the user's presets included).

# True while the transform or apply command still waits for its id.
function __tandry_text_needs_id
    set -l tokens (commandline -opc)
    if test "$tokens[2]" = apply
        test (count $tokens) -eq 2
        return
    end
    test "$tokens[2]" = transform; or return 1
    set -l skip_value 0
    for token in $tokens[3..-1]
        if test $skip_value = 1
            set skip_value 0
        else if test "$token" = --arg
            set skip_value 1
        else if not string match -q -- '-*' $token
            return 1
        end
    end
    return 0
end

# id<TAB>name for every transform, from the program being completed.
function __tandry_text_ids
    set -l program (commandline -opc)[1]
    command -q $program; or set program tandry-text
    $program list 2>/dev/null | string replace -r '^([^\t]*)\t([^\t]*)\t.*$' '$1\t$2'
end

complete -c tandry-text -f
complete -c tandry-text -n __fish_use_subcommand -a list -d 'List every transform'
complete -c tandry-text -n __fish_use_subcommand -a transform -d 'Run one transform on standard input'
complete -c tandry-text -n __fish_use_subcommand -a palette -d 'Open the palette of the running app on the selection'
complete -c tandry-text -n __fish_use_subcommand -a apply -d 'Run one transform of the running app on the selection'
complete -c tandry-text -n __fish_use_subcommand -a command -d 'Add, list or remove your own programs as transforms'
complete -c tandry-text -n __fish_use_subcommand -l autostart -d 'Start hidden in the tray'
complete -c tandry-text -n __fish_use_subcommand -s h -l help -d 'Show the usage'
complete -c tandry-text -n __fish_use_subcommand -l version -d 'Show the version'
complete -c tandry-text -n __tandry_text_needs_id -a '(__tandry_text_ids)'
complete -c tandry-text -n '__fish_seen_subcommand_from transform' -l arg -r -d 'Argument of the transform'

# command add|list|remove
function __tandry_text_command_needs_verb
    set -l tokens (commandline -opc)
    test "$tokens[2]" = command; and test (count $tokens) -eq 2
end
function __tandry_text_command_removes
    set -l tokens (commandline -opc)
    test "$tokens[2]" = command; and test "$tokens[3]" = remove; and test (count $tokens) -eq 3
end
function __tandry_text_command_ids
    set -l program (commandline -opc)[1]
    command -q $program; or set program tandry-text
    $program command list 2>/dev/null | string replace -r '^([^\t]*)\t([^\t]*)\t.*$' '$1\t$2'
end
complete -c tandry-text -n __tandry_text_command_needs_verb -a 'add list remove'
complete -c tandry-text -n __tandry_text_command_removes -a '(__tandry_text_command_ids)'
complete -c tandry-text -n '__fish_seen_subcommand_from add' -l description -r -d 'Shown in the palette'
complete -c tandry-text -n '__fish_seen_subcommand_from add' -l timeout -r -d 'Seconds, 1 to 600'
complete -c tandry-text -n '__fish_seen_subcommand_from add' -l folder -r -F -d 'Working folder'
complete -c tandry-text -n '__fish_seen_subcommand_from add' -l shell -d 'Run the line through /bin/sh -c'
