#pragma once

#include <string>

#include "ir.hpp"

namespace zolva::emit::python {

// The Python type expression of a shape; named types appear in their Pascal form, enumeration values
// as escaped string literals.
std::string python_type(const ir::TypeShape& shape);

}  // namespace zolva::emit::python
