#!/usr/bin/env bash
# Generates one framework adapter with the stage 1 client (and, for React, the channel modules) from a
# fixture and type-checks the output, with a caller, against the real framework under the app templates'
# options, with every pinned TypeScript compiler.
# Usage: check_adapter.sh <zolva-generate binary> <project source dir> <react|vue|svelte> <fixture>
#        <folder of callers> [<compiler options to extend>], the last three relative to the project source
#        dir; the options are the app templates' unless named
set -euo pipefail

generator=$1
root=$2
adapter=$3
fixture=$root/$4
callers=$root/$5
options=$root/${6:-tests/ecosystem/typescript/tsconfig.app.json}
here="$root/tests/ecosystem/frameworks"
base_stub="$root/tests/ecosystem/typescript/stubs/zolva-base/index.d.ts"
channels_stub="$here/stubs/zolva-channels/index.d.ts"

source "$root/tests/ecosystem/typescript/compilers.sh"
source "$here/work_dir.sh"
generate_fixture "$adapter" "$fixture"

expected=("$work/out/index.ts" "$work/out/$adapter.ts"*)
[[ $adapter == react ]] && expected+=("$work/out/channels.ts" "$work/out/channels.hooks.tsx")
for file in "${expected[@]}"; do
    [[ -f $file ]] || { echo "missing generated file $file" >&2; exit 1; }
done
usage=$(cd "$callers" && ls "$adapter".ts*)
cp "$callers/$usage" "$work/out/usage.${usage#*.}"

cat >"$work/tsconfig.json" <<JSON
{
    "extends": "$options",
    "compilerOptions": {
        "lib": ["es2022", "dom"],
        "jsx": "react-jsx",
        "types": [],
        "paths": {
            "@zolva/base": ["$base_stub"],
            "zolva/channels": ["$channels_stub"]
        }
    },
    "include": ["out/**/*.ts", "out/**/*.tsx"]
}
JSON

tsc_every "$work/tsconfig.json"
