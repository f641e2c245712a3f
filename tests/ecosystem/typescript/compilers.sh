# Sourced by the TypeScript checks, with `root` set: the pinned compilers, the one the app templates
# pin last and the current majors, each called by its package's own binary (node_modules/.bin/tsc is
# whichever package linked it last).
tsc_packages=(typescript typescript6 typescript7)
for package in "${tsc_packages[@]}"; do
    if [[ ! -x "$root/node_modules/$package/bin/tsc" ]]; then
        echo "TypeScript compiler $package not found in $root/node_modules: run 'npm ci' in $root first" >&2
        exit 1
    fi
done

# Type-checks one project with every compiler, each one's diagnostics under its version.
tsc_every() {
    local failed=0 package
    for package in "${tsc_packages[@]}"; do
        echo "== $("$root/node_modules/$package/bin/tsc" --version)"
        (cd "$root" && "$root/node_modules/$package/bin/tsc" -p "$1") || failed=1
    done
    return $failed
}
