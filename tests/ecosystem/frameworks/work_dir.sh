# Sourced by the checks here, with `generator`, `root` and `here` set: makes "$work", a temporary
# directory removed on exit in which the project's packages resolve, and writes the output of a
# fixture (by default this folder's) for one target into "$work/out".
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
