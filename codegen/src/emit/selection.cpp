/*
 * Stateless questions about the model; the folder choice goes through is_mutation, so the two
 * cannot disagree.
 */
#include "emit/selection.hpp"

namespace zolva::emit {

bool has_call_module(const ir::ZolvaFunction& function) { return !function.context && !function.is_form; }

bool is_mutation(const ir::ZolvaFunction& function) { return !function.affects.empty(); }

// Does not ask has_call_module: a form with empty `affects` still gives "functions".
std::string_view call_folder(const ir::ZolvaFunction& function) {
    return is_mutation(function) ? "mutations" : "functions";
}

bool is_optional(const ir::StructField& field) { return !field.required && !field.default_value; }

}  // namespace zolva::emit
