#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "emit/python/names.hpp"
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

Dumped dumped_inputs(const ir::NameMap<ir::NamedType>& types, const NameIndex& index,
                     const std::vector<TypeNames>& names);

// Where a function's named input and its output stand in the model's order of types, looked up once.
struct FunctionTypes {
    std::size_t input = kUndeclared;  // also when it names none
    std::size_t output = kUndeclared;
};

// Per function, in model order.
std::vector<FunctionTypes> function_types(const std::vector<ir::ZolvaFunction>& functions,
                                          const NameIndex& index);

// Whether the call method of the function goes through pydantic's `TypeAdapter`: its input or output is
// a declared `List`, `Enum` or `Alias` type, whose values are no models.
bool needs_adapter(const ir::NameMap<ir::NamedType>& types, const ir::ZolvaFunction& function,
                   const FunctionTypes& typed);

// What the call method passes to the binding; `input` is the class of its argument.
std::string call_args(const ir::NameMap<ir::NamedType>& types, const Dumped& dumped,
                      const ir::ZolvaFunction& function, const FunctionTypes& typed,
                      const std::string& input);

// A group with a parameter that is not required: one the caller does not pass is left out of the request
// (an explicit None is sent).
bool leaves_out_params(const ir::ZolvaContext& context);

// What the call method returns, made from `raw`; `out` is the class of the output.
std::string return_expr(const ir::NameMap<ir::NamedType>& types, const ir::ZolvaFunction& function,
                        const FunctionTypes& typed, const std::string& out);

}  // namespace zolva::emit::python
