#pragma once

#include <string>
#include <string_view>

#include "error.hpp"
#include "ir.hpp"
#include "kdl/document.hpp"

namespace zolva::ir {

// Builds the model from a whole IR document, or fails naming the offending node.
Result<ZolvaIR> parse_ir(std::string_view text);

// The node's first argument as a string.
Result<std::string> first_string_arg(const kdl::Node& node);

// An item of the document as messages name it, within the item that holds it: field "id" of type "User".
struct Owner {
    std::string_view kind;
    std::string_view name;
    const Owner* holder = nullptr;
};
std::string describe(const Owner& owner);

// One type-shape node of `owner`, which a message about a value in it names.
Result<TypeShape> parse_type_shape(const kdl::Node& node, const Owner& owner);

}  // namespace zolva::ir
