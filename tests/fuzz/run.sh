#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each, first over the inputs that once found a fault
# (tests/fuzz/regressions/TARGET/), then for INPUTS inputs from a fresh corpus in a temporary
# directory. The targets share SECONDS of running time (default 3600): each is given what is left
# divided by the targets still to run, so a target that reaches INPUTS early leaves its time to
# the next. A target that the time ends before INPUTS passes and prints how many inputs it ran.
# Fails when a target crashes or finds a mismatch; the input that did it is kept and its path
# printed.
#
# Usage: tests/fuzz/run.sh INPUTS [SECONDS]
# Needs clang with libFuzzer and a C++23 standard library it can compile (clang 19 on Debian 12:
# packages clang-19 and libclang-rt-19-dev); FUZZ_CXX chooses another compiler.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 || ! $1 =~ ^[0-9]+$ || ! ${2:-1} =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: tests/fuzz/run.sh INPUTS [SECONDS]" >&2
  exit 2
fi
inputs=$1
budget=${2:-3600}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build-fuzz
compiler=${FUZZ_CXX:-$(command -v clang++-19 || command -v clang++)}

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$build"

work=$(mktemp -d /tmp/tovik-fuzz.XXXXXX)
failed=()
cut=()
targets=(reader_fuzz utf8_fuzz quote_fuzz)
budget_end=$((SECONDS + budget))
for index in "${!targets[@]}"; do
  target=${targets[index]}
  corpus=$work/$target-corpus
  mkdir -p "$corpus"
  regressions=$here/regressions/$target
  if [[ -d $regressions ]] && ! "$build/$target" "$regressions"/* >"$work/$target-regressions.log" 2>&1; then
    echo "== $target fails on an input that once found a fault"
    tail -n 40 "$work/$target-regressions.log"
    failed+=("$target")
    continue
  fi
  # The regressions' time counts against the budget too; every target gets at least a second.
  left=$((budget_end - SECONDS))
  share=$((left / (${#targets[@]} - index)))
  ((share > 0)) || share=1
  echo "== $target for $inputs inputs, within $share s"
  start=$SECONDS
  if ! "$build/$target" -runs="$inputs" -max_total_time="$share" -timeout=20 -max_len=4096 \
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
    echo "$target: the time bound of $share s ended it after $executed of $inputs inputs"
    cut+=("$target ($executed)")
  fi
done

if ((${#failed[@]})); then
  echo "tests/fuzz/run.sh: failed: ${failed[*]}; logs and crashing inputs in $work" >&2
  exit 1
fi
rm -rf "$work"
if ((${#cut[@]})); then
  echo "tests/fuzz/run.sh: no crash or mismatch; within $budget s, these ran fewer than" \
    "$inputs inputs: ${cut[*]}"
else
  echo "tests/fuzz/run.sh: every target ran $inputs inputs without a crash or mismatch"
fi
