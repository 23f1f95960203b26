#!/usr/bin/env bash
# The lint stage: the Unicode tables are what their generator writes, the README and the manual
# state no benchmark figure that docs/benchmarks.md does not hold, every C++ file is formatted,
# and clang-tidy finds nothing.
#
# Usage, from anywhere: tools/lint.sh [BUILD_DIR]
# clang-tidy reads BUILD_DIR's compile_commands.json (default build-ci, configured with the ci
# preset when it holds none), build-arm64's for the code as built for 64-bit Arm, and, for the
# Windows twins, build-windows's (each configured with its preset when it holds none). It needs
# node and npm, clang-format-14, clang-tidy-19, and the aarch64 and MinGW-w64 cross compilers.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-ci}
arm64_dir=build-arm64
windows_dir=build-windows
jobs=$(nproc)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "-- the Unicode tables regenerate byte for byte"
package=$(sed -n 's/^const kPackageName = "\(.*\)";$/\1/p' tools/gen_unicode_tables.mjs)
version=$(sed -n 's/^const kPackageVersion = "\(.*\)";$/\1/p' tools/gen_unicode_tables.mjs)
npm install --prefix "$scratch/npm" --no-save --no-audit --no-fund --loglevel=error \
  "$package@$version" >/dev/null
node tools/gen_unicode_tables.mjs "$scratch/npm/node_modules/$package" "$scratch/tables.cpp"
if ! cmp text/unicode_tables.cpp "$scratch/tables.cpp"; then
  echo "text/unicode_tables.cpp is not what tools/gen_unicode_tables.mjs writes; rerun it" >&2
  diff -u text/unicode_tables.cpp "$scratch/tables.cpp" | head -40 >&2 || true
  exit 1
fi

echo "-- the documents' figures are the benchmarks' own"
node tools/check_figures.mjs

# Every C++ file of the repository, build trees and installed packages aside.
find . \( -path './build*' -o -path '*/node_modules' -o -path './.git' \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z >"$scratch/sources"

echo "-- clang-format"
xargs -0 -P "$jobs" -n 16 clang-format-14 --dry-run --Werror <"$scratch/sources"

echo "-- clang-tidy"
if [[ ! -f "$build_dir/compile_commands.json" ]]; then
  cmake --preset ci >/dev/null
fi
if [[ ! -f "$arm64_dir/compile_commands.json" ]]; then
  cmake --preset arm64 >/dev/null
fi
if [[ ! -f "$windows_dir/compile_commands.json" ]]; then
  cmake --preset windows >/dev/null
fi
# tidy BUILD_DIR FILE_REGEX [ARGS...]: runs clang-tidy over the files of the build that match, in
# parallel, and shows only the findings when there are any.
tidy() {
  local build=$1 files=$2
  shift 2
  if ! run-clang-tidy-19 -p "$build" -quiet -j "$jobs" "$@" "$files" >"$scratch/tidy.log" 2>&1; then
    grep -Ev '^(Running clang-tidy|\[[0-9]+/[0-9]+\]|[0-9]+ warnings? generated|Suppressed|Use -header-filter|$)' \
      "$scratch/tidy.log" >&2
    exit 1
  fi
}
# The product with every check of .clang-tidy; the tests without the optional-access check, whose
# model does not follow GoogleTest's assertions (.clang-tidy says more).
tidy "$build_dir" "$PWD/(bytes|text|error|platform|reader|tool)/(?!tests/)"
tidy "$build_dir" "$PWD/([a-z]+/)?tests/" -checks=-bugprone-unchecked-optional-access
# The same, as built for 64-bit Arm: what the target chooses (the verdicts, the instruction-set
# regions) is read with clang's aarch64 target and the cross compiler's headers.
tidy "$arm64_dir" "$PWD/(bytes|text|error|platform|reader|tool)/(?!tests/)" \
  -extra-arg-before=--target=aarch64-linux-gnu
tidy "$arm64_dir" "$PWD/([a-z]+/)?tests/" -checks=-bugprone-unchecked-optional-access \
  -extra-arg-before=--target=aarch64-linux-gnu
# The Windows twins, read with MinGW's headers. Their tests are left out: clang does not take
# MinGW's std::thread and std::mutex, which GoogleTest's headers use.
tidy "$windows_dir" "$PWD/(text|error|platform|reader|tool)/[a-z0-9_]*_windows\.cpp$"
echo "lint: clean"
