#!/usr/bin/env bash
# Prints the matches bash's programmable completion offers for a command
# line, one per line, as an interactive shell would on Tab.
#   complete_bash.sh COMPLETION_SCRIPT 'command line'
# The line is split into words the way readline does (at blanks; a line that
# ends in a blank completes a new, empty word).
set -uo pipefail
script=$1
line=$2
# shellcheck source=/dev/null
source "$script" || exit 1
read -r -a COMP_WORDS <<<"$line"
if [[ $line == *' ' ]]; then COMP_WORDS+=(''); fi
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE=$line
COMP_POINT=${#line}
function=$(complete -p "${COMP_WORDS[0]##*/}" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
[[ -n $function ]] || { echo "no completion function registered for ${COMP_WORDS[0]}" >&2; exit 1; }
COMPREPLY=()
"$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
printf '%s\n' "${COMPREPLY[@]}"
