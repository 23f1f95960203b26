#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and checks what lands there: the files it should
# and no others (nothing of lintian's, which only the Debian package holds); the tool runs; the
# manual page is found by name, carries the project's version and renders at 80 columns without a
# warning and without breaking a word; the bash, zsh and fish completions, the README with every
# file it links to, the copyright and the changelog are beside them.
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

# Exactly these files, and nothing that only a package holds (lintian's overrides, the zsh
# completion where RPM systems look, the release archive's folder).
expected_files='bin/tovik
share/bash-completion/completions/tovik
share/doc/tovik/README.md
share/doc/tovik/changelog.gz
share/doc/tovik/copyright
share/doc/tovik/docs/benchmarks.md
share/doc/tovik/docs/benchmarks.png
share/doc/tovik/docs/design.md
share/fish/vendor_completions.d/tovik.fish
share/man/man1/tovik.1.gz
share/zsh/vendor-completions/_tovik'
installed_files=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
[[ $installed_files == "$expected_files" ]] ||
  fail "cmake --install put other files under the prefix than it should:"$'\n'"$(diff \
    <(echo "$expected_files") <(echo "$installed_files") || true)"

tool="$prefix/bin/tovik"
page="$prefix/share/man/man1/tovik.1.gz"
completion="$prefix/share/bash-completion/completions/tovik"
docs="$prefix/share/doc/tovik"
[[ -x $tool ]] || fail "$tool was not installed"
[[ -f $page ]] || fail "$page was not installed"
zcat "$page" | cmp -s - "$build_dir/tovik.1" || fail "$page is not $build_dir/tovik.1, compressed"
version=$(sed -n 's/^project(tovik VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
zgrep -q "^\.TH TOVIK 1 [0-9-]* \"tovik $version\"" "$page" ||
  fail "the footer of $page does not name version $version"
cmp -s "$completion" completion/tovik.bash || fail "$completion was not installed"
for pair in "zsh/vendor-completions/_tovik:_tovik" "fish/vendor_completions.d/tovik.fish:tovik.fish"; do
  cmp -s "$prefix/share/${pair%%:*}" "completion/${pair#*:}" ||
    fail "$prefix/share/${pair%%:*} was not installed"
done
cmp -s "$docs/README.md" README.md || fail "$docs/README.md was not installed"
zcat "$docs/changelog.gz" | cmp -s - packaging/debian/changelog ||
  fail "$docs/changelog.gz was not installed"
grep -q '^License: Expat$' "$docs/copyright" || fail "$docs/copyright names no licence"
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

# Rendered as a terminal of 80 columns shows it, in UTF-8, where a hyphen that breaks a word is
# U+2010 and a minus sign (\-) stays "-".
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -M "$prefix/share/man" tovik 2>&1 \
  >"$prefix/rendered") || fail "man cannot show the installed page: $warnings"
[[ -z $warnings ]] || fail "man warns about the installed page: $warnings"
if broken=$(grep -n -E '(‐|[[:alpha:]]-)$' "$prefix/rendered"); then
  fail "the page, at 80 columns, breaks words with a hyphen:"$'\n'"$broken"
fi
warnings=$(zcat "$page" | groff -ww -man -z 2>&1) || fail "groff cannot read the page: $warnings"
[[ -z $warnings ]] || fail "groff warns about the page: $warnings"

echo "check_install: bin/tovik, the manual page of version $version, the bash, zsh and fish" \
  "completions, the README with the documents it links, the copyright and the changelog" \
  "installed; the page renders cleanly"
