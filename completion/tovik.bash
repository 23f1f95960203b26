# Bash completion of tovik: a file name first, then one of the four command words, then nothing.
# Loaded by bash-completion, whose helpers join a word that holds a colon or an equals sign and
# complete file names with their quoting.
_tovik() {
  # _init_completion sets all four; they stay local to this call.
  # shellcheck disable=SC2034
  local cur prev words cword
  _init_completion -n := || return
  case $cword in
    1)
      _filedir
      __ltrim_colon_completions "$cur"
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
complete -F _tovik tovik
