#!/usr/bin/env bash
# Builds an optimised tree in build-release/ and prints the benchmark tables: the KDL parser's
# throughput, then the whole run and its phases against the floor at each scale (default 1, 10, 50).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" test
BUILD_TARGETS="kdl-bench zolva-bench" bash "$root/scripts/build.sh" build-release -DCMAKE_BUILD_TYPE=Release -DZOLVA_TESTS=ON \
    -DZOLVA_ECOSYSTEM_CHECKS=OFF >/dev/null
"$root/build-release/bench/kdl/kdl-bench"
"$root/build-release/bench/run/zolva-bench" "$@"
