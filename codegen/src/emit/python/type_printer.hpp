#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "emit/python/plan.hpp"
#include "emit/python/shapes.hpp"
#include "ir.hpp"

namespace zolva::emit::python {

// What makes a type expression admit None.
constexpr std::string_view kNoneSuffix = " | None";

std::string_view primitive_type(ir::Primitive primitive);

// The class names a type expression writes: the model's own, found by type name in the records, so that
// they are not formed again for every naming.
struct ClassNames {
    const NameIndex& index;
    const std::vector<TypePlan>& types;
};

// The class of a type: its record's, or for a type the model does not declare, formed here.
std::string class_name(const ClassNames& classes, std::string_view type);

// The Python type expression of a shape; named types appear in their Pascal form, enumeration values
// as escaped string literals.
std::string python_type(const ir::TypeShape& shape, const ClassNames& classes);
void append_python_type(std::string& out, const ir::TypeShape& shape, const ClassNames& classes);

// `Literal[…]` of the values.
void append_literal_type(std::string& out, const std::vector<std::string>& values);

}  // namespace zolva::emit::python
