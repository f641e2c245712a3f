#pragma once

#include <string_view>

#include "ir.hpp"

namespace zolva::emit {

// What every target decides the same way about the model: which functions get a module of their own,
// where it goes, which fields may be left out.

// A function outside every group that is not a form; the others are group members or forms.
bool has_call_module(const ir::ZolvaFunction& function);
// A function that names the groups it changes.
bool is_mutation(const ir::ZolvaFunction& function);
// "mutations" or "functions": the folder of a function's call module.
std::string_view call_folder(const ir::ZolvaFunction& function);
// A field that may be absent: neither required nor defaulted.
bool is_optional(const ir::StructField& field);

}  // namespace zolva::emit
