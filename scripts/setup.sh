#!/usr/bin/env bash
# Installs the Debian packages that building the tool needs, and with `test` those the tests need too;
# quick when all are present.
set -euo pipefail

# What building the tool needs; `setup.sh test` adds what the tests need.
packages=(cmake ninja-build g++ pkg-config libcli11-dev libtomlplusplus-dev libtsl-ordered-map-dev libicu-dev)
if [[ "${1:-}" == test ]]; then
    packages+=(
        libgtest-dev
        clang-16 libclang-rt-16-dev
        strace util-linux
        nodejs npm python3
        chromium
        cargo rustc
        librust-serde-dev librust-serde-derive-dev librust-serde-json-dev
        librust-tokio-dev librust-tokio-macros-dev
    )
fi

missing=()
for package in "${packages[@]}"; do
    # Tools that the image provides outside Debian's packages count as present.
    case "$package" in
        nodejs) command -v node >/dev/null && continue ;;
        npm) command -v npm >/dev/null && continue ;;
        python3) command -v python3 >/dev/null && continue ;;
        cargo) command -v cargo >/dev/null && continue ;;
        rustc) command -v rustc >/dev/null && continue ;;
    esac
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if ((${#missing[@]})); then
    sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    echo "setup: installing ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
