#!/usr/bin/env bash
# Generates the Rust crate from the fixture against the stand-in kernel, then builds and tests it with
# cargo, offline, on the crates of Debian's registry.
# Usage: check_crate.sh <zolva-generate binary> <project source dir>
set -euo pipefail

generator=$1
here="$2/tests/ecosystem/rust"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -r "$here/zolva-rust" "$work/zolva-rust"
cat >"$work/zolva.toml" <<TOML
targets = ["rust"]
output = "todo_client"
rust_crate_name = "todo_client"
rust_kernel = { path = "$work/zolva-rust" }
TOML
"$generator" --config "$work/zolva.toml" --from-json "$here/fixture.kdl"

mkdir -p "$work/.cargo" "$work/todo_client/tests"
cat >"$work/.cargo/config.toml" <<TOML
[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "/usr/share/cargo/registry"

[net]
offline = true
TOML
cp "$here/client_test.rs" "$work/todo_client/tests/client_test.rs"

cd "$work/todo_client"
export CARGO_TARGET_DIR="$work/target"
cargo build --offline
cargo test --offline
