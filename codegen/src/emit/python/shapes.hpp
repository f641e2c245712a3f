#pragma once

#include <cstddef>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ir.hpp"

namespace zolva::emit::python {

// What the Python modules ask of the model's shapes and bodies.

// The names of the types a shape refers to, in order, with repeats.
void collect_refs(const ir::TypeShape& shape, std::vector<std::string_view>& out);
// The names a body refers to: its fields' shapes, or the shape it evaluates.
void collect_body_refs(const ir::NamedType& type, std::vector<std::string_view>& out);

// Where each type stands among the types, by its name.
using NameIndex = std::unordered_map<std::string_view, std::size_t>;

// The place of a name the model does not declare.
constexpr std::size_t kUndeclared = std::numeric_limits<std::size_t>::max();
std::size_t type_place(const NameIndex& index, std::string_view name);

// Whether `test` holds for the shape or for a shape nested in it.
bool any_shape(const ir::TypeShape& shape, bool (*test)(const ir::TypeShape&));
bool is_enum(const ir::TypeShape& shape);
// An enumeration or union without members.
bool is_empty_choice(const ir::TypeShape& shape);

// Whether the shape's type expression ends in None: an optional, or a union whose last member does.
bool ends_in_none(const ir::TypeShape& shape);

bool is_struct(const ir::NamedType& type);
// The shape a `List` or `Alias` block evaluates at import, or null for classes and enumerations.
const ir::TypeShape* import_time_shape(const ir::NamedType& type);

}  // namespace zolva::emit::python
