#!/usr/bin/env bash
# Generates the React module and stage 1 from the fixture and bundles one call of the barrel with Vite.
# Usage: check_tree_shaking.sh <zolva-generate binary> <project source dir>
set -euo pipefail

generator=$1
root=$2
here="$root/tests/ecosystem/frameworks"

source "$here/work_dir.sh"
generate_fixture react
node "$here/tree_shaking.mjs" "$work" "$root"
