/*
 * Answers questions about the model's shapes and bodies by testing which alternative each one
 * holds. `collect_refs`, `any_shape` and `ends_in_none` recurse into nested shapes, and
 * `collect_body_refs` starts such a walk from a body. The walks stop at a reference without
 * entering the type it names, so a type that refers to itself cannot make them loop.
 */
#include "emit/python/shapes.hpp"

#include <algorithm>

namespace zolva::emit::python {

// Appends without clearing `out`, so a caller that reuses the vector must empty it first. A union
// of A and a list of A adds A twice.
void collect_refs(const ir::TypeShape& shape, std::vector<std::string_view>& out) {
    if (const auto* ref = std::get_if<ir::shape::Ref>(&shape.value)) {
        out.push_back(ref->name);
    } else if (const auto* list = std::get_if<ir::shape::List>(&shape.value)) {
        collect_refs(*list->element, out);
    } else if (const auto* optional = std::get_if<ir::shape::Optional>(&shape.value)) {
        collect_refs(*optional->inner, out);
    } else if (const auto* union_shape = std::get_if<ir::shape::Union>(&shape.value)) {
        for (const auto& member : union_shape->members) collect_refs(member, out);
    }
}

void collect_body_refs(const ir::NamedType& type, std::vector<std::string_view>& out) {
    if (const auto* s = std::get_if<ir::body::Struct>(&type.value)) {
        for (const auto& field : s->fields) collect_refs(field.shape, out);
    } else if (const ir::TypeShape* shape = import_time_shape(type)) {
        // An enumeration has no such shape and adds nothing.
        collect_refs(*shape, out);
    }
}

bool any_shape(const ir::TypeShape& shape, bool (*test)(const ir::TypeShape&)) {
    if (test(shape)) return true;
    if (const auto* list = std::get_if<ir::shape::List>(&shape.value)) return any_shape(*list->element, test);
    if (const auto* optional = std::get_if<ir::shape::Optional>(&shape.value))
        return any_shape(*optional->inner, test);
    if (const auto* u = std::get_if<ir::shape::Union>(&shape.value))
        return std::ranges::any_of(u->members,
                                   [&](const ir::TypeShape& member) { return any_shape(member, test); });
    return false;
}

bool is_enum(const ir::TypeShape& shape) { return std::holds_alternative<ir::shape::Enum>(shape.value); }

// Looks at the outermost shape only: a list of an empty enumeration gives false. `any_shape` can
// carry the test inward.
bool is_empty_choice(const ir::TypeShape& shape) {
    if (const auto* e = std::get_if<ir::shape::Enum>(&shape.value)) return e->values.empty();
    if (const auto* u = std::get_if<ir::shape::Union>(&shape.value)) return u->members.empty();
    return false;
}

bool ends_in_none(const ir::TypeShape& shape) {
    if (std::holds_alternative<ir::shape::Optional>(shape.value)) return true;
    const auto* u = std::get_if<ir::shape::Union>(&shape.value);
    // The emptiness test must stand before `back()`, which is undefined on an empty vector. Only
    // the last member decides: `str | None | int` does not end in None, `int | str | None` does.
    return u && !u->members.empty() && ends_in_none(u->members.back());
}

bool is_struct(const ir::NamedType& type) { return std::holds_alternative<ir::body::Struct>(type.value); }

// The pointer leads into `type` and is valid only as long as that is.
const ir::TypeShape* import_time_shape(const ir::NamedType& type) {
    if (const auto* list = std::get_if<ir::body::List>(&type.value)) return &list->element;
    if (const auto* alias = std::get_if<ir::body::Alias>(&type.value)) return &alias->target;
    return nullptr;
}

// `kUndeclared` is the largest `std::size_t`, so a caller must compare with it before using the
// result as an index.
std::size_t type_place(const NameIndex& index, std::string_view name) {
    auto found = index.find(name);
    return found == index.end() ? kUndeclared : found->second;
}

}  // namespace zolva::emit::python
