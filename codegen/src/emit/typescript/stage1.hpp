#pragma once

#include <string>
#include <string_view>

#include "emit/typescript/naming.hpp"
#include "ir.hpp"

namespace zolva::emit::typescript {

// The TypeScript type text of a shape. A list whose element text holds " | " groups the element,
// "(A | B)[]", so the brackets apply to the whole union.
std::string ts_type_expression(const ir::TypeShape& shape, const TypeRenames& renames);

// The declaration of a named type as the types module writes it, without a line break of its own; a
// renamed type is declared under its local name and exported under its own.
std::string ts_type_declaration(std::string_view name, const ir::NamedType& type, const TypeRenames& renames);

}  // namespace zolva::emit::typescript
