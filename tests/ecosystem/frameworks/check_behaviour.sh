#!/usr/bin/env bash
# Generates the Vue or Svelte module and stage 1 from the fixture, compiles them to CommonJS and runs
# the adapter's behaviour test against the in-memory stand-in of the runtime package.
# Usage: check_behaviour.sh <zolva-generate binary> <project source dir> <vue|svelte>
set -euo pipefail

generator=$1
root=$2
adapter=$3
here="$root/tests/ecosystem/frameworks"

source "$here/work_dir.sh"
generate_fixture "$adapter"

cat >"$work/tsconfig.json" <<JSON
{
    "compilerOptions": {
        "strict": true,
        "target": "es2022",
        "lib": ["es2022", "dom"],
        "module": "node16",
        "types": [],
        "rootDir": "out",
        "outDir": "js",
        "paths": {
            "@zolva/base": ["$root/tests/ecosystem/typescript/stubs/zolva-base/index.d.ts"]
        }
    },
    "files": ["out/$adapter.ts"]
}
JSON
(cd "$root" && node_modules/typescript/bin/tsc -p "$work/tsconfig.json")

install_base_stand_in "$work/js"
cp "$here/behaviour/${adapter}_behaviour.test.js" "$work/js/"
cd "$work/js"
node --test "${adapter}_behaviour.test.js"
