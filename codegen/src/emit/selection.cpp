/*
 * Sorts the model's functions, fields and targets by simple tests on their data, so that emitters
 * share one answer. The folder of a call follows from whether the function lists anything it
 * affects.
 */
#include "emit/selection.hpp"

#include <algorithm>

#include "emit/target.hpp"

namespace zolva::emit {

bool has_call_module(const ir::ZolvaFunction& function) { return !function.context && !function.is_form; }

bool is_mutation(const ir::ZolvaFunction& function) { return !function.affects.empty(); }

std::string_view call_folder(const ir::ZolvaFunction& function) {
    return is_mutation(function) ? "mutations" : "functions";
}

bool is_optional(const ir::StructField& field) { return !field.required && !field.default_value; }

std::vector<std::string_view> adapters_in(std::span<const std::string> targets) {
    std::vector<std::string_view> adapters;
    // Walking the registry instead of the list gives registry order and drops repeats; a listed
    // name that is not registered is ignored.
    for (const TargetEntry& entry : registered_targets())
        if (entry.implies_first == "stage1" && std::ranges::find(targets, entry.name) != targets.end())
            adapters.push_back(entry.name);
    return adapters;
}

}  // namespace zolva::emit
