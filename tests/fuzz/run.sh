#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each, first over the inputs that once found a fault
# (tests/fuzz/regressions/TARGET/), then for INPUTS inputs from a fresh corpus in a temporary
# directory. Fails when a target crashes, finds a mismatch, or has not run INPUTS inputs within
# the time it is given (an hour); the input that did it is kept and its path printed.
#
# Usage: tests/fuzz/run.sh INPUTS
# Needs clang with libFuzzer and a C++23 standard library it can compile (clang 19 on Debian 12:
# packages clang-19 and libclang-rt-19-dev); FUZZ_CXX chooses another compiler.
set -euo pipefail

if [[ $# -ne 1 || ! $1 =~ ^[0-9]+$ ]]; then
  echo "usage: tests/fuzz/run.sh INPUTS" >&2
  exit 2
fi
inputs=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-fuzz
compiler=${FUZZ_CXX:-$(command -v clang++-19 || command -v clang++)}

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$build"

work=$(mktemp -d /tmp/tovik-fuzz.XXXXXX)
failed=()
for target in reader_fuzz utf8_fuzz quote_fuzz; do
  corpus=$work/$target-corpus
  mkdir -p "$corpus"
  regressions=$here/regressions/$target
  if [[ -d $regressions ]] && ! "$build/$target" "$regressions"/* >"$work/$target-regressions.log" 2>&1; then
    echo "== $target fails on an input that once found a fault"
    tail -n 40 "$work/$target-regressions.log"
    failed+=("$target")
    continue
  fi
  echo "== $target for $inputs inputs"
  start=$SECONDS
  if ! "$build/$target" -runs="$inputs" -max_total_time=3600 -timeout=20 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$work/$target-" "$corpus" \
    >"$work/$target.log" 2>&1; then
    failed+=("$target")
    tail -n 40 "$work/$target.log"
    continue
  fi
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
  seconds=$((SECONDS - start))
  echo "$executed inputs in $seconds s, $((executed * 60 / (seconds > 0 ? seconds : 1))) a minute"
  grep -E '^(stat::peak_rss_mb|#[0-9]+[[:space:]]+DONE)' "$work/$target.log" || true
  if ((executed < inputs)); then
    echo "$target ran out of time after $executed of $inputs inputs" >&2
    failed+=("$target")
  fi
done

if ((${#failed[@]})); then
  echo "tests/fuzz/run.sh: failed: ${failed[*]}; logs and crashing inputs in $work" >&2
  exit 1
fi
rm -rf "$work"
echo "tests/fuzz/run.sh: every target ran $inputs inputs without a crash or mismatch"
