#!/usr/bin/env bash
# Builds the static release binary for each CPU and writes every package of the project's version into
# dist/ (or the folder given): per CPU an npm platform package, a wheel and a .deb, the npm main package,
# and SHA256SUMS. One commit gives the same files in any folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=$(realpath -m "${1:-$root/dist}")
# The cross compiler, qemu to run its binaries, and the :arm64 libraries (toml++'s only because
# configuring finds every dependency of the tool).
bash "$root/scripts/setup.sh" icu-devtools crossbuild-essential-arm64 qemu-user-static python3-venv unzip \
    libicu-dev:arm64 libtomlplusplus-dev:arm64
# Every time written into a package is the commit's.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}

platforms=(linux-x64 linux-arm64)
declare -A machine=([linux-x64]=x86_64 [linux-arm64]=aarch64)
for platform in "${platforms[@]}"; do
    (cd "$root" && BUILD_TARGETS=zolva-generate bash scripts/build.sh "build-static-$platform" \
        --preset "static-$platform")
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build-static-linux-x64/CMakeCache.txt")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$dist"
rm -f "$dist"/*.tgz "$dist"/*.whl "$dist"/*.deb "$dist/SHA256SUMS"
binaries=()
for platform in "${platforms[@]}"; do
    tree=$root/build-static-$platform
    (cd "$tree" && cpack -B "$stage/deb-$platform" >/dev/null)
    cp "$stage/deb-$platform"/*.deb "$dist/"
    python3 "$root/packaging/python/make_wheel.py" "$version" "$tree/generate/zolva-generate" \
        "${machine[$platform]}" "$dist" >/dev/null
    binaries+=("$platform=$tree/generate/zolva-generate")
done
node "$root/packaging/npm/stage.mjs" "$version" "$stage/npm" "${binaries[@]}"
for package in "$stage"/npm/*/; do
    (cd "$package" && npm pack --offline --pack-destination "$dist" --loglevel=error >/dev/null)
done
(cd "$dist" && export LC_ALL=C && sha256sum -- *.tgz *.whl *.deb >SHA256SUMS && ls -l -- *.tgz *.whl *.deb)
