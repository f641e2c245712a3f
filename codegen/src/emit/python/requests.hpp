#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "emit/python/plan.hpp"
#include "emit/python/shapes.hpp"
#include "ir.hpp"

namespace zolva::emit::python {

// What a call method sends and how it reads what comes back.

// Per type, in model order: whether a dump of its values reaches a model, and whether it reaches a field
// with a wire name of its own.
struct Dumped {
    std::vector<bool> models;
    std::vector<bool> renamed;
};

Dumped dumped_inputs(const std::vector<TypePlan>& types, const NameIndex& index);

// Where a function's named input and its output stand among the types.
struct FunctionTypes {
    std::size_t input = kUndeclared;  // also when it names none
    std::size_t output = kUndeclared;
};

FunctionTypes function_types(const ir::ZolvaFunction& function, const NameIndex& index);

// Whether a call method goes through pydantic's `TypeAdapter`: its input or output is a declared `List`,
// `Enum` or `Alias` type, whose values are no models.
bool needs_adapter(const std::vector<TypePlan>& types, const FunctionTypes& typed);

// What the call method passes to the binding; `input` is the class of its argument.
std::string call_args(const std::vector<TypePlan>& types, const Dumped& dumped,
                      const ir::ZolvaFunction& function, const FunctionTypes& typed,
                      const std::string& input);

// A group with a parameter that is not required: one the caller does not pass is left out of the request
// (an explicit None is sent).
bool leaves_out_params(const ir::ZolvaContext& context);

// What the call method returns, made from `raw`; `out` is the class of the output.
std::string return_expr(const std::vector<TypePlan>& types, const ir::ZolvaFunction& function,
                        const FunctionTypes& typed, const std::string& out);

}  // namespace zolva::emit::python
