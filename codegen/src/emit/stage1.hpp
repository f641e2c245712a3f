#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "error.hpp"
#include "ir.hpp"

namespace zolva::emit {

// The declared types whose names no declaration may take (string, class, …), each with the local name
// its module declares it under.
using TypeRenames = std::unordered_map<std::string_view, std::string>;

// Checks that every type a module declares can be exported under its name, and that no two take one
// local name.
Result<TypeRenames> declared_type_renames(std::span<const std::string_view> names, std::string_view module);

// The TypeScript type text of a shape. A list whose element text holds " | " groups the element,
// "(A | B)[]", so the brackets apply to the whole union.
std::string ts_type_expression(const ir::TypeShape& shape, const TypeRenames& renames);

// The declaration of a named type as the types module writes it, without a line break of its own; a
// renamed type is declared under its local name and exported under its own.
std::string ts_type_declaration(std::string_view name, const ir::NamedType& type, const TypeRenames& renames);

}  // namespace zolva::emit
