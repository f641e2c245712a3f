#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "emit/python/fields.hpp"
#include "emit/python/imports.hpp"
#include "emit/python/names.hpp"
#include "emit/python/shapes.hpp"
#include "ir.hpp"

namespace zolva::emit::python {

// A class for a struct, else a module-level assignment of `value`.
struct TypeBlockView {
    std::string_view pascal;
    bool is_class = false;
    std::string_view config;  // the arguments of `ConfigDict`, empty when the class needs none
    std::vector<FieldView> fields;
    std::string value;
};

// The module's head and the order of its blocks; a block's view is made as the block is written, so
// that no more than one is held.
struct TypesView {
    HeadView head;
    const ir::NameMap<ir::NamedType>* types;
    const std::vector<TypeNames>* names;
    const NameIndex* index;
    std::vector<std::size_t> order;  // the blocks, in the order they are written
};

// types.py imports only what its blocks use.
HeadView types_head(const ir::NameMap<ir::NamedType>& types, const std::vector<TypeNames>& names);

TypesView types_view(const HeadView& head, const ir::NameMap<ir::NamedType>& types, const NameIndex& index,
                     const std::vector<TypeNames>& names);

std::string render_types_module(const TypesView& view);

}  // namespace zolva::emit::python
