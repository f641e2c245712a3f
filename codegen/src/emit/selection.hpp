#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ir.hpp"

namespace zolva::emit {

// What every target decides the same way about the model: which functions get a module of their own,
// where it goes, which fields may be left out, which targets are framework adapters.

// A function outside every group that is not a form; the others are group members or forms.
bool has_call_module(const ir::ZolvaFunction& function);
// A function that names the groups it changes.
bool is_mutation(const ir::ZolvaFunction& function);
// "mutations" or "functions": the folder of a function's call module.
std::string_view call_folder(const ir::ZolvaFunction& function);
// A field that may be absent: neither required nor defaulted.
bool is_optional(const ir::StructField& field);

// The framework adapters (the targets that imply stage 1) the target list names, in the order the
// index re-exports them, each once.
std::vector<std::string_view> adapters_in(std::span<const std::string> targets);

}  // namespace zolva::emit
