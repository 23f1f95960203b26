# Bash completion of tovik: a file name first, then one of the command words, then nothing.
# Loaded by bash-completion, whose helpers join a word that holds a colon or an equals sign and
# complete file names with their quoting.
_tovik() {
  # _init_completion sets these; they stay local to this call.
  # shellcheck disable=SC2034
  local cur prev words cword
  _init_completion -n := || return
  case $cword in
    1)
      _filedir
      _tovik_ltrim_word_breaks
      ;;
    2)
      mapfile -t COMPREPLY < <(compgen -W 'end rand search start' -- "$cur")
      ;;
    *)
      # The operands of end, search and start are the user's own text or count.
      COMPREPLY=()
      ;;
  esac
}

# Readline replaces only what follows the last unquoted = or : of the word (when they are word
# breaks), while cur holds the whole word: each reply drops the part of cur up to that break.
# A quoted or escaped break is no break to readline, and cur then is no prefix of the replies.
_tovik_ltrim_word_breaks() {
  local breaks='' prefix
  [[ $COMP_WORDBREAKS == *=* ]] && breaks+='='
  [[ $COMP_WORDBREAKS == *:* ]] && breaks+=':'
  [[ -n $breaks && $cur == *["$breaks"]* ]] || return 0
  prefix=${cur%"${cur##*["$breaks"]}"}
  COMPREPLY=("${COMPREPLY[@]#"$prefix"}")
}
complete -F _tovik tovik
