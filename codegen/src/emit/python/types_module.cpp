/*
 * Writes the Python module that declares the model's types: pydantic classes for structs and plain
 * assignments for lists, enumerations and aliases. `types_head` works out the imports,
 * `types_view` adds the exports and the block order to a copy of that head, and
 * `render_types_module` then builds and prints one block view at a time. The postponed annotations
 * cover only the classes; an assignment's value is evaluated at import, so blocks must be written
 * in the order held by the view and not in model order.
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

// What a block's line usually takes beyond the names it holds; a module reserves room by it.
constexpr std::size_t kLineRoom = 24;

// Whether the block of the type writes a `Literal`.
bool writes_literal(const ir::NamedType& type) {
    // An `Enum` body is printed as a `Literal`. In classes and assignments a nested enumeration
    // counts too, such as one inside a list, but a `Ref` to an enumeration type does not, since
    // only its name is printed there.
    if (std::holds_alternative<ir::body::Enum>(type.value)) return true;
    if (const auto* body = std::get_if<ir::body::Struct>(&type.value))
        return std::ranges::any_of(
            body->fields, [](const ir::StructField& field) { return any_shape(field.shape, is_enum); });
    const ir::TypeShape* shape = import_time_shape(type);
    return shape && any_shape(*shape, is_enum);
}

bool any_type(const ir::NameMap<ir::NamedType>& types, bool (*test)(const ir::NamedType&)) {
    return std::any_of(types.begin(), types.end(), [&](const auto& entry) { return test(entry.second); });
}

FieldView field_view(const ir::StructField& field, std::string_view ident, const ClassNames& classes) {
    std::string type = python_type(field.shape, classes);
    bool optional = is_optional(field);
    // An optional field must admit None, but a shape that already ends in it gets no second one:
    // String becomes `str | None`, and Optional String stays `str | None`.
    if (optional && !ends_in_none(field.shape)) type += kNoneSuffix;
    return FieldView{ident, std::move(type), optional, wire_name(field.name, ident)};
}

std::vector<FieldView> field_views(const ir::body::Struct& body, const std::vector<std::string>& idents,
                                   const ClassNames& classes) {
    std::vector<FieldView> fields;
    fields.reserve(body.fields.size());
    // `idents` runs parallel to the body's fields and must hold an entry for each of them.
    for (std::size_t i = 0; i < body.fields.size(); ++i)
        fields.push_back(field_view(body.fields[i], idents[i], classes));
    return fields;
}

std::string assigned_value(const ir::NamedType& type, const ClassNames& classes) {
    std::string value;
    if (const auto* l = std::get_if<ir::body::List>(&type.value)) {
        value = "list[";
        append_python_type(value, l->element, classes);
        value += ']';
    } else if (const auto* e = std::get_if<ir::body::Enum>(&type.value)) {
        append_literal_type(value, e->values);
    } else {
        // A struct must not get here: `std::get` throws when the body is anything but an `Alias`.
        append_python_type(value, std::get<ir::body::Alias>(type.value).target, classes);
    }
    return value;
}

TypeBlockView type_block_view(const ir::NamedType& type, const TypeNames& names, const ClassNames& classes) {
    TypeBlockView view{names.pascal, false, "", {}, {}};
    if (const auto* body = std::get_if<ir::body::Struct>(&type.value)) {
        view.is_class = true;
        view.fields = field_views(*body, names.fields, classes);
        // The configuration is worked out from the finished fields, so they have to be filled
        // first.
        view.config = model_config(view.fields);
    } else {
        view.value = assigned_value(type, classes);
    }
    return view;
}

void render_type_block(std::string& out, const TypeBlockView& block) {
    if (!block.is_class) {
        kAssignment.write(out, block.pascal, block.value);
    } else if (block.fields.empty()) {
        render_into(out, kEmptyClass, {{"Pascal", block.pascal}});
    } else {
        auto fields = [&](std::string& text) { render_fields(text, block.config, block.fields); };
        render_into(out, kClass, {{"Pascal", block.pascal}, {"Fields", fields}});
    }
}

// A little more than the module's length, so that its text is written without growing.
std::size_t module_size(const TypesView& view) {
    std::size_t size = kTypesModule.size() + kBanner.size() + head_size(view.head);
    auto names = view.names->begin();
    for (const auto& [name, type] : *view.types) {
        size += names->pascal.size() + 2 * kLineRoom;
        // Each value is counted with its two quotes and the comma and space that separate it from
        // the next: `red` takes 7 bytes.
        if (const auto* e = std::get_if<ir::body::Enum>(&type.value))
            for (const std::string& value : e->values) size += value.size() + 4;
        for (const std::string& field : names->fields) size += field.size() + kLineRoom;
        ++names;
    }
    return size;
}

}  // namespace

HeadView types_head(const ir::NameMap<ir::NamedType>& types, const std::vector<TypeNames>& names) {
    HeadView head;
    if (any_type(types, writes_literal)) head.groups.push_back({inline_import("typing", {"Literal"})});
    std::vector<std::string_view> pydantic;
    if (any_type(types, is_struct)) pydantic.emplace_back("BaseModel");
    // One type marked `renamed` is enough to bring in both names for the whole module.
    if (std::ranges::any_of(names, &TypeNames::renamed))
        pydantic.insert(pydantic.end(), {"ConfigDict", "Field"});
    if (!pydantic.empty()) head.groups.push_back({inline_import("pydantic", std::move(pydantic))});
    return head;
}

TypesView types_view(const HeadView& head, const ir::NameMap<ir::NamedType>& types, const NameIndex& index,
                     const std::vector<TypeNames>& names) {
    // The view points to `types`, `names` and `index`, so all three must outlive it. The head is
    // copied, so the exports added below do not reach the caller's.
    TypesView view{head, &types, &names, &index, block_order(types, index)};
    view.head.exports.reserve(names.size());
    // Exports follow the model's order, while the blocks follow `view.order`.
    for (const TypeNames& type : names) view.head.exports.push_back(type.pascal);
    return view;
}

std::string render_types_module(const TypesView& view) {
    auto head = [&](std::string& out) { render_head(out, view.head); };
    const ClassNames classes{*view.index, *view.names};
    // Each block follows an empty line.
    auto blocks = [&](std::string& out) {
        for (std::size_t i : view.order) {
            out += '\n';
            // The same place picks the type and its names, so the two containers must be in the
            // same order.
            render_type_block(out,
                              type_block_view((view.types->begin() + i)->second, (*view.names)[i], classes));
        }
    };
    return render_in_room(module_size(view), kTypesModule,
                          {{"Banner", kBanner}, {"Head", head}, {"Blocks", blocks}});
}

}  // namespace zolva::emit::python
