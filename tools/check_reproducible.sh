#!/usr/bin/env bash
# Builds packages twice from the same commit and fails unless the two builds of each are
# byte-identical: the packages are made, the tree is cleaned and built again from nothing, and the
# packages are made again. The first build runs under the strict umask 077 and the second under the usual 022, so
# that the rights in a package do not depend on its maker's umask. The times in both are the
# commit's (or SOURCE_DATE_EPOCH's).
# Usage: tools/check_reproducible.sh KIND[,KIND...] BUILD_DIR   (KIND deb, rpm or tgz of a Release
# build, native or for arm64, or zip of a Windows build)
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: tools/check_reproducible.sh deb|rpm|tgz|zip[,...] BUILD_DIR"
kinds=${1:?$usage}
build_dir=${2:?$usage}

fail() {
  echo "check_reproducible: $*" >&2
  exit 1
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[[ -n $version ]] || fail "$build_dir is not a configured build"
# cpack_value NAME: the value CPack is given for NAME.
cpack_value() {
  sed -n "s/^set($1 \"\(.*\)\")$/\1/p" "$build_dir/CPackConfig.cmake"
}
# A cross build names its Debian package's architecture; a native one leaves it to dpkg.
architecture=$(cpack_value CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
architecture=${architecture:-$(dpkg --print-architecture)}
processor=$(cpack_value CPACK_RPM_PACKAGE_ARCHITECTURE)
generators=() packages=()
IFS=, read -r -a kind_list <<<"$kinds"
for kind in "${kind_list[@]}"; do
  case $kind in
    deb) generators+=(DEB) packages+=("$build_dir/tovik_${version}_${architecture}.deb") ;;
    rpm) generators+=(RPM) packages+=("$build_dir/tovik-${version}-1.${processor}.rpm") ;;
    tgz) generators+=(TGZ) packages+=("$build_dir/tovik-${version}-${processor}-linux.tar.gz") ;;
    zip) generators+=(ZIP) packages+=("$build_dir/tovik-${version}-win64.zip") ;;
    *) fail "unknown package kind '$kind': deb, rpm, tgz or zip" ;;
  esac
done
first=$(mktemp -d "${TMPDIR:-/tmp}/tovik-reproducible.XXXXXX")
trap 'rm -rf "$first"' EXIT

# make_packages: makes each package afresh.
make_packages() {
  rm -rf "$build_dir/_CPack_Packages" "${packages[@]}"
  local index log
  for index in "${!generators[@]}"; do
    log=$(cd "$build_dir" && cpack -G "${generators[index]}" 2>&1) || {
      echo "$log" >&2
      fail "cpack -G ${generators[index]} failed in $build_dir"
    }
    [[ -f ${packages[index]} ]] || fail "cpack made no ${packages[index]}"
  done
}

# build [TARGET]: builds the tree, or one target of it; the build's output is shown if it fails.
build() {
  local log
  log=$(cmake --build "$build_dir" ${1:+--target "$1"} 2>&1) || {
    echo "$log" >&2
    fail "cannot build $build_dir"
  }
}

umask 077
build
make_packages
cp "${packages[@]}" "$first"
umask 022
build clean
build
make_packages
for package in "${packages[@]}"; do
  cmp "$first/${package##*/}" "$package" ||
    fail "two builds of $package, under umask 077 and 022, differ"
  echo "check_reproducible: two builds of $package from one commit, under umask 077 and 022," \
    "are byte-identical ($(stat -c %s "$package") bytes)"
done
