#!/bin/sh
# Runs a Windows program under Wine: wine-run.sh PREFIX PROGRAM [ARGUMENT...].
# PREFIX is made fresh at first use and then shared by every run of the same build; a lock keeps
# concurrent runs from making it, or starting its server, twice; what the lock's holder starts
# does not inherit the lock.
set -eu

prefix=$1
shift
loader=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver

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

exec "$loader" "$@"
