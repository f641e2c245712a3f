/*
 * Writes a type shape as TypeScript text, appended to the caller's string. One visitor writes the
 * text and recurses through append_type_expression, so nested shapes share one output and one
 * table of renames. The other visitor writes nothing and tells whether the text would hold
 * alternatives; append_list_type asks it before writing an element. The two have to agree: a shape
 * that writes a separator unreported would lose its parentheses inside a list.
 */
#include "emit/typescript/type_expression.hpp"

#include <utility>
#include <variant>

#include "join.hpp"

namespace zolva::emit::typescript {

namespace {

// No alternatives at all is the type without values.
constexpr std::string_view kNoAlternatives = "never";
constexpr std::string_view kAlternativeSeparator = " | ";

struct AlternativesTest {
    bool operator()(const ir::shape::Primitive&) const { return false; }
    bool operator()(const ir::shape::Ref&) const { return false; }
    // The element's answer is the list's, so a list of lists of optional strings is written
    // ((string | null)[])[].
    bool operator()(const ir::shape::List& l) const { return writes_alternatives(*l.element); }
    bool operator()(const ir::shape::Optional&) const { return true; }
    bool operator()(const ir::shape::Enum& e) const { return e.values.size() > 1; }
    bool operator()(const ir::shape::Union& u) const {
        // A single member is written alone, without a separator, so its own answer counts.
        return u.members.size() > 1 || (u.members.size() == 1 && writes_alternatives(u.members.front()));
    }
};

void append_union(std::string& out, const std::vector<ir::TypeShape>& members, const TypeRenames& renames) {
    if (members.empty()) out += kNoAlternatives;
    join_into(out, members, kAlternativeSeparator, [&](std::string& text, const ir::TypeShape& member) {
        append_type_expression(text, member, renames);
    });
}

struct ShapeWriter {
    std::string& out;
    const TypeRenames& renames;
    void operator()(const ir::shape::Primitive& p) const { out += ts_primitive(p.primitive); }
    void operator()(const ir::shape::Ref& r) const {
        auto renamed = renames.find(r.name);
        out += renamed == renames.end() ? r.name : renamed->second;
    }
    void operator()(const ir::shape::List& l) const { append_list_type(out, *l.element, renames); }
    void operator()(const ir::shape::Optional& o) const {
        // The inner text needs no parentheses: an optional union of A and B becomes A | B | null,
        // which means the same flat or nested.
        append_type_expression(out, *o.inner, renames);
        out += kAlternativeSeparator;
        out += "null";
    }
    void operator()(const ir::shape::Enum& e) const { append_enum_type(out, e.values); }
    void operator()(const ir::shape::Union& u) const { append_union(out, u.members, renames); }
};

}  // namespace

std::string_view ts_primitive(ir::Primitive primitive) {
    switch (primitive.kind) {
        case ir::Primitive::Integer:
        case ir::Primitive::Number:
            return "number";
        case ir::Primitive::Boolean:
            return "boolean";
        case ir::Primitive::String:
            return "string";
    }
    // Each kind returns above. A new kind needs its own case, since reaching this line is
    // undefined behaviour and not an error.
    std::unreachable();
}

bool writes_alternatives(const ir::TypeShape& shape) { return std::visit(AlternativesTest{}, shape.value); }

void append_type_expression(std::string& out, const ir::TypeShape& shape, const TypeRenames& renames) {
    std::visit(ShapeWriter{out, renames}, shape.value);
}

void append_list_type(std::string& out, const ir::TypeShape& element, const TypeRenames& renames) {
    // Without the parentheses, string | null[] would mean a string or an array of nulls.
    const bool grouped = writes_alternatives(element);
    if (grouped) out += '(';
    append_type_expression(out, element, renames);
    if (grouped) out += ')';
    out += "[]";
}

void append_enum_type(std::string& out, const std::vector<std::string>& values) {
    if (values.empty()) out += kNoAlternatives;
    join_into(out, values, kAlternativeSeparator,
              [](std::string& text, const std::string& value) { text += double_quoted(value); });
}

}  // namespace zolva::emit::typescript
