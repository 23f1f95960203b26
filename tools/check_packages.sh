#!/usr/bin/env bash
# Makes a package from a built tree with CPack and checks what it holds, and the tool in it.
#   tools/check_packages.sh deb BUILD_DIR   the Debian package of a Release build (native, or
#                                           cross-built for arm64): its control data and files,
#                                           lintian's verdict, and its tool, unpacked, run on the
#                                           sample file (under qemu-aarch64 for arm64)
#   tools/check_packages.sh rpm BUILD_DIR   the RPM of the same build: its header and files,
#                                           rpmlint's verdict, and its tool: installed into a
#                                           scratch root and run from there where it is native,
#                                           unpacked and checked for its processor otherwise
#   tools/check_packages.sh tgz BUILD_DIR   the release archive of the same build: its one folder,
#                                           its tool, unpacked and run, and its line in SHA256SUMS
#   tools/check_packages.sh zip BUILD_DIR   the zip of a Windows build: tovik.exe, the README,
#                                           the documents it links to and the licence
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: tools/check_packages.sh deb|rpm|tgz|zip BUILD_DIR"
kind=${1:?$usage}
build_dir=${2:?$usage}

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
# The RPM holds what the Debian package holds, the zsh completion where RPM systems' zsh looks.
rpm_files=("${deb_files[@]/zsh\/vendor-completions/zsh/site-functions}")
archive_files=(
  tovik
  tovik.1
  tovik.bash
  _tovik
  tovik.fish
  README.md
  LICENSE
  docs/benchmarks.md
  docs/benchmarks.png
  docs/design.md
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

# cpack_value NAME: the value CPack is given for NAME.
cpack_value() {
  sed -n "s/^set($1 \"\(.*\)\")$/\1/p" "$build_dir/CPackConfig.cmake"
}

version=$(cache_value CMAKE_PROJECT_VERSION)
[[ -n $version ]] || fail "$build_dir is not a configured build"
# A cross build names its Debian package's architecture; a native one leaves it to dpkg.
architecture=$(cpack_value CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
architecture=${architecture:-$(dpkg --print-architecture)}
# The processor as the kernel and RPM name it (Linux builds only).
processor=$(cpack_value CPACK_RPM_PACKAGE_ARCHITECTURE)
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

# check_linux_tool TOOL [RUNNER...]: the packaged Linux tool is built for its processor, runs
# (through RUNNER, or under its emulator where it is not native) on the sample file, prints the
# version, and is a stripped PIE with full RELRO; a static one loads no libstdc++.
check_linux_tool() {
  local tool=$1
  shift
  local runner=("$@") machine
  case $processor in
    x86_64) machine="Advanced Micro Devices X86-64" ;;
    aarch64) machine=AArch64 ;;
    *) fail "no machine is known for $processor" ;;
  esac
  [[ $(readelf -h "$tool") =~ Machine:\ +"$machine" ]] || fail "the packaged tool is not for $machine"
  if ((${#runner[@]} == 0)) && [[ $processor != "$(uname -m)" ]]; then
    case $processor in
      aarch64) runner=(qemu-aarch64 -L /usr/aarch64-linux-gnu) ;;
      *) fail "no emulator is known for $processor" ;;
    esac
  fi
  expected='Log of the sloop Marten, kept by the second mate.'
  got=$("${runner[@]}" "$tool" examples/sample.txt start 1)
  [[ $got == "$expected" ]] || fail "the packaged tool printed '$got', not '$expected'"
  got=$("${runner[@]}" "$tool" --version)
  [[ $got == "tovik $version" ]] || fail "the packaged tool's --version printed '$got'"
  [[ $(readelf -h "$tool") =~ Type:\ +DYN ]] || fail "the packaged tool is not position-independent"
  sections=$(readelf -S -W "$tool")
  [[ $sections != *' .symtab '* ]] || fail "the packaged tool is not stripped"
  [[ $sections != *' .comment '* ]] || fail "the packaged tool keeps its .comment section"
  cmake -DOPTIMISED=1 -DREADELF=readelf -DBINARY="$tool" -P cmake/check_full_relro.cmake
  if [[ $(cache_value TOVIK_STATIC) == ON ]] && ldd "$tool" 2>&1 | grep -q libstdc++; then
    fail "the packaged tool loads libstdc++"
  fi
}

# check_changelog ROOT: the changelog installed under ROOT begins with this version's entry.
check_changelog() {
  local top
  top=$(zcat "$1/usr/share/doc/tovik/changelog.gz" | sed -n 1p)
  [[ $top == "tovik ($version) "* ]] ||
    fail "the changelog's latest entry is '$top', not one of version $version"
}

# expect_nothing_of_lintian: the listing holds no file of lintian's, which only a Debian package
# carries.
expect_nothing_of_lintian() {
  if grep -q lintian "$listing"; then
    fail "$package holds lintian's overrides, which belong in the Debian package alone"
  fi
}

