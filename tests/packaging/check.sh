#!/usr/bin/env bash
# Checks the packages that scripts/package.sh wrote: one version everywhere, one binary per CPU carried
# unchanged by every package, static and within its size budget, running in an empty chroot, writing what
# the normal build writes (the arm64 one under qemu), each package installed offline into a fresh place
# and run on the bundled example, and a second package run in other folders giving the same files.
# Installing the .deb needs root, and the chroot root or a user namespace; without them they are skipped,
# saying why.
# Usage: check.sh DIST NORMAL_BINARY
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dist=$(realpath "$1")
normal=$(realpath "$2")
here=$root/tests/packaging
version=$(sed -n 's/^project(zolva_generate VERSION \([^ )]*\).*/\1/p' "$root/CMakeLists.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

main_tgz=$dist/zolva-generate-$version.tgz
declare -A npm_tgz=([x64]=$dist/zolva-generate-linux-x64-$version.tgz
    [arm64]=$dist/zolva-generate-linux-arm64-$version.tgz)
wheel_name() {
    echo "zolva_generate-$version-py3-none-manylinux_2_17_$1.manylinux2014_$1.musllinux_1_1_$1.whl"
}
declare -A wheel=([x64]=$dist/$(wheel_name x86_64) [arm64]=$dist/$(wheel_name aarch64))
declare -A deb=([x64]=$dist/zolva-generate_${version}_amd64.deb [arm64]=$dist/zolva-generate_${version}_arm64.deb)
# How each CPU's binary is run here.
declare -A runner=([x64]="" [arm64]="qemu-aarch64-static")
declare -A binary=([x64]=$work/binary-x64/package/bin/zolva-generate
    [arm64]=$work/binary-arm64/package/bin/zolva-generate)
megabyte=1000000
apt=(apt-get -o DPkg::Lock::Timeout=600 -y -qq)

fail() {
    echo "$*"
    return 1
}

# Copies the bundled example into DIR and runs the command there on it (with the IR file); the files and
# the standard error are compared with the normal build's run.
example_run() {
    local dir=$1
    shift
    mkdir -p "$dir"
    rm -rf "$dir/todo"
    cp -r "$root/examples/todo" "$dir/todo"
    rm -rf "$dir/todo/generated" "$dir/todo/zolva_fastapi/__pycache__"
    if ! (cd "$dir" && "$@" --config todo/zolva.toml --from-json ir.kdl 2>"$dir/todo.stderr"); then
        fail "the example run failed: $(cat "$dir/todo.stderr")"
        return 1
    fi
    sed -i "s|$dir|DIR|g" "$dir/todo.stderr"
}
example_matches() {
    example_run "$@" || return 1
    diff -r "$work/reference/todo" "$1/todo" && diff "$work/reference/todo.stderr" "$1/todo.stderr"
}

check_files() {
    local expected actual
    expected=$(printf '%s\n' SHA256SUMS "$main_tgz" "${npm_tgz[@]}" "${wheel[@]}" "${deb[@]}" |
        xargs -n 1 basename | LC_ALL=C sort)
    actual=$(ls "$dist" | LC_ALL=C sort)
    [[ $actual == "$expected" ]] || fail "dist holds:"$'\n'"$actual"$'\n'"instead of:"$'\n'"$expected" || return 1
    (cd "$dist" && sha256sum --quiet -c SHA256SUMS)
}

# Each package's contents, in a folder of its own.
unpack() {
    local cpu
    local scripts=zolva_generate-$version.data/scripts
    for cpu in x64 arm64; do
        mkdir -p "$work/binary-$cpu" "$work/deb-$cpu"
        tar -xzf "${npm_tgz[$cpu]}" -C "$work/binary-$cpu" &&
            unzip -p "${wheel[$cpu]}" "$scripts/zolva-generate" >"$work/wheel-binary-$cpu" &&
            dpkg-deb -x "${deb[$cpu]}" "$work/deb-$cpu" || return 1
    done
}

# One binary per CPU: the npm package's, and the same bytes in the wheel and the .deb.
check_one_binary_per_cpu() {
    local cpu
    for cpu in x64 arm64; do
        cmp "${binary[$cpu]}" "$work/wheel-binary-$cpu" || return 1
        cmp "${binary[$cpu]}" "$work/deb-$cpu/usr/bin/zolva-generate" || return 1
    done
}

check_versions() {
    local cpu said wrong=()
    local versions='const m = JSON.parse(require("fs").readFileSync(0));
        [m.version, ...Object.values(m.optionalDependencies ?? {})].join(" ")'
    for cpu in x64 arm64; do
        said=$(${runner[$cpu]} "${binary[$cpu]}" --version)
        [[ $said == "zolva-generate $version" ]] || wrong+=("the $cpu binary says $said")
        said=$(tar -xzOf "${npm_tgz[$cpu]}" package/package.json | node -p "$versions")
        [[ $said == "$version" ]] || wrong+=("the $cpu npm package has version $said")
        said=$(dpkg-deb -f "${deb[$cpu]}" Version)
        [[ $said == "$version" ]] || wrong+=("the $cpu .deb has version $said")
        said=$(unzip -p "${wheel[$cpu]}" "zolva_generate-$version.dist-info/METADATA" | sed -n 's/^Version: //p')
        [[ $said == "$version" ]] || wrong+=("the $cpu wheel has version $said")
    done
    said=$(tar -xzOf "$main_tgz" package/package.json | node -p "$versions")
    [[ $said == "$version $version $version" ]] || wrong+=("the npm main package has versions $said")
    said=$(grep -oE 'zolva[-_]generate[-_a-z0-9]*[-_][0-9]+\.[0-9]+\.[0-9]+' "$root/README.md" |
        grep -oE '[0-9]+\.[0-9]+\.[0-9]+$' | sort -u | tr '\n' ' ')
    [[ $said == "$version " ]] || wrong+=("README.md names the packages of versions $said")
    said=$(sed -n 's/^## \([^ ]*\).*/\1/p' "$root/CHANGELOG.md" | head -n 1)
    [[ $said == "$version" ]] || wrong+=("CHANGELOG.md's newest entry is $said")
    ((${#wrong[@]} == 0)) || fail "the project's version is $version, but" "${wrong[@]}"
}

check_static() {
    local cpu file size
    for cpu in x64 arm64; do
        file=${binary[$cpu]}
        readelf -d "$file" | grep -q "There is no dynamic section" ||
            fail "$cpu: $(readelf -d "$file" | grep NEEDED)" || return 1
        [[ -z $(readelf --dyn-syms -W "$file") ]] ||
            fail "$cpu: dynamic symbols: $(readelf --dyn-syms -W "$file" | head)" || return 1
        [[ -z $(readelf -SW "$file" | grep -E '\.symtab|\.debug') ]] || fail "$cpu: not stripped" || return 1
        readelf -lW "$file" | grep GNU_STACK | grep -q ' RW ' || fail "$cpu: the stack is executable" || return 1
        size=$(stat -c %s "$file")
        ((size <= 6 * megabyte)) || fail "$cpu: the binary has $size bytes, more than 6 MB" || return 1
    done
    for file in "$main_tgz" "${npm_tgz[@]}" "${wheel[@]}" "${deb[@]}"; do
        size=$(stat -c %s "$file")
        ((size <= 3 * megabyte)) || fail "$(basename "$file") has $size bytes, more than 3 MB" || return 1
    done
}

check_outputs_x64() {
    bash "$here/compare_outputs.sh" "$root" "$normal" "${binary[x64]}"
}

check_outputs_arm64() {
    bash "$here/compare_outputs.sh" "$root" "$normal" "qemu-aarch64-static ${binary[arm64]}" &&
        example_matches "$work/example-arm64" qemu-aarch64-static "${binary[arm64]}"
}

# The guide's examples, TOML rejections included, with the static binaries.
check_guide() {
    printf '#!/bin/sh\nexec qemu-aarch64-static %s "$@"\n' "${binary[arm64]}" >"$work/arm64-generate"
    chmod +x "$work/arm64-generate"
    local pages=(README.md docs/configuration.md docs/targets.md docs/ir.md docs/packaging.md)
    python3 "$root/tests/docs/check_docs.py" "${binary[x64]}" "$root" "${pages[@]}" &&
        python3 "$root/tests/docs/check_docs.py" "$work/arm64-generate" "$root" "${pages[@]}"
}

check_chroot() {
    local jail=$work/jail jailed=(chroot "$work/jail")
    if [[ $(id -u) -ne 0 ]]; then
        unshare -r true 2>/dev/null || { echo "skip: chroot needs root or a user namespace"; return 2; }
        jailed=(unshare -r chroot "$jail")
    fi
    mkdir -p "$jail" "$work/unjailed"
    cp "${binary[x64]}" "$jail/zolva-generate"
    cp "$root/examples/todo/ir.kdl" "$jail/ir.kdl"
    cp "$root/examples/todo/ir.kdl" "$work/unjailed/ir.kdl"
    local said
    said=$("${jailed[@]}" /zolva-generate --version) || return 1
    [[ $said == "zolva-generate $version" ]] || fail "in the chroot: $said" || return 1
    local args=(-t stage1,react,channels,python,rust -o out)
    "${jailed[@]}" /zolva-generate --from-json /ir.kdl "${args[@]}" 2>"$work/jailed.stderr" ||
        fail "$(cat "$work/jailed.stderr")" || return 1
    (cd "$work/unjailed" && "$normal" --from-json "$work/unjailed/ir.kdl" "${args[@]}" 2>"$work/unjailed.stderr")
    sed -i "s|$work/unjailed||" "$work/unjailed.stderr"
    diff -r "$jail/out" "$work/unjailed/out" && diff "$work/jailed.stderr" "$work/unjailed.stderr"
}

# A fresh project for npm, with the given packages installed offline.
npm_project() {
    local dir=$1
    shift
    mkdir -p "$dir"
    echo '{"name": "try-zolva-generate", "private": true}' >"$dir/package.json"
    (cd "$dir" && npm install --offline --no-audit --no-fund --loglevel=error "$@" >/dev/null)
}

check_npm() {
    local dir=$work/npm said
    npm_project "$dir" "$main_tgz" "${npm_tgz[x64]}" || return 1
    said=$(cd "$dir" && npx --offline zolva-generate --version)
    [[ $said == "zolva-generate $version" ]] || fail "npx zolva-generate --version: $said" || return 1
    said=$(cd "$dir" && node -p 'require("zolva-generate").binaryPath()')
    [[ $said == "$dir/node_modules/@zolva-generate/linux-x64/bin/zolva-generate" ]] ||
        fail "binaryPath(): $said" || return 1
    example_matches "$dir" npx --offline zolva-generate
}

check_npm_missing_platform() {
    local dir=$work/npm-omitted said
    npm_project "$dir" "$main_tgz" --omit=optional || return 1
    if said=$(cd "$dir" && npx --offline zolva-generate --version 2>&1); then
        fail "ran without its platform package"
        return 1
    fi
    local expected
    expected="zolva-generate: the binary for linux-x64 is missing: @zolva-generate/linux-x64, an optional \
dependency of zolva-generate, is not installed.
Usually the install left optional dependencies out (npm's --omit=optional or --no-optional, yarn's \
--ignore-optional, pnpm's --no-optional): install again without that setting. A node_modules folder or a \
lock file made on another platform leaves it out too: install again on this machine.
Or set ZOLVA_GENERATE_BINARY to the path of a zolva-generate binary."
    [[ $said == "$expected" ]] || fail "with --omit=optional: $said" || return 1
}

# The arm64 package, forced into a project here as if node_modules had been copied from an arm64 machine:
# the launcher says so, and the binary it carries runs the example under qemu.
check_npm_arm64() {
    local dir=$work/npm-arm64 said
    npm_project "$dir" "$main_tgz" "${npm_tgz[arm64]}" --force || return 1
    if said=$(cd "$dir" && npx --offline zolva-generate --version 2>&1); then
        fail "ran another platform's binary"
        return 1
    fi
    [[ $said == *"node_modules holds @zolva-generate/linux-arm64 (for linux-arm64) instead"* ]] ||
        fail "$said" || return 1
    example_matches "$dir" qemu-aarch64-static "$dir/node_modules/@zolva-generate/linux-arm64/bin/zolva-generate"
}

check_wheels() {
    local cpu
    for cpu in x64 arm64; do
        python3 "$here/check_wheel.py" "${wheel[$cpu]}" "${binary[$cpu]}" || return 1
    done
    local venv=$work/venv said
    python3 -m venv "$venv" || return 1
    "$venv/bin/pip" install --quiet --no-index --find-links "$dist" zolva-generate || return 1
    said=$("$venv/bin/zolva-generate" --version)
    [[ $said == "zolva-generate $version" ]] || fail "zolva-generate --version: $said" || return 1
    said=$("$venv/bin/python" -m zolva_generate --version)
    [[ $said == "zolva-generate $version" ]] || fail "python -m zolva_generate --version: $said" || return 1
    example_matches "$work/wheel-x64" "$venv/bin/zolva-generate" || return 1
    "$venv/bin/pip" install --quiet --no-index --find-links "$dist" --target "$work/wheel-arm64" \
        --platform manylinux2014_aarch64 --only-binary=:all: zolva-generate || return 1
    example_matches "$work/wheel-arm64" qemu-aarch64-static "$work/wheel-arm64/bin/zolva-generate"
}

check_deb_fields() {
    local cpu
    local -A architecture=([x64]=amd64 [arm64]=arm64)
    for cpu in x64 arm64; do
        [[ $(dpkg-deb -f "${deb[$cpu]}" Package Architecture) == \
            "Package: zolva-generate"$'\n'"Architecture: ${architecture[$cpu]}" ]] ||
            fail "$(dpkg-deb -f "${deb[$cpu]}")" || return 1
        [[ -z $(dpkg-deb -f "${deb[$cpu]}" Depends Pre-Depends Recommends) ]] ||
            fail "$cpu: the .deb depends on packages" || return 1
        [[ -f $work/deb-$cpu/usr/share/man/man1/zolva-generate.1 ]] || fail "$cpu: the .deb has no manual page" ||
            return 1
    done
    example_matches "$work/deb-arm64-run" qemu-aarch64-static "$work/deb-arm64/usr/bin/zolva-generate"
}

# Installed with apt-get as the README says, run, and removed again, whatever the checks between found.
check_deb_install() {
    [[ $(id -u) -eq 0 ]] || { echo "skip: installing the .deb needs root"; return 2; }
    if dpkg-query -W -f='${Status}' zolva-generate 2>/dev/null | grep -q "install ok installed"; then
        fail "a zolva-generate package is installed already; remove it to let this check install its own"
        return 1
    fi
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "${deb[x64]}" >/dev/null || return 1
    trap '"${apt[@]}" remove zolva-generate >/dev/null' EXIT
    local said
    said=$(zolva-generate --version)
    [[ $said == "zolva-generate $version" ]] || fail "installed: $said" || return 1
    example_matches "$work/deb-x64-run" /usr/bin/zolva-generate || return 1
    "${apt[@]}" remove zolva-generate >/dev/null || return 1
    trap - EXIT
    [[ ! -e /usr/bin/zolva-generate ]] || fail "apt-get remove left /usr/bin/zolva-generate"
}

# Every package again, from a copy of the sources in other folders: the same bytes.
check_reproducible() {
    local copy=$work/elsewhere/source
    mkdir -p "$copy"
    (cd "$root" && git ls-files -co --exclude-standard -z | tar --null -T - -cf - | tar -xf - -C "$copy") ||
        return 1
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct) bash "$copy/scripts/package.sh" \
        >"$work/elsewhere.log" 2>&1 || fail "$(tail -n 20 "$work/elsewhere.log")" || return 1
    local file
    for file in "$dist"/*.tgz "$dist"/*.whl "$dist"/*.deb; do
        cmp "$file" "$copy/dist/$(basename "$file")" ||
            fail "a package run of this commit elsewhere differs (is $dist from another commit?)" || return 1
    done
    diff "$dist/SHA256SUMS" "$copy/dist/SHA256SUMS"
}

checks=(files one_binary_per_cpu versions static outputs_x64 outputs_arm64 guide chroot npm npm_missing_platform
    npm_arm64 wheels deb_fields deb_install reproducible)
passed=0 failed=0 skipped=0
unpack || { echo "packaging: cannot unpack the packages in $dist"; exit 1; }
example_run "$work/reference" "$normal" || exit 1
for check in "${checks[@]}"; do
    started=$SECONDS
    output=$("check_$check" 2>&1)
    status=$?
    if ((status == 0)); then
        passed=$((passed + 1))
        echo "ok      $check ($((SECONDS - started)) s)"
    elif ((status == 2)); then
        skipped=$((skipped + 1))
        echo "skipped $check: ${output#skip: }"
    else
        failed=$((failed + 1))
        echo "FAILED  $check"
        sed 's/^/    /' <<<"$output" | head -n 40
    fi
done
echo "packaging: $passed passed, $failed failed, $skipped skipped"
((failed == 0))
