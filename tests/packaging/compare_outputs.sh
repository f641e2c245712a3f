#!/usr/bin/env bash
# Runs two builds of the generator over every IR that the tests use, each target on its own, and fails
# with the differences when their files, reports or exit statuses differ.
# Usage: compare_outputs.sh ROOT REFERENCE OTHER   (a build: a binary, or a command that runs one)
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: the build's command, the IR (from the root) and the target; the output below the work folder.
run_one() {
    local label=$1 command=$2 ir=$3 target=$4
    local dir="$work/$label/$ir/$target"
    mkdir -p "$dir"
    cd "$dir"
    local status=0
    $command --from-json "$root/$ir" -t "$target" -o out >stdout 2>stderr || status=$?
    echo "$status" >status
    sed -i "s|$work/$label|WORK|g" stderr
}
export -f run_one
export root work

mapfile -t irs < <(cd "$root" && find codegen tests examples -name '*.kdl' -not -path '*/node_modules/*' | LC_ALL=C sort)
targets=(stage1 react vue svelte channels python rust)
for label in reference other; do
    command=$2
    [[ $label == other ]] && command=$3
    for ir in "${irs[@]}"; do
        for target in "${targets[@]}"; do printf '%s\0%s\0%s\0%s\0' "$label" "$command" "$ir" "$target"; done
    done | xargs -0 -n 4 -P "$(nproc)" bash -c 'run_one "$@"' run_one
done
if ! diff -r "$work/reference" "$work/other" >"$work/differences"; then
    head -n 60 "$work/differences"
    exit 1
fi
echo "the same files, reports and statuses for ${#irs[@]} IRs and ${#targets[@]} targets"
