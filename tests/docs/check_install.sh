#!/usr/bin/env bash
# Installs the build under a fresh prefix, as the README says, runs the installed binary and looks for the
# manual page.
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
[[ -f $prefix/share/man/man1/zolva-generate.1 ]] || { echo "no manual page in $prefix/share/man/man1" >&2; exit 1; }
