#!/usr/bin/env bash
# Builds the tool and runs it on the bundled example: the example's export command prints its IR, and
# every listed target is written to its folder under examples/todo/generated/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
BUILD_TARGETS=zolva-generate bash "$root/scripts/build.sh" build
"$root/build/generate/zolva-generate" --config "$root/examples/todo/zolva.toml"
