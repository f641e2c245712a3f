#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ir.hpp"

namespace zolva::emit::python {

// What makes a type expression admit None.
constexpr std::string_view kNoneSuffix = " | None";

std::string_view primitive_type(ir::Primitive primitive);

// The Python type expression of a shape; named types appear in their Pascal form, enumeration values
// as escaped string literals.
std::string python_type(const ir::TypeShape& shape);
void append_python_type(std::string& out, const ir::TypeShape& shape);

// `Literal[…]` of the values.
void append_literal_type(std::string& out, const std::vector<std::string>& values);

}  // namespace zolva::emit::python
