#pragma once

#include <string>
#include <vector>

#include "emit/python/fields.hpp"
#include "emit/python/imports.hpp"
#include "emit/python/names.hpp"
#include "ir.hpp"

namespace zolva::emit::python {

// A class for a struct, else a module-level assignment of `value`.
struct TypeBlockView {
    std::string pascal;
    bool is_class = false;
    std::string config;  // the arguments of `ConfigDict`, empty when the class needs none
    std::vector<FieldView> fields;
    std::string value;
};

struct TypesView {
    HeadView head;
    std::vector<TypeBlockView> blocks;  // in the order they are written
};

// types.py imports only what its blocks use.
HeadView types_head(const ir::NameMap<ir::NamedType>& types);

TypesView types_view(HeadView head, const ir::NameMap<ir::NamedType>& types,
                     const std::vector<TypeNames>& names);

std::string render_types_module(const TypesView& view);

}  // namespace zolva::emit::python
