#!/usr/bin/env bash
# Generates the React module and stage 1 from the fixture, compiles them to CommonJS and runs the
# behaviour test against an in-memory stand-in of the runtime package.
# Usage: check_react_behaviour.sh <zolva-generate binary> <project source dir>
set -euo pipefail

generator=$1
root=$2
here="$root/tests/ecosystem/frameworks"

source "$here/work_dir.sh"
generate_fixture react

cat >"$work/tsconfig.json" <<JSON
{
    "compilerOptions": {
        "strict": true,
        "target": "es2022",
        "lib": ["es2022", "dom"],
        "module": "commonjs",
        "jsx": "react-jsx",
        "types": [],
        "rootDir": "out",
        "outDir": "js",
        "paths": {
            "@zolva/base": ["$root/tests/ecosystem/typescript/stubs/zolva-base/index.d.ts"]
        }
    },
    "files": ["out/react.tsx"]
}
JSON
"$root/node_modules/typescript/bin/tsc" -p "$work/tsconfig.json"

install_base_stand_in "$work/js"
cp "$here/behaviour/react_behaviour.test.js" "$work/js/"
cd "$work/js"
node --test react_behaviour.test.js
