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
Result<TypeShape> parse_type_shape(const kdl::Node& node);

}  // namespace zolva::ir
