#!/usr/bin/env bash
# Builds everything and runs every test; ends with CTest's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
(cd "$root" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
cd "$root/build"
ctest --output-on-failure -j "$(nproc)"
