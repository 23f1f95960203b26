#!/bin/sh
# Runs a Windows program under Wine: wine-run.sh PREFIX PROGRAM [ARGUMENT...].
# PREFIX is made fresh at first use and then shared by every run of the same build; a lock keeps
# concurrent runs from making it, or starting its server, twice; what the lock's holder starts
# does not inherit the lock. Now and then Wine fails to start a program: such a run is started
# once more, and PREFIX.restarts lists each time it happened.
# TOVIK_WINE_LOADER and TOVIK_WINE_SERVER name other commands for Wine's, for this script's test.
set -eu

prefix=$1
shift
loader=${TOVIK_WINE_LOADER:-/usr/lib/wine/wine64}
server=${TOVIK_WINE_SERVER:-/usr/lib/wine/wineserver}

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# No Mono, no Gecko, no desktop menu entries: nothing the tests need, all of it slow.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -e "$prefix/.tovik-ready" ]; then
    rm -rf "$prefix"
    "$loader" wineboot --init </dev/null >/dev/null 2>&1 9>&-
    "$server" -w 9>&-
    touch "$prefix/.tovik-ready"
  fi
  # The server lingers 30 seconds after the last run, so that the next one does not pay for
  # starting it. When this run starts it, the prefix's services are started too, away from this
  # run's streams: services started by the program itself would hold its standard error open,
  # and whoever reads it would wait for the server to end.
  if "$server" -p30 </dev/null >/dev/null 2>&1 9>&-; then
    "$loader" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$prefix.lock"

# A program Wine could not start ends in failure at once, having written nothing, or nothing but
# Wine's own complaint; a program that wrote anything of its own is never started again. Its
# output is held until it ends, so that the two can be told apart, and then passed on.
run=$(mktemp -d "$prefix.run.XXXXXX")
trap 'rm -rf "$run"' EXIT
run_program() {
  status=0
  "$loader" "$@" >"$run/out" 2>"$run/err" || status=$?
}
wine_failed_to_start() {
  [ "$status" -ne 0 ] && [ ! -s "$run/out" ] &&
    ! grep -q -v -E '^(wine|wineserver|wine client error)[: ]|^[0-9a-f]{4}:(err|fixme|warn):' "$run/err"
}

run_program "$@"
if wine_failed_to_start; then
  complaint=$(head -n 1 "$run/err")
  note="wine-run.sh: Wine did not start $1 (status $status${complaint:+, \"$complaint\"}); starting it once more"
  echo "$note" >&2
  echo "$note" >>"$prefix.restarts"
  run_program "$@"
fi
cat "$run/out"
cat "$run/err" >&2
exit "$status"
