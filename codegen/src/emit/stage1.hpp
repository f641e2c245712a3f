#pragma once

#include <string>

#include "ir.hpp"

namespace zolva::emit {

// The TypeScript type text of a shape. A list whose element text holds " | " groups the element,
// "(A | B)[]", so the brackets apply to the whole union.
std::string ts_type_expression(const ir::TypeShape& shape);

}  // namespace zolva::emit
