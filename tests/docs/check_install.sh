#!/usr/bin/env bash
# Installs the build under a fresh prefix, as the README says, and runs the installed binary.
# Usage: check_install.sh <build dir> <project version>
set -euo pipefail

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" --strip >/dev/null
version=$("$prefix/bin/zolva-generate" --version)
[[ $version == "zolva-generate $2" ]] || { echo "installed binary says: $version" >&2; exit 1; }
# Stripped: no symbol table left.
if readelf -S "$prefix/bin/zolva-generate" | grep -q '\.symtab'; then
    echo "the installed binary is not stripped" >&2
    exit 1
fi
