#!/usr/bin/env bash
# Makes a package from a built tree with CPack and checks what it holds, without installing it.
#   tools/check_packages.sh deb BUILD_DIR   the Debian package of a Release build (native, or
#                                           cross-built for arm64): its control data and files,
#                                           lintian's verdict, and its tool, unpacked, run on the
#                                           sample file (under qemu-aarch64 for arm64)
#   tools/check_packages.sh zip BUILD_DIR   the zip of a Windows build: tovik.exe, the README,
#                                           the documents it links to and the licence
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:?usage: tools/check_packages.sh deb|zip BUILD_DIR}
build_dir=${2:?usage: tools/check_packages.sh deb|zip BUILD_DIR}

# What each package must hold, relative to its root.
deb_files=(
  usr/bin/tovik
  usr/share/man/man1/tovik.1.gz
  usr/share/bash-completion/completions/tovik
  usr/share/zsh/vendor-completions/_tovik
  usr/share/fish/vendor_completions.d/tovik.fish
  usr/share/doc/tovik/README.md
  usr/share/doc/tovik/copyright
  usr/share/doc/tovik/changelog.gz
  usr/share/doc/tovik/docs/benchmarks.md
  usr/share/doc/tovik/docs/benchmarks.png
  usr/share/doc/tovik/docs/design.md
)
zip_files=(
  tovik.exe
  README.md
  LICENSE.txt
  docs/benchmarks.md
  docs/benchmarks.png
  docs/design.md
)

fail() {
  echo "check_packages: $*" >&2
  exit 1
}

# cache_value NAME: the value of NAME in the build's CMake cache.
cache_value() {
  sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"
}

version=$(cache_value CMAKE_PROJECT_VERSION)
[[ -n $version ]] || fail "$build_dir is not a configured build"
# A cross build names its package's architecture; a native one leaves it to dpkg.
architecture=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' \
  "$build_dir/CPackConfig.cmake")
architecture=${architecture:-$(dpkg --print-architecture)}
listing=$(mktemp "${TMPDIR:-/tmp}/tovik-package.XXXXXX")
unpacked=$(mktemp -d "${TMPDIR:-/tmp}/tovik-package.XXXXXX")
trap 'rm -rf "$listing" "$unpacked"' EXIT

# expect_in_listing PREFIX PATH...: each path, under PREFIX, is in the package's listing.
expect_in_listing() {
  local prefix=$1
  shift
  for path in "$@"; do
    grep -q -- " $prefix$path\$" "$listing" || fail "$package holds no $prefix$path"
  done
}

case $kind in
  deb)
    (cd "$build_dir" && cpack -G DEB >/dev/null)
    package=$build_dir/tovik_${version}_${architecture}.deb
    [[ -f $package ]] || fail "cpack made no $package"
    dpkg-deb --info "$package"
    dpkg-deb --contents "$package" | tee "$listing"
    expect_in_listing ./ "${deb_files[@]}"
    for field in Maintainer Description; do
      [[ -n $(dpkg-deb --field "$package" "$field") ]] || fail "$package has no $field"
    done
    [[ $(dpkg-deb --field "$package" Version) == "$version" ]] ||
      fail "$package is not of version $version"
    [[ $(dpkg-deb --field "$package" Architecture) == "$architecture" ]] ||
      fail "$package is not for $architecture"

    # lintian's errors and warnings, pedantic and experimental ones included, fail the check;
    # its notes are shown.
    command -v lintian >/dev/null || fail "lintian is not installed"
    lintian -I -E --pedantic --fail-on error,warning "$package" ||
      fail "lintian finds fault with $package"

    dpkg-deb -x "$package" "$unpacked"
    tool=$unpacked/usr/bin/tovik
    # A tool for another processor runs under its emulator (with the target's libraries, should
    # it need any), and is built for that processor.
    case $architecture in
      "$(dpkg --print-architecture)") runner=() ;;
      arm64) runner=(qemu-aarch64 -L /usr/aarch64-linux-gnu) machine=AArch64 ;;
      *) fail "no emulator is known for $architecture" ;;
    esac
    if [[ -v machine ]]; then
      [[ $(readelf -h "$tool") =~ Machine:\ +$machine ]] || fail "the packaged tool is not for $machine"
    fi
    expected='Log of the sloop Marten, kept by the second mate.'
    got=$("${runner[@]}" "$tool" examples/sample.txt start 1)
    [[ $got == "$expected" ]] || fail "the packaged tool printed '$got', not '$expected'"
    [[ $(readelf -h "$tool") =~ Type:\ +DYN ]] || fail "the packaged tool is not position-independent"
    sections=$(readelf -S -W "$tool")
    [[ $sections != *' .symtab '* ]] || fail "the packaged tool is not stripped"
    [[ $sections != *' .comment '* ]] || fail "the packaged tool keeps its .comment section"
    # grep reads to the end (no -q), so that a closed pipe does not end strings first.
    strings "$tool" | grep -x "tovik $version" >/dev/null ||
      fail "the packaged tool does not name its version"
    cmake -DOPTIMISED=1 -DREADELF=readelf -DBINARY="$tool" -P cmake/check_full_relro.cmake
    top=$(zcat "$unpacked/usr/share/doc/tovik/changelog.gz" | sed -n 1p)
    [[ $top == "tovik ($version) "* ]] ||
      fail "the changelog's latest entry is '$top', not one of version $version"

    depends=$(dpkg-deb --field "$package" Depends)
    if [[ $(cache_value TOVIK_STATIC) == ON ]]; then
      # A static tool needs nothing, or libc6 alone where no static PIE could be made.
      [[ -z $depends || $depends =~ ^libc6(\ \(>=\ [0-9.]+\))?$ ]] ||
        fail "$package depends on '$depends', more than libc"
      if ldd "$tool" 2>&1 | grep -q libstdc++; then
        fail "the packaged tool loads libstdc++"
      fi
    else
      [[ $depends == *libstdc++6* ]] || fail "$package, linked dynamically, depends on '$depends'"
    fi
    echo "check_packages: $package holds the tool, its manual page, completions, the README and" \
      "its documents, copyright and changelog; lintian is content; the tool runs and names its version"
    ;;
  zip)
    (cd "$build_dir" && cpack -G ZIP >/dev/null)
    package=$build_dir/tovik-${version}-win64.zip
    [[ -f $package ]] || fail "cpack made no $package"
    unzip -l "$package" | tee "$listing"
    expect_in_listing "tovik-${version}-win64/" "${zip_files[@]}"
    unzip -p "$package" "tovik-${version}-win64/LICENSE.txt" | cmp -s - LICENSE ||
      fail "the licence in $package differs from LICENSE"
    unzip -p "$package" "tovik-${version}-win64/tovik.exe" >"$unpacked/tovik.exe"
    strings "$unpacked/tovik.exe" | grep -x "tovik $version" >/dev/null ||
      fail "tovik.exe does not name its version"
    # The version resource's texts are UTF-16, as Explorer reads them.
    strings -e l "$unpacked/tovik.exe" | grep -x "$version" >/dev/null ||
      fail "tovik.exe carries no version resource of $version"
    echo "check_packages: $package holds tovik.exe, which names its version, the README and its" \
      "documents, and the licence"
    ;;
  *)
    fail "unknown package kind '$kind': deb or zip"
    ;;
esac
