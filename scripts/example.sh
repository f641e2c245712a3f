#!/usr/bin/env bash
# Builds the tool and runs it on the bundled example.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" build
"$root/build/kdl/kdl-canon" "$root/examples/todo/ir.kdl"
