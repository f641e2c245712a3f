#!/usr/bin/env bash
# Installs the Debian packages that building the tool needs; with `test` first, those the tests need too;
# and any named after that (name:arch for another architecture's, which adds that architecture). Quick
# when all are present.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libcli11-dev libtomlplusplus-dev libtsl-ordered-map-dev libicu-dev)
if [[ "${1:-}" == test ]]; then
    shift
    packages+=(
        libgtest-dev
        clang-16 libclang-rt-16-dev
        strace util-linux groff-base
        nodejs npm python3
        chromium
        cargo rustc
        librust-serde-dev librust-serde-derive-dev librust-serde-json-dev
        librust-tokio-dev librust-tokio-macros-dev
    )
fi
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
    # Tools that the image provides outside Debian's packages count as present.
    case "$package" in
        nodejs) command -v node >/dev/null && continue ;;
        npm) command -v npm >/dev/null && continue ;;
        python3) command -v python3 >/dev/null && continue ;;
        cargo) command -v cargo >/dev/null && continue ;;
        rustc) command -v rustc >/dev/null && continue ;;
        python3-venv) python3 -c 'import ensurepip' 2>/dev/null && continue ;;
    esac
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if ((${#missing[@]})); then
    sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    echo "setup: installing ${missing[*]}"
    for package in "${missing[@]}"; do
        arch=${package#*:}
        if [[ $arch != "$package" ]] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
            "${sudo[@]}" dpkg --add-architecture "$arch"
        fi
    done
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
