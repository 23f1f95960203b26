#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and checks what lands there: the tool runs, the
# manual page is found by name, carries the project's version and renders without a warning, and
# the bash, zsh and fish completions and the README are beside them, with every file the README
# links to.
# Usage: tools/check_install.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tovik-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

fail() {
  echo "check_install: $*" >&2
  exit 1
}

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

tool="$prefix/bin/tovik"
page="$prefix/share/man/man1/tovik.1"
completion="$prefix/share/bash-completion/completions/tovik"
readme="$prefix/share/doc/tovik/README.md"
[[ -x $tool ]] || fail "$tool was not installed"
[[ -f $page ]] || fail "$page was not installed"
cmp -s "$page" "$build_dir/tovik.1" || fail "$page differs from $build_dir/tovik.1"
version=$(sed -n 's/^project(tovik VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
grep -q "^\.TH TOVIK 1 [0-9-]* \"tovik $version\"" "$page" ||
  fail "the footer of $page does not name version $version"
cmp -s "$completion" completion/tovik.bash || fail "$completion was not installed"
for pair in "zsh/vendor-completions/_tovik:_tovik" "fish/vendor_completions.d/tovik.fish:tovik.fish"; do
  cmp -s "$prefix/share/${pair%%:*}" "completion/${pair#*:}" ||
    fail "$prefix/share/${pair%%:*} was not installed"
done
cmp -s "$readme" README.md || fail "$readme was not installed"
# Every relative link of an installed document leads to an installed file.
while IFS= read -r document; do
  while IFS= read -r target; do
    target=${target%%#*}
    [[ -z $target || $target == *://* || $target == mailto:* ]] && continue
    [[ -f "$(dirname "$document")/$target" ]] ||
      fail "${document#"$prefix"/} links to $target, which is not installed"
  done < <(grep -o '\]([^)]*)' "$document" | sed 's/^](\(.*\))$/\1/')
done < <(find "$prefix/share/doc/tovik" -name '*.md')

expected='Log of the sloop Marten, kept by the second mate.'
got=$("$tool" examples/sample.txt start 1)
[[ $got == "$expected" ]] || fail "the installed tool printed '$got', not '$expected'"

warnings=$(MANWIDTH=80 man --warnings -M "$prefix/share/man" tovik 2>&1 >/dev/null) ||
  fail "man cannot show the installed page: $warnings"
[[ -z $warnings ]] || fail "man warns about the installed page: $warnings"
warnings=$(groff -ww -man -z "$page" 2>&1) || fail "groff cannot read the page: $warnings"
[[ -z $warnings ]] || fail "groff warns about the page: $warnings"

echo "check_install: bin/tovik, the manual page of version $version, the bash, zsh and fish" \
  "completions and the README with the documents it links installed; the page renders cleanly"
