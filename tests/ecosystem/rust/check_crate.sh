#!/usr/bin/env bash
# Generates a Rust crate from each fixture against the stand-in kernel, then lints it with clippy (warnings
# denied) and tests it with cargo, offline, on the crates of Debian's registry.
# Usage: check_crate.sh <zolva-generate binary> <project source dir>
set -euo pipefail

generator=$1
here="$2/tests/ecosystem/rust"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -r "$here/zolva-rust" "$work/zolva-rust"
source "$here/offline_cargo.sh"
write_offline_cargo_config "$work"
export CARGO_TARGET_DIR="$work/target"

# check <fixture> <crate name> <test file>
check() {
    cat >"$work/$2.toml" <<TOML
targets = ["rust"]
output = "$2"
rust_crate_name = "$2"
rust_kernel = { path = "$work/zolva-rust" }
TOML
    "$generator" --config "$work/$2.toml" --from-json "$here/$1"
    mkdir -p "$work/$2/tests"
    cp "$here/$3" "$work/$2/tests/$3"
    (cd "$work/$2" && cargo clippy --offline -- -D warnings && cargo test --offline)
}

check fixture.kdl todo_client client_test.rs
check shapes.kdl shapes_client shapes_test.rs
check payload.kdl payload_client payload_test.rs
