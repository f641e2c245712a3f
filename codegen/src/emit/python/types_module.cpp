/*
 * Produces the module of the model's types in three steps. `types_head` works out the exports and
 * imports, `types_view` turns each record into a class or an assignment in the order given by
 * `block_order`, and `render_types_module` writes head and blocks into the template. A struct
 * becomes a `BaseModel` class; list, enumeration and alias bodies become assignments. The head is
 * derived from the records and not from the rendered text, so a change in what a block writes may
 * need a matching change in `types_head`.
 */
#include "emit/python/types_module.hpp"

#include <algorithm>
#include <utility>

#include "emit/banner.hpp"
#include "emit/inline_template.hpp"
#include "emit/python/block_order.hpp"
#include "emit/python/shapes.hpp"
#include "emit/python/type_printer.hpp"
#include "emit/render.hpp"
#include "emit/selection.hpp"

namespace zolva::emit::python {

namespace {

// The `__future__` import must precede the other imports, or Python rejects the module. It leaves
// field annotations unevaluated while a class is being defined, but does not cover the right side
// of an assignment, which runs at import; the names used there must already exist.
constexpr std::string_view kTypesModule = R"py(
# {{Banner}}

from __future__ import annotations

{{Head}}
{{Blocks}}
)py";

constexpr std::string_view kClass = R"py(
class {{Pascal}}(BaseModel):
    {{Fields}}
)py";

constexpr std::string_view kEmptyClass = R"py(
class {{Pascal}}(BaseModel):
    pass
)py";

constexpr InlineTemplate<2> kAssignment{R"py(
{{Pascal}} = {{Value}}
)py",
                                        {"Pascal", "Value"}};

// Whether the block of the type writes a `Literal`.
bool writes_literal(const ir::NamedType& type) {
    if (std::holds_alternative<ir::body::Enum>(type.value)) return true;
    if (const auto* body = std::get_if<ir::body::Struct>(&type.value))
        return std::ranges::any_of(
            body->fields, [](const ir::StructField& field) { return any_shape(field.shape, is_enum); });
    const ir::TypeShape* shape = import_time_shape(type);
    // References are not followed: a named enumeration writes its `Literal` in its own block,
    // where it is counted.
    return shape && any_shape(*shape, is_enum);
}

bool any_type(const std::vector<TypePlan>& types, bool (*test)(const ir::NamedType&)) {
    return std::ranges::any_of(types, [&](const TypePlan& type) { return test(type.type); });
}

FieldView field_view(const FieldName& field, const ClassNames& classes) {
    std::string type = python_type(field.field.shape, classes);
    const bool optional = is_optional(field.field);
    // An optional field of shape `str` becomes `str | None`. A shape that already ends in None,
    // such as `int | None`, is left alone, or it would read `int | None | None`.
    if (optional && !ends_in_none(field.field.shape)) type += kNoneSuffix;
    return {.ident = field.ident,
            .type = std::move(type),
            .optional = optional,
            .wire = wire_name(field.field.name, field.ident)};
}

ClassView class_view(const TypePlan& type, const ClassNames& classes) {
    ClassView view{.pascal = type.names.pascal};
    view.fields.reserve(type.names.fields.size());
    for (const FieldName& field : type.names.fields) view.fields.push_back(field_view(field, classes));
    // Derived from the finished field views, so it has to follow the loop.
    view.config = model_config(view.fields);
    return view;
}

// Not for structs, which `type_block_view` sends to `class_view`: the last branch takes anything
// that is neither list nor enumeration for an alias, and `std::get` would throw on a struct.
std::string assigned_value(const ir::NamedType& type, const ClassNames& classes) {
    std::string value;
    if (const auto* l = std::get_if<ir::body::List>(&type.value)) {
        // The body holds only the element's shape, so the brackets are written here: a list body
        // with element `int` gives `list[int]`.
        value = "list[";
        append_python_type(value, l->element, classes);
        value += ']';
    } else if (const auto* e = std::get_if<ir::body::Enum>(&type.value)) {
        append_literal_type(value, e->values);
    } else {
        append_python_type(value, std::get<ir::body::Alias>(type.value).target, classes);
    }
    return value;
}

TypeBlockView type_block_view(const TypePlan& type, const ClassNames& classes) {
    if (std::holds_alternative<ir::body::Struct>(type.type.value)) return class_view(type, classes);
    return AssignmentView{type.names.pascal, assigned_value(type.type, classes)};
}

struct BlockText {
    std::string& out;

    void operator()(const ClassView& block) const {
        // A Python class body needs at least one statement, so a struct without fields is written
        // with `pass`.
        if (block.fields.empty()) {
            render_into(out, kEmptyClass, {{"Pascal", block.pascal}});
            return;
        }
        auto fields = [&](std::string& text) { render_fields(text, block.config, block.fields); };
        render_into(out, kClass, {{"Pascal", block.pascal}, {"Fields", fields}});
    }
    void operator()(const AssignmentView& block) const { kAssignment.write(out, block.pascal, block.value); }
};

}  // namespace

HeadView types_head(const PackagePlan& plan) {
    HeadView head;
    head.exports.reserve(plan.types.size());
    for (const TypePlan& type : plan.types) head.exports.push_back(type.names.pascal);
    // `Literal` is imported only when some block writes one, so a model without enumerations gets
    // no `typing` line.
    if (any_type(plan.types, writes_literal)) head.groups.push_back({inline_import("typing", {"Literal"})});
    std::vector<std::string_view> pydantic;
    if (any_type(plan.types, is_struct)) pydantic.emplace_back("BaseModel");
    // One renamed field anywhere brings in both names. They do not appear without `BaseModel`,
    // because `type_names` sets `renamed` for structs only.
    if (std::ranges::any_of(plan.types, [](const TypePlan& type) { return type.names.renamed; }))
        pydantic.insert(pydantic.end(), {"ConfigDict", "Field"});
    // A model of enumerations and lists alone leaves the list empty, and the module then does not
    // import pydantic.
    if (!pydantic.empty()) head.groups.push_back({inline_import("pydantic", std::move(pydantic))});
    return head;
}

TypesView types_view(const PackagePlan& plan, HeadView head) {
    const ClassNames classes{plan.index, plan.types};
    TypesView view{std::move(head), {}};
    const std::vector<std::size_t> order = block_order(plan.types, plan.index);
    view.blocks.reserve(order.size());
    // `order` holds places in `plan.types`, not names, so the blocks may stand in another order
    // than the exports, which keep that of the plan.
    for (std::size_t place : order) view.blocks.push_back(type_block_view(plan.types[place], classes));
    return view;
}

std::string render_types_module(const TypesView& view) {
    auto head = [&](std::string& out) { render_head(out, view.head); };
    // Each block follows an empty line.
    auto blocks = [&](std::string& out) {
        // The views are rendered as they come; the order was settled in `types_view`.
        for (const TypeBlockView& block : view.blocks) {
            out += '\n';
            std::visit(BlockText{out}, block);
        }
    };
    return render(kTypesModule, {{"Banner", kBanner}, {"Head", head}, {"Blocks", blocks}});
}

}  // namespace zolva::emit::python
