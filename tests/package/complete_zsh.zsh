#!/usr/bin/env zsh
# Prints the matches zsh's completion system offers for a command line, one
# per line, as an interactive shell would on Tab.
#   complete_zsh.zsh COMPLETION_DIR 'command line'
# A private interactive zsh runs in a pseudo-terminal with COMPLETION_DIR first
# in its fpath; its compadd is wrapped to print every match it is handed.
emulate -L zsh
zmodload zsh/zpty || exit 1
local dir=$1 buffer=$2
local home=$(mktemp -d) || exit 1
trap 'zpty -d tz 2>/dev/null; rm -rf -- $home' EXIT

zpty tz env TERM=dumb zsh -f -i
zpty -w tz "PS1='' PS2='' RPS1=''; unsetopt zle_bracketed_paste 2>/dev/null"
zpty -w tz "fpath=(${(q)dir} \$fpath); autoload -Uz compinit; compinit -u -d $home/.zcompdump"
zpty -w tz 'zstyle ":completion:*" list-grouped false; zstyle ":completion:*" menu no'
zpty -w tz 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return $?; fi
  local -a __hits; builtin compadd -A __hits "$@"; local ret=$?
  (( $#__hits )) || return $ret
  print -r -- ${(pj:\n:)${(@)__hits/#/<match>}}
  builtin compadd -U -Q ""
}'
zpty -w tz 'finish() { print "<done>"; exit }; zle -N finish; bindkey "^X" finish; bindkey "^I" complete-word'
zpty -w tz 'print "<ready>"'
local out
while zpty -r tz out; do [[ $out == *'<ready>'* && $out != *print* ]] && break; done
zpty -w -n tz "$buffer"$'\t'
zpty -w -n tz $'\C-x'
local all=
while zpty -r tz out; do
  all+=$out
  [[ $out == *'<done>'* ]] && break
done
print -r -- ${all//$'\r'/} | sed -n 's/.*<match>\(.*\)$/\1/p'
