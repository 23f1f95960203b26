#!/usr/bin/env bash
# Completes command lines in the real shell, as a user pressing tab would, and checks what is
# offered: a file name first, then the command table's words, then nothing.
# Usage: completion_test.sh bash|zsh|fish COMPLETION_SCRIPT COMMAND_WORDS_PROGRAM
# Exit status 77 (skipped) where the shell, or bash-completion for bash, is not installed.
set -uo pipefail

shell=$1
script=$(realpath "$2")
driver=$(dirname "$(realpath "$0")")/complete_in_shell.zsh
mapfile -t command_words < <("$3" | LC_ALL=C sort)
words=${command_words[*]}
if ((${#command_words[@]} == 0)); then
  echo "FAIL: $3 printed no command word"
  exit 1
fi

skip() {
  echo "skipped: $*"
  exit 77
}
command -v "$shell" >/dev/null || skip "$shell is not installed"
if [[ $shell != fish ]]; then
  command -v zsh >/dev/null || skip "zsh, which types into the $shell, is not installed"
fi
export BASH_COMPLETION_HELPERS=${BASH_COMPLETION_HELPERS:-/usr/share/bash-completion/bash_completion}
if [[ $shell == bash && ! -f $BASH_COMPLETION_HELPERS ]]; then
  skip "$BASH_COMPLETION_HELPERS not found (install bash-completion)"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tovik-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export HOME=$work TERM=dumb
unset INPUTRC
mkdir logs
touch notes.txt "my log.txt" "it's.txt" "key=value.txt" "app-08:00.log" "v2~draft.txt" \
  logs/a.log logs/b.log

# Each case: the line typed, then what the shell shows after inserting every completion (bash,
# zsh), or the completions it offers, sorted and joined by spaces (fish).
lines=()
expected=()
expect() {
  lines+=("$1")
  expected+=("$2")
}

case $shell in
  bash)
    expect 'tovik ' "tovik app-08\\:00.log it\\'s.txt key\\=value.txt logs my\\ log.txt notes.txt v2~draft.txt"
    expect 'tovik no' 'tovik notes.txt'
    expect 'tovik my' 'tovik my\ log.txt'
    expect 'tovik "my' 'tovik "my log.txt"'
    expect "tovik 'it" "tovik 'it'\\''s.txt'"
    expect 'tovik it' "tovik it\\'s.txt"
    # = and : end the word readline replaces, so only what follows them is inserted.
    expect 'tovik key=' 'tovik key=value.txt'
    expect 'tovik key=v' 'tovik key=value.txt'
    expect 'tovik key\=' 'tovik key\=value.txt'
    expect 'tovik "key=' 'tovik "key=value.txt"'
    expect 'tovik app-08:' 'tovik app-08:00.log'
    expect 'tovik v2~' 'tovik v2~draft.txt'
    expect 'tovik ~/no' 'tovik ~/notes.txt'
    ;;
  zsh)
    expect 'tovik ' "tovik app-08:00.log it\\'s.txt key=value.txt logs my\\ log.txt notes.txt v2\\~draft.txt"
    expect 'tovik no' 'tovik notes.txt'
    expect 'tovik my' 'tovik my\ log.txt'
    expect 'tovik "my' 'tovik "my log.txt"'
    expect "tovik 'it" "tovik 'it'\\''s.txt"
    expect 'tovik it' "tovik it\\'s.txt"
    expect 'tovik key=' 'tovik key=value.txt'
    expect 'tovik "key=' 'tovik "key=value.txt"'
    expect 'tovik app-08:' 'tovik app-08:00.log'
    expect 'tovik v2~' 'tovik v2\~draft.txt'
    expect 'tovik ~/no' 'tovik ~/notes.txt'
    ;;
  fish)
    expect 'tovik ' "app-08:00.log it's.txt key=value.txt logs/ my log.txt notes.txt v2~draft.txt"
    expect 'tovik no' 'notes.txt'
    expect 'tovik my\ ' 'my log.txt'
    expect "tovik \"it" "it's.txt"
    # fish also completes what follows an = or a : as a file of its own, for every command.
    expect 'tovik key=v' 'key=v2~draft.txt key=value.txt'
    expect 'tovik app-08:0' 'app-08:00.log'
    expect 'tovik v2~' 'v2~draft.txt'
    # shellcheck disable=SC2088 # fish offers the ~ as typed.
    expect 'tovik ~/no' '~/notes.txt'
    ;;
  *)
    echo "FAIL: no cases for $shell"
    exit 1
    ;;
esac

# The same in every shell: a folder's files, the command words after a file, nothing after a
# command word (the operands are the user's own text or count), and a redirection's file.
if [[ $shell == fish ]]; then
  # fish falls back to words that match in another case, so RA offers rand.
  expect 'tovik notes.txt RA' "$(printf '%s\n' "${command_words[@]}" | grep -ix 'ra.*' | paste -sd ' ')"
  expect 'tovik logs/' 'logs/a.log logs/b.log'
  expect 'tovik missing' ''
  expect 'tovik notes.txt ' "$words"
  expect 'tovik app-08:00.log ' "$words"
  expect 'tovik notes.txt s' "$(printf '%s\n' "${command_words[@]}" | grep '^s' | paste -sd ' ')"
  for word in "${command_words[@]}"; do
    expect "tovik notes.txt $word " ''
  done
  expect 'tovik notes.txt start n' ''
  expect 'tovik notes.txt search Day ' ''
  expect 'tovik notes.txt end x > no' 'notes.txt'
else
  expect 'tovik logs/' 'tovik logs/a.log logs/b.log'
  expect 'tovik missing' 'tovik missing'
  expect 'tovik notes.txt ' "tovik notes.txt $words"
  expect 'tovik app-08:00.log ' "tovik app-08:00.log $words"
  expect 'tovik notes.txt s' "tovik notes.txt $(printf '%s\n' "${command_words[@]}" | grep '^s' | paste -sd ' ')"
  expect 'tovik notes.txt RA' 'tovik notes.txt RA'
  for word in "${command_words[@]}"; do
    expect "tovik notes.txt $word " "tovik notes.txt $word"
  done
  expect 'tovik notes.txt start n' 'tovik notes.txt start n'
  expect 'tovik notes.txt search Day ' 'tovik notes.txt search Day'
  expect 'tovik notes.txt end x > no' 'tovik notes.txt end x > notes.txt'
fi

if [[ $shell == fish ]]; then
  got=()
  for line in "${lines[@]}"; do
    # shellcheck disable=SC2016 # the script is fish's, its arguments $argv.
    got+=("$(fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$script" "$line" |
      cut -f1 | LC_ALL=C sort | paste -sd ' ')")
  done
else
  mapfile -t got < <(zsh -f "$driver" "$shell" "$script" "${lines[@]}")
fi

failures=0
for i in "${!lines[@]}"; do
  if [[ ${got[i]-} != "${expected[i]}" ]]; then
    echo "FAIL: '${lines[i]}<TAB>' gave '${got[i]-}', expected '${expected[i]}'"
    failures=$((failures + 1))
  fi
done
if ((failures)); then
  echo "$failures of ${#lines[@]} case(s) failed in $shell"
  exit 1
fi
echo "all ${#lines[@]} completion cases passed in $shell"
