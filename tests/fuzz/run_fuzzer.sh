#!/usr/bin/env bash
# Runs one fuzz target for a bounded time over a fresh corpus seeded from the given folders, after
# replaying the kept reproducers. Any crash, leak, timeout or sanitizer report fails the run.
set -euo pipefail
fuzzer=$1 seconds=$2 regressions=$3
shift 3
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
for seeds in "$@"; do
    [[ -d $seeds ]] && find "$seeds" -type f -size -64k -exec cp -t "$corpus" --backup=numbered {} +
done
if [[ -d $regressions ]] && compgen -G "$regressions/*" >/dev/null; then
    "$fuzzer" -runs=1 "$regressions"/*
fi
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$PWD/" "$corpus" 2>&1 | tail -n 20
exit "${PIPESTATUS[0]}"
