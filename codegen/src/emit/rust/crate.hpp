#pragma once

#include <string>
#include <vector>

// The Rust crate target; its factory `make_rust_crate` is declared in emit/target.hpp.
namespace zolva::emit::rust {

// A `mod.rs` declaring the modules in the order given.
std::string render_mod_file(const std::vector<std::string>& modules);

}  // namespace zolva::emit::rust
