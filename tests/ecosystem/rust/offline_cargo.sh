# Sourced by the Rust checks: cargo below the folder $1 builds offline, on the crates of Debian's registry.
write_offline_cargo_config() {
    mkdir -p "$1/.cargo"
    cat >"$1/.cargo/config.toml" <<TOML
[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "/usr/share/cargo/registry"

[net]
offline = true
TOML
}
