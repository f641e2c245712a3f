#!/usr/bin/env bash
# Builds everything and runs every test: the sanitizer build's unit and end-to-end tests, the bounded
# fuzz runs, then the whole suite of the normal build, generated-code checks included.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$root/scripts/setup.sh"
(cd "$root" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

echo "== sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)"
bash "$root/scripts/build.sh" build-asan -DZOLVA_SANITIZE=ON -DZOLVA_ECOSYSTEM_CHECKS=OFF
(cd "$root/build-asan" && ctest --output-on-failure -j "$jobs")

echo "== fuzz build (libFuzzer)"
CXX=clang++-16 BUILD_TARGETS="fuzz_kdl fuzz_ir fuzz_config fuzz_emit" \
    bash "$root/scripts/build.sh" build-fuzz -DZOLVA_FUZZ=ON -DZOLVA_ECOSYSTEM_CHECKS=OFF
(cd "$root/build-fuzz" && ctest --output-on-failure -L fuzz -j "$jobs")

echo "== normal build"
bash "$root/scripts/build.sh" build
cd "$root/build"
ctest --output-on-failure -j "$jobs"
