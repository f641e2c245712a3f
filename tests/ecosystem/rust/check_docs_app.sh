#!/usr/bin/env bash
# Generates the bundled example's Rust crate against the stand-in kernel, lints it with clippy (warnings
# denied) and runs the user guide's application on it with cargo, offline, on the crates of Debian's
# registry.
# Usage: check_docs_app.sh <zolva-generate binary> <project source dir>
set -euo pipefail

generator=$1
root=$2
here="$root/tests/ecosystem/rust"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -r "$here/zolva-rust" "$here/docs_app" "$work/"
source "$here/offline_cargo.sh"
write_offline_cargo_config "$work"
cat >"$work/zolva.toml" <<TOML
targets = ["rust"]
output = "todo_client"
rust_crate_name = "todo_client"
rust_kernel = { path = "../zolva-rust" }
TOML
"$generator" --config "$work/zolva.toml" --from-json "$root/examples/todo/ir.kdl"
export CARGO_TARGET_DIR="$work/target"
(cd "$work/todo_client" && cargo clippy --offline -- -D warnings)
cd "$work/docs_app"
cargo run --offline
