#!/usr/bin/env bash
# Fails when a file of a layer includes a header of a layer above it. The layers, lowest first:
# bytes, text, error, platform, reader, tool. A header of the shared test support stands as high as the
# highest layer it includes, so that a layer's tests may use only the support that their layer
# could.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A height=([bytes]=0 [text]=1 [error]=2 [platform]=3 [reader]=4 [tool]=5)

includes_of() {
  grep -o '^#include "[^"]*"' "$1" | sed 's/#include "\(.*\)"/\1/' || true
}

# Prints the height of the header `included` names, or nothing when it is no layer's.
height_of() {
  local included=$1 layer=${1%%/*}
  if [[ -v support_height[$included] ]]; then
    echo "${support_height[$included]}"
  elif [[ -v height[$layer] ]]; then
    echo "${height[$layer]}"
  fi
}

# The support headers' heights, raised until no include lifts one further.
declare -A support_height=()
mapfile -t support_files < <(find tests/support \( -name '*.h' -o -name '*.cpp' \) | sort)
for file in "${support_files[@]}"; do support_height[$file]=0; done
changed=1
while ((changed)); do
  changed=0
  for file in "${support_files[@]}"; do
    for included in $(includes_of "$file"); do
      h=$(height_of "$included")
      if [[ -n $h ]] && ((h > support_height[$file])); then
        support_height[$file]=$h
        changed=1
      fi
    done
  done
done

status=0
for layer in "${!height[@]}"; do
  while IFS= read -r -d '' file; do
    for included in $(includes_of "$file"); do
      h=$(height_of "$included")
      if [[ -n $h ]] && ((h > height[$layer])); then
        echo "$file: the $layer layer includes $included, which stands higher"
        status=1
      fi
    done
  done < <(find "$layer" \( -name '*.h' -o -name '*.cpp' \) -print0)
done
if ((status == 0)); then
  echo "every include points down the layers"
fi
exit "$status"
