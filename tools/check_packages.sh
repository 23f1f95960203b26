#!/usr/bin/env bash
# Makes a package from a built tree with CPack and checks what it holds, without installing it.
#   tools/check_packages.sh deb BUILD_DIR   the Debian package of a Release build: its control
#                                           data and files, and its tool, unpacked, run on the
#                                           sample file
#   tools/check_packages.sh zip BUILD_DIR   the zip of a Windows build: tovik.exe and the README
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:?usage: tools/check_packages.sh deb|zip BUILD_DIR}
build_dir=${2:?usage: tools/check_packages.sh deb|zip BUILD_DIR}

fail() {
  echo "check_packages: $*" >&2
  exit 1
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[[ -n $version ]] || fail "$build_dir is not a configured build"
listing=$(mktemp "${TMPDIR:-/tmp}/tovik-package.XXXXXX")
unpacked=$(mktemp -d "${TMPDIR:-/tmp}/tovik-package.XXXXXX")
trap 'rm -rf "$listing" "$unpacked"' EXIT

# expect_in_listing PATH...: each path is in the package's listing.
expect_in_listing() {
  for path in "$@"; do
    grep -q -- "$path\$" "$listing" || fail "$package holds no $path"
  done
}

case $kind in
  deb)
    (cd "$build_dir" && cpack -G DEB >/dev/null)
    package=$build_dir/tovik_${version}_amd64.deb
    [[ -f $package ]] || fail "cpack made no $package"
    dpkg-deb --info "$package"
    dpkg-deb --contents "$package" | tee "$listing"
    expect_in_listing ./usr/bin/tovik ./usr/share/man/man1/tovik.1 \
      ./usr/share/bash-completion/completions/tovik ./usr/share/doc/tovik/README.md
    for field in Maintainer Description; do
      [[ -n $(dpkg-deb --field "$package" "$field") ]] || fail "$package has no $field"
    done
    [[ $(dpkg-deb --field "$package" Version) == "$version" ]] ||
      fail "$package is not of version $version"
    # A static tool needs nothing; a tool linked to libc needs libc6 alone.
    depends=$(dpkg-deb --field "$package" Depends)
    [[ -z $depends || $depends =~ ^libc6(\ \(>=\ [0-9.]+\))?$ ]] ||
      fail "$package depends on '$depends', more than libc"

    dpkg-deb -x "$package" "$unpacked"
    tool=$unpacked/usr/bin/tovik
    expected='Log of the sloop Marten, kept by the second mate.'
    got=$("$tool" examples/sample.txt start 1)
    [[ $got == "$expected" ]] || fail "the packaged tool printed '$got', not '$expected'"
    if ldd "$tool" 2>&1 | grep -q libstdc++; then
      fail "the packaged tool loads libstdc++"
    fi
    readelf -h "$tool" | grep -q 'Type: *DYN' || fail "the packaged tool is not position-independent"
    echo "check_packages: $package holds the tool, its manual page, completion and README; the tool runs"
    ;;
  zip)
    (cd "$build_dir" && cpack -G ZIP >/dev/null)
    package=$build_dir/tovik-${version}-win64.zip
    [[ -f $package ]] || fail "cpack made no $package"
    unzip -l "$package" | tee "$listing"
    expect_in_listing "tovik-${version}-win64/tovik.exe" "tovik-${version}-win64/README.md"
    echo "check_packages: $package holds tovik.exe and the README"
    ;;
  *)
    fail "unknown package kind '$kind': deb or zip"
    ;;
esac
