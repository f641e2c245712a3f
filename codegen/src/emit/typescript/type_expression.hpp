#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "emit/typescript/naming.hpp"
#include "ir.hpp"

// How a type shape is written as a TypeScript type expression.
namespace zolva::emit::typescript {

std::string_view ts_primitive(ir::Primitive primitive);

// Whether the expression of a shape writes alternatives (" | " between parts): a union or enumeration
// of two or more, an optional, and what shows one of these as it stands (a one-member union, a list of
// one). A list groups such an element, "(A | B)[]", so that the brackets apply to the whole.
bool writes_alternatives(const ir::TypeShape& shape);

// The TypeScript type text of a shape; a renamed type is named by its local name.
void append_type_expression(std::string& out, const ir::TypeShape& shape, const TypeRenames& renames);

// The text of a list of `element`, and of an enumeration of string values.
void append_list_type(std::string& out, const ir::TypeShape& element, const TypeRenames& renames);
void append_enum_type(std::string& out, const std::vector<std::string>& values);

}  // namespace zolva::emit::typescript
