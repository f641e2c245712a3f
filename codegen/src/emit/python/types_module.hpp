#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "emit/python/fields.hpp"
#include "emit/python/imports.hpp"
#include "emit/python/plan.hpp"

namespace zolva::emit::python {

// A struct's class.
struct ClassView {
    std::string_view pascal;
    std::string_view config = {};  // the arguments of `ConfigDict`, empty when the class needs none
    std::vector<FieldView> fields = {};
};

// The module-level assignment of a `List`, `Enum` or `Alias` type.
struct AssignmentView {
    std::string_view pascal;
    std::string value;
};

using TypeBlockView = std::variant<ClassView, AssignmentView>;

struct TypesView {
    HeadView head;
    std::vector<TypeBlockView> blocks;  // in the order they are written
};

// What types.py binds before its blocks: its `__all__` and only the imports its blocks use.
HeadView types_head(const PackagePlan& plan);

TypesView types_view(const PackagePlan& plan, HeadView head);

std::string render_types_module(const TypesView& view);

}  // namespace zolva::emit::python
