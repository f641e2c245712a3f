#pragma once

#include <cstddef>
#include <vector>

#include "emit/python/plan.hpp"
#include "emit/python/shapes.hpp"

namespace zolva::emit::python {

// The order types.py writes the named types' blocks in, as places among the types. A module-level
// assignment is evaluated at import, so a `List` or `Alias` block that names a type declared further down
// is held back until every type it names has been written.
std::vector<std::size_t> block_order(const std::vector<TypePlan>& types, const NameIndex& index);

}  // namespace zolva::emit::python
