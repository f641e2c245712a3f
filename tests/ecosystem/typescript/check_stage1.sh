#!/usr/bin/env bash
# Generates the stage 1 client from a fixture and type-checks it, with its caller, under the app
# templates' options, with every pinned TypeScript compiler.
# Usage: check_stage1.sh <zolva-generate binary> <project source dir> <fixture> <caller>, the last two in
# this folder
set -euo pipefail

generator=$1
root=$2
fixture=$3
caller=$4
here="$root/tests/ecosystem/typescript"
source "$here/compilers.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Run where no configuration file exists, so the built-in default configuration applies.
(cd "$work" && "$generator" --from-json "$here/$fixture" --target stage1 --output "$work/out")
cp "$here/$caller" "$work/usage.ts"

cat >"$work/tsconfig.json" <<JSON
{
    "extends": "$here/tsconfig.app.json",
    "compilerOptions": {
        "types": [],
        "paths": {
            "@zolva/base": ["$here/stubs/zolva-base/index.d.ts"]
        }
    },
    "files": ["usage.ts"],
    "include": ["out/**/*.ts"]
}
JSON

tsc_every "$work/tsconfig.json"
