# Sourced by the checks here, with `generator`, `root` and `here` set: makes "$work", a temporary
# directory removed on exit in which the project's packages resolve; writes the output of a fixture (by
# default this folder's) for one target into "$work/out", and installs the runtime's stand-in where
# compiled output finds it.
if [[ ! -x "$root/node_modules/.bin/tsc" ]]; then
    echo "TypeScript compiler not found in $root/node_modules: run 'npm ci' in $root first" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$root/node_modules" "$work/node_modules"

generate_fixture() {
    # Run where no configuration file exists, so the built-in default configuration applies.
    (cd "$work" && "$generator" --from-json "${2:-$here/fixture.kdl}" --target "$1" --output "$work/out")
}

install_base_stand_in() {
    # The stand-in is an ES module; CommonJS output loads it with require().
    local package="$1/node_modules/@zolva/base"
    mkdir -p "$package"
    cp "$root/tests/ecosystem/typescript/stubs/zolva-base/index.js" "$package/index.js"
    echo '{ "type": "module" }' >"$package/package.json"
}
