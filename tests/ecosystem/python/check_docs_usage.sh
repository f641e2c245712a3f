#!/usr/bin/env bash
# Generates the Python client of the bundled example and runs the user guide's example against the
# stand-in binding, then type-checks both with pyright in strict mode.
# Usage: check_docs_usage.sh <zolva-generate binary> <project source dir> <python interpreter>
set -euo pipefail

generator=$1
root=$2
python=$("$3" -c "import sys; print(sys.executable)")
here="$root/tests/ecosystem/python"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && "$generator" --from-json "$root/examples/todo/ir.kdl" --target python --output todo_api)
cp "$here/docs_usage.py" "$work/docs_usage.py"
PYTHONPATH="$work:$here" PYTHONDONTWRITEBYTECODE=1 "$python" -W error "$work/docs_usage.py"

cat >"$work/pyrightconfig.json" <<JSON
{
    "include": ["todo_api", "docs_usage.py"],
    "extraPaths": ["$here"],
    "pythonVersion": "3.11",
    "typeCheckingMode": "strict"
}
JSON
cd "$root"
npx --no-install pyright -p "$work/pyrightconfig.json" --pythonpath "$python"
