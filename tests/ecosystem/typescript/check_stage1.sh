#!/usr/bin/env bash
# Generates the stage 1 client from a fixture and type-checks it, with its caller, in strict mode.
# Usage: check_stage1.sh <zolva-generate binary> <project source dir> <fixture> <caller>, the last two in
# this folder
set -euo pipefail

generator=$1
root=$2
fixture=$3
caller=$4
here="$root/tests/ecosystem/typescript"
tsc="$root/node_modules/.bin/tsc"

if [[ ! -x "$tsc" ]]; then
    echo "TypeScript compiler not found at $tsc: run 'npm ci' in $root first" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Run where no configuration file exists, so the built-in default configuration applies.
(cd "$work" && "$generator" --from-json "$here/$fixture" --target stage1 --output "$work/out")
cp "$here/$caller" "$work/usage.ts"

cat >"$work/tsconfig.json" <<JSON
{
    "compilerOptions": {
        "strict": true,
        "target": "es2022",
        "module": "esnext",
        "moduleResolution": "bundler",
        "noEmit": true,
        "types": [],
        "paths": {
            "@zolva/base": ["$here/stubs/zolva-base/index.d.ts"]
        }
    },
    "files": ["usage.ts"],
    "include": ["out/**/*.ts"]
}
JSON

cd "$root"
npx --no-install tsc --noEmit -p "$work/tsconfig.json"
