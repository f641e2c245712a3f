#pragma once

#include <cstddef>
#include <vector>

#include "emit/python/shapes.hpp"
#include "ir.hpp"

namespace zolva::emit::python {

// The order types.py writes the model's named-type blocks in, as indices into the model's order. A
// module-level assignment is evaluated at import, so a `List` or `Alias` block that names a type
// declared further down is held back until every type it names has been written.
std::vector<std::size_t> block_order(const ir::NameMap<ir::NamedType>& types, const NameIndex& index);

}  // namespace zolva::emit::python
