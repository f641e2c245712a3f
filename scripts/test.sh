#!/usr/bin/env bash
# Builds everything and runs every test: the sanitizer build's unit and end-to-end tests, the run's tests
# under ThreadSanitizer, the bounded fuzz runs, the whole suite of the normal build, generated-code
# checks included, and then the packages: built into dist/, installed offline and run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$root/scripts/setup.sh" test
(cd "$root" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)

echo "== sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)"
bash "$root/scripts/build.sh" build-asan -DZOLVA_TESTS=ON -DZOLVA_SANITIZE=ON -DZOLVA_ECOSYSTEM_CHECKS=OFF
(cd "$root/build-asan" && ctest --output-on-failure -j "$jobs")

echo "== thread sanitizer build (ThreadSanitizer): the run's threads, in-process and in the binary"
tsan_tests="pipeline_test run_pieces_test generate_test workflow_test watch_test safe_writes_test export_faults_test"
BUILD_TARGETS="zolva-generate $tsan_tests" \
    bash "$root/scripts/build.sh" build-tsan -DZOLVA_TESTS=ON -DZOLVA_TSAN=ON -DZOLVA_ECOSYSTEM_CHECKS=OFF
for test in $tsan_tests; do
    TSAN_OPTIONS=halt_on_error=1 timeout 300 "$root/build-tsan/tests/$test" --gtest_brief=1
done
# The run's threads follow the processors it may use: on one and on two, one and two threads emit.
for cpus in 0 0,1; do
    for test in pipeline_test generate_test safe_writes_test; do
        TSAN_OPTIONS=halt_on_error=1 timeout 300 taskset -c "$cpus" "$root/build-tsan/tests/$test" --gtest_brief=1
    done
done

echo "== fuzz build (libFuzzer)"
CXX=clang++-16 BUILD_TARGETS="fuzz_kdl fuzz_ir fuzz_config fuzz_emit" \
    bash "$root/scripts/build.sh" build-fuzz -DZOLVA_TESTS=ON -DZOLVA_FUZZ=ON -DZOLVA_ECOSYSTEM_CHECKS=OFF
(cd "$root/build-fuzz" && ctest --output-on-failure -L fuzz -j "$jobs")

echo "== normal build"
bash "$root/scripts/build.sh" build -DZOLVA_TESTS=ON
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

echo "== packages: the static binaries and every package, each installed offline and run"
bash "$root/scripts/package.sh"
bash "$root/tests/packaging/check.sh" "$root/dist" "$root/build/generate/zolva-generate"
