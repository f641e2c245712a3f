#pragma once

#include <string>
#include <vector>

// The Rust crate target; its factory `make_rust_crate` is declared in emit/target.hpp.
namespace zolva::emit::rust {

// A `mod.rs` declaring the modules, sorted byte-wise (duplicates kept).
std::string emit_mod_file(std::vector<std::string> modules);

}  // namespace zolva::emit::rust
