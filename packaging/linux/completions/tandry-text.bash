# bash completion for tandry-text: the commands, the options and the transform
# ids that `tandry-text list` prints (the user's presets and commands included).

# Offers the transform ids that start with $1.
_tandry_text_ids() {
    # The program being completed lists its own transforms (a build folder's
    # binary included); fall back to the one on PATH.
    local prog=${COMP_WORDS[0]}
    type -P "$prog" >/dev/null 2>&1 || prog=tandry-text
    local ids
    ids=$("$prog" list 2>/dev/null | cut -f1)
    local IFS=$'\n'
    mapfile -t COMPREPLY < <(compgen -W "$ids" -- "$1")
}

_tandry_text() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W 'apply command list palette transform --autostart --help --version' -- "$cur")
        return
    fi
    # command add|list|remove; remove takes one of the user's command ids.
    if [[ ${COMP_WORDS[1]} == command ]]; then
        if ((COMP_CWORD == 2)); then
            mapfile -t COMPREPLY < <(compgen -W 'add list remove' -- "$cur")
        elif [[ ${COMP_WORDS[2]} == remove ]] && ((COMP_CWORD == 3)); then
            local prog=${COMP_WORDS[0]}
            type -P "$prog" >/dev/null 2>&1 || prog=tandry-text
            local IFS=$'\n'
            mapfile -t COMPREPLY < <(compgen -W "$("$prog" command list 2>/dev/null | cut -f1)" -- "$cur")
        elif [[ ${COMP_WORDS[2]} == add && $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '--description --timeout --folder --shell --' -- "$cur")
        fi
        return
    fi
    # apply takes one id and nothing else.
    if [[ ${COMP_WORDS[1]} == apply ]]; then
        ((COMP_CWORD == 2)) && [[ $cur != -* ]] && _tandry_text_ids "$cur"
        return
    fi
    [[ ${COMP_WORDS[1]} == transform ]] || return
    # The value of --arg is free text.
    [[ $prev == --arg || $prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --arg ]] && return

    local i has_id=
    for ((i = 2; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        --arg) ((i++)) ;;
        -* | =) ;;
        *) [[ ${COMP_WORDS[i - 1]} == = ]] || has_id=1 ;;
        esac
    done
    if [[ $cur == -* || -n $has_id ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--arg' -- "$cur")
        return
    fi
    _tandry_text_ids "$cur"
}

complete -F _tandry_text tandry-text
