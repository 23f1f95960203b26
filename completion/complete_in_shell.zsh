#!/usr/bin/env zsh
# Types each LINE into an interactive bash or zsh on a pseudo-terminal, with the completion
# loaded, asks the shell's line editor to insert every completion it offers there, and prints the
# line that results, one per LINE: what a user sees after completing.
# Usage: complete_in_shell.zsh bash|zsh COMPLETION_SCRIPT LINE...
# bash reads bash-completion's helpers from $BASH_COMPLETION_HELPERS.
emulate -L zsh
zmodload zsh/zpty || exit 1

shell=$1 script=${2:A}
shift 2
case $shell in
  bash)
    # insert-completions puts every reply in the line; the bound command prints the line.
    zpty -b editor bash --norc --noprofile -i || exit 1
    zpty -w editor "PS1=; bind 'set enable-bracketed-paste off'
source ${(q)BASH_COMPLETION_HELPERS}; source ${(q)script}
bind '\"\\C-x\": insert-completions'
bind -x '\"\\C-t\": printf \"<<%s>>\\n\" \"\$READLINE_LINE\"; READLINE_LINE='
echo READY"
    ;;
  zsh)
    # _all_matches puts every match in the line; the widget prints the line.
    zpty -b editor zsh -f -i || exit 1
    zpty -w editor "PS1=; PROMPT_EOL_MARK=; fpath=(${(q)script:h} \$fpath)
autoload -Uz compinit; compinit -u -D
zle -C all-matches complete-word _generic
zstyle ':completion:all-matches:*' completer _all_matches _complete
zstyle ':completion:all-matches:*' insert true
bindkey '^X' all-matches
show-line() { print -r -- \"<<\$BUFFER>>\"; BUFFER=; }
zle -N show-line; bindkey '^T' show-line
print READY"
    ;;
  *)
    print -u2 "complete_in_shell: no driver for $shell"
    exit 2
    ;;
esac

local out
zpty -r -m editor out '*READY*' || exit 1
for line in "$@"; do
  zpty -n -w editor "$line"$'\x18\x14'
  zpty -r -m editor out '*<<*>>*' || exit 1
  out=${${out##*<<}%%>>*}
  print -r -- "${out% }"
done
zpty -d editor
