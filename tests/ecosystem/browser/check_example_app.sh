#!/usr/bin/env bash
# Builds the bundled example's web app as its template's build script does (tsc -b, here with every
# pinned TypeScript compiler, then vite build), on the React client generated from the example's IR and
# the runtime's stand-ins, and renders it in headless Chromium, built and from its sources.
# Usage: check_example_app.sh <zolva-generate binary> <project source dir>
# The browser is the chromium on PATH, or the one the CHROMIUM variable names.
set -euo pipefail

generator=$1
root=$2
browser=${CHROMIUM:-$(command -v chromium || true)}
if [[ ! -x $browser ]]; then
    echo "chromium not found on PATH (scripts/setup.sh installs it); CHROMIUM may name another" >&2
    exit 1
fi
source "$root/tests/ecosystem/typescript/compilers.sh"

# The repository's layout around the app, so that its relative paths hold: the app, its generated client
# where the example's configuration writes it, the stand-ins, the project's packages.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
app="$work/examples/todo/web"
mkdir -p "$app"
tar -C "$root/examples/todo/web" --exclude=./node_modules --exclude=./dist -cf - . | tar -C "$app" -xf -
ln -s "$root/tests" "$work/tests"
ln -s "$root/node_modules" "$work/node_modules"
(cd "$work" && "$generator" --from-json "$root/examples/todo/ir.kdl" --target react \
    --output "$work/examples/todo/generated/web")

cd "$app"
for package in "${tsc_packages[@]}"; do
    echo "== tsc -b: $("$root/node_modules/$package/bin/tsc" --version)"
    # The compilers share the template's build-info files: each checks everything again.
    "$root/node_modules/$package/bin/tsc" -b --force
done
"$root/node_modules/.bin/vite" build --logLevel warn
node "$root/tests/ecosystem/browser/render_example.mjs" "$app" "$browser"
