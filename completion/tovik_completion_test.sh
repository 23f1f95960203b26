#!/usr/bin/env bash
# Drives tovik's bash completion the way bash does on a tab: COMP_WORDS, COMP_CWORD, COMP_LINE and
# COMP_POINT in, the completion function called, COMPREPLY out; one case per position.
# Usage: tovik_completion_test.sh COMPLETION_SCRIPT
# Exit status 77 (skipped) where bash-completion, whose helpers the script uses, is not installed.
set -uo pipefail

script=$(realpath "$1")
helpers=${BASH_COMPLETION_HELPERS:-/usr/share/bash-completion/bash_completion}
if [[ ! -f $helpers ]]; then
  echo "skipped: $helpers not found (install bash-completion)"
  exit 77
fi
# shellcheck disable=SC1090
source "$helpers"
# shellcheck disable=SC1090
source "$script"

work=$(mktemp -d "${TMPDIR:-/tmp}/tovik-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir logs
touch notes.txt "my log.txt" "app-08:00.log" logs/a.log logs/b.log

failures=0
registration=$(complete -p tovik 2>&1)
if [[ $registration != "complete -F _tovik tovik" ]]; then
  echo "FAIL: tovik is registered as '$registration'"
  exit 1
fi
function=_tovik

# check LINE WORDS CWORD EXPECTED: LINE is the command line up to the cursor, WORDS its words as
# bash splits them (a colon is a word of its own), joined by '|'; EXPECTED the replies, sorted
# and joined by '|', empty for none.
check() {
  local line=$1 cword=$3 expected=$4
  local -a words
  IFS='|' read -r -a words <<<"$2|"
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$cword
  COMPREPLY=()
  "$function" tovik "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got=
  if ((${#COMPREPLY[@]})); then
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|')
  fi
  if [[ $got != "$expected" ]]; then
    echo "FAIL: '$line<TAB>' offered '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

# The file: every name, then the names that begin with what is typed, inside a folder too.
check 'tovik ' 'tovik|' 1 'app-08:00.log|logs|my log.txt|notes.txt'
check 'tovik no' 'tovik|no' 1 'notes.txt'
check 'tovik my' 'tovik|my' 1 'my log.txt'
check 'tovik logs/' 'tovik|logs/' 1 'logs/a.log|logs/b.log'
check 'tovik missing' 'tovik|missing' 1 ''
# A name with a colon is one argument, though bash splits it into words: the reply replaces only
# what follows the colon.
check 'tovik app-08:' 'tovik|app-08|:' 2 '00.log'
check 'tovik app-08:00.log ' 'tovik|app-08|:|00.log|' 4 'end|rand|search|start'
# The command word.
check 'tovik notes.txt ' 'tovik|notes.txt|' 2 'end|rand|search|start'
check 'tovik notes.txt s' 'tovik|notes.txt|s' 2 'search|start'
check 'tovik notes.txt ra' 'tovik|notes.txt|ra' 2 'rand'
check 'tovik notes.txt x' 'tovik|notes.txt|x' 2 ''
check 'tovik notes.txt RA' 'tovik|notes.txt|RA' 2 ''
# Nothing after a command word: the operands are the user's own text or count.
for command in rand end search start; do
  check "tovik notes.txt $command " "tovik|notes.txt|$command|" 3 ''
done
check 'tovik notes.txt start 1' 'tovik|notes.txt|start|1' 3 ''
check 'tovik notes.txt search Day ' 'tovik|notes.txt|search|Day|' 4 ''
# A redirection takes a file name wherever it stands.
check 'tovik notes.txt end x > no' 'tovik|notes.txt|end|x|>|no' 5 'notes.txt'

if ((failures)); then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all completion cases passed"
