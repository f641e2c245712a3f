#pragma once

#include <string>
#include <string_view>

#include "ir.hpp"

namespace zolva::emit {

// The Python type expression of a shape; named types appear in their Pascal form.
std::string python_type(const ir::TypeShape& shape);

// `rust_ident` of the name as a valid Python identifier: without the "r#" prefix, and with a trailing
// "_" after a Python keyword.
std::string python_ident(std::string_view name);

}  // namespace zolva::emit