case $kind in
  deb)
    (cd "$build_dir" && cpack -G DEB >/dev/null)
    package=$build_dir/tovik_${version}_${architecture}.deb
    [[ -f $package ]] || fail "cpack made no $package"
    dpkg-deb --info "$package"
    dpkg-deb --contents "$package" | tee "$listing"
    expect_in_listing ./ "${deb_files[@]}"
    # lintian's override for a static PIE comes in this package alone.
    if [[ $(cache_value TOVIK_STATIC) == ON && $(cache_value TOVIK_HAVE_STATIC_PIE) == 1 ]]; then
      expect_in_listing ./ usr/share/lintian/overrides/tovik
    fi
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
    check_linux_tool "$unpacked/usr/bin/tovik"
    check_changelog "$unpacked"

    depends=$(dpkg-deb --field "$package" Depends)
    if [[ $(cache_value TOVIK_STATIC) == ON ]]; then
      # A static tool needs nothing, or libc6 alone where no static PIE could be made.
      [[ -z $depends || $depends =~ ^libc6(\ \(>=\ [0-9.]+\))?$ ]] ||
        fail "$package depends on '$depends', more than libc"
    else
      [[ $depends == *libstdc++6* ]] || fail "$package, linked dynamically, depends on '$depends'"
    fi
    echo "check_packages: $package holds the tool, its manual page, completions, the README and" \
      "its documents, copyright and changelog; lintian is content; the tool runs and names its version"
    ;;
  rpm)
    (cd "$build_dir" && cpack -G RPM >/dev/null)
    package=$build_dir/tovik-${version}-1.${processor}.rpm
    [[ -f $package ]] || fail "cpack made no $package"
    rpm -qp --info "$package"
    rpm -qp --list --verbose "$package" | tee "$listing"
    expect_in_listing / "${rpm_files[@]}"
    expect_nothing_of_lintian
    [[ $(rpm -qp --queryformat '%{VERSION} %{ARCH}' "$package") == "$version $processor" ]] ||
      fail "$package is not of version $version for $processor"
    [[ -n $(rpm -qp --queryformat '%{PACKAGER}' "$package") ]] || fail "$package names no packager"

    # rpmlint's errors and warnings fail the check (-s); packaging/rpm/rpmlint.toml says which
    # findings do not apply, and why.
    command -v rpmlint >/dev/null || fail "rpmlint is not installed"
    rpmlint -s -c packaging/rpm/rpmlint.toml "$package" || fail "rpmlint finds fault with $package"

    # Installed as a user of an RPM system installs it, into a root of its own, and run from
    # there; a package for another processor is installed all the same, and its tool run under
    # the emulator.
    foreign=()
    [[ $processor == "$(uname -m)" ]] || foreign=(--ignorearch)
    rpm --root "$unpacked" --dbpath /var/lib/rpm -i --nodeps "${foreign[@]}" "$package"
    [[ $(rpm --root "$unpacked" --dbpath /var/lib/rpm -q tovik) == "tovik-${version}-1.${processor}" ]] ||
      fail "rpm does not know $package as installed"
    check_linux_tool "$unpacked/usr/bin/tovik"
    check_changelog "$unpacked"
    if [[ $(cache_value TOVIK_STATIC) == ON ]]; then
      # rpm's own features and the loader's hash style are all a static tool may require.
      requires=$(rpm -qp --requires "$package" | grep -v -e '^rpmlib(' -e '^rtld(' || true)
      [[ -z $requires ]] || fail "$package, linked statically, requires $requires"
    fi
    echo "check_packages: $package holds the tool, its manual page, completions, the README and" \
      "its documents, copyright and changelog; rpmlint is content; the tool runs and names its version"
    ;;
  tgz)
    (cd "$build_dir" && cpack -G TGZ >/dev/null)
    folder=tovik-${version}-${processor}-linux
    package=$build_dir/$folder.tar.gz
    [[ -f $package ]] || fail "cpack made no $package"
    tar -tvzf "$package" | tee "$listing"
    expect_in_listing "$folder/" "${archive_files[@]}"
    expect_nothing_of_lintian
    if tar -tzf "$package" | grep -v "^$folder/"; then
      fail "$package holds more than the folder $folder"
    fi
    tar -xzf "$package" -C "$unpacked"
    cmp -s "$unpacked/$folder/LICENSE" LICENSE || fail "the licence in $package differs from LICENSE"
    cmp -s "$unpacked/$folder/tovik.1" "$build_dir/tovik.1" ||
      fail "the manual page in $package is not $build_dir/tovik.1"
    check_linux_tool "$unpacked/$folder/tovik"
    (cd "$build_dir" && grep "  $folder.tar.gz\$" SHA256SUMS | sha256sum --check --strict) ||
      fail "SHA256SUMS beside $package does not hold its sum"
    echo "check_packages: $package holds one folder with the tool, its manual page, completions," \
      "the README and its documents, and the licence; the tool runs and names its version;" \
      "SHA256SUMS holds its sum"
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
    fail "unknown package kind '$kind': deb, rpm, tgz or zip"
    ;;
esac
