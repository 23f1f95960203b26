#!/usr/bin/env bash
# Drives cmake/wine-run.sh with a stand-in for Wine that plays a script of outcomes, one per
# start: a program that Wine fails to start is started once more, one that fails with output of
# its own is not, and what the run that counts wrote and returned is passed on unchanged.
# Usage: wine-run_test.sh WINE_RUN_SCRIPT
set -uo pipefail

runner=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/tovik-wine-run.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The stand-in: set-up commands succeed, wineboot making the prefix; each other start takes the
# next line of the case's plan, "STATUS|STDOUT|STDERR", writes the two texts (empty ones not at
# all, escapes in STDERR read as printf reads them) and ends with STATUS.
cat >"$work/wine" <<'STANDIN'
#!/usr/bin/env bash
case $1 in
  wineboot) mkdir -p "$WINEPREFIX" && exit 0 ;;
  cmd) exit 0 ;;
esac
echo "$*" >>"$WORK/starts"
starts=$(wc -l <"$WORK/starts")
IFS='|' read -r status out err < <(sed -n "${starts}p" "$WORK/plan")
[[ -n $out ]] && echo "$out"
[[ -n $err ]] && printf '%b\n' "$err" >&2
exit "$status"
STANDIN
printf '#!/bin/sh\nexit 0\n' >"$work/wineserver"
chmod +x "$work/wine" "$work/wineserver"

failures=0
# expect NAME PLAN STATUS STDOUT STDERR_PATTERN STARTS RESTARTS: runs a program through the
# runner with the given plan of starts, and checks its status, its standard output, a pattern
# its standard error must match, how often it was started and how many restarts were listed.
expect() {
  local name=$1 plan=$2 status=$3 stdout=$4 stderr=$5 starts=$6 restarts=$7
  local case_dir=$work/$name
  mkdir -p "$case_dir"
  printf '%b' "$plan" >"$case_dir/plan"
  local got_status=0
  WORK=$case_dir TOVIK_WINE_LOADER=$work/wine TOVIK_WINE_SERVER=$work/wineserver \
    "$runner" "$case_dir/prefix" program.exe --gtest_filter='A.b c' \
    >"$case_dir/stdout" 2>"$case_dir/stderr" || got_status=$?
  local got_starts got_restarts
  got_starts=$(wc -l <"$case_dir/starts")
  got_restarts=0
  [[ -f $case_dir/prefix.restarts ]] && got_restarts=$(wc -l <"$case_dir/prefix.restarts")
  local problems=()
  ((got_status == status)) || problems+=("status $got_status, not $status")
  [[ $(cat "$case_dir/stdout") == "$stdout" ]] ||
    problems+=("standard output '$(cat "$case_dir/stdout")', not '$stdout'")
  [[ $(cat "$case_dir/stderr") =~ $stderr ]] ||
    problems+=("standard error '$(cat "$case_dir/stderr")' does not match '$stderr'")
  ((got_starts == starts)) || problems+=("$got_starts starts, not $starts")
  ((got_restarts == restarts)) || problems+=("$got_restarts restarts listed, not $restarts")
  [[ $(sort -u "$case_dir/starts") == "program.exe --gtest_filter=A.b c" ]] ||
    problems+=("the program was started as '$(sort -u "$case_dir/starts")'")
  if ((${#problems[@]})); then
    printf 'FAIL %s: %s\n' "$name" "${problems[*]}"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

once_more='^wine-run.sh: Wine did not start program.exe'
#      name                     plan                                    status stdout     stderr                              starts restarts
expect passes                   '0|[  PASSED  ]|\n'                      0 '[  PASSED  ]' '^$'                                1 0
expect passes_silently          '0||\n'                                  0 ''             '^$'                                1 0
expect silent_start_failure     '1||\n0|[  PASSED  ]|\n'                 0 '[  PASSED  ]' "$once_more \\(status 1\\); starting it once more$" 2 1
expect wine_start_complaint     '53||wine: could not load kernel32.dll, status c0000135\n0|ok|\n' \
                                                                         0 ok             "$once_more \\(status 53, \"wine: could not load kernel32.dll" 2 1
expect fails_twice_to_start     '1||\n5||wine: failed to start\n'         5 ''             "once more.*"$'\n''wine: failed to start$'        2 1
expect fails_with_output        '1|[  FAILED  ] A.b|\n0|ok|\n'           1 '[  FAILED  ] A.b' '^$'                            1 0
expect fails_with_own_error     '3||Assertion failed: x\n0|ok|\n'        3 ''             '^Assertion failed: x$'             1 0
expect fails_with_wine_and_own '3||wine: note\\nAssertion failed: x\n0|ok|\n' \
                                                                         3 ''             $'^wine: note\nAssertion failed: x$' 1 0

((failures == 0)) || { echo "$failures case(s) failed"; exit 1; }
