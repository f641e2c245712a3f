#!/usr/bin/env bash
# Configures and builds one build tree: build.sh DIR [cmake options...]; BUILD_TARGETS limits what is
# built. Warnings are errors under CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
werror=OFF
[[ -n "${CI:-}" ]] && werror=ON
cmake -S "$root" -B "$root/$dir" -G Ninja -DZOLVA_WERROR=$werror "$@" >/dev/null
targets=()
for target in ${BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$root/$dir" "${targets[@]}"
