/*
 * Writes shapes as Python type expressions, appending to one string throughout.
 * `append_python_type` visits a shape with `PythonTypeOf`, whose handlers call it again for nested
 * shapes, so a list of optional strings becomes `list[str | None]`. Class names come from the
 * records through `ClassNames`.
 */
#include "emit/python/type_printer.hpp"

#include <utility>

#include "emit/python/naming.hpp"
#include "join.hpp"

namespace zolva::emit::python {

namespace {

struct PythonTypeOf {
    std::string& out;
    const ClassNames& classes;
    void operator()(const ir::shape::Primitive& p) const { out += primitive_type(p.primitive); }
    // Follows the same rule as `class_name`, but appends the recorded name directly instead of
    // returning a copy. An undeclared type is still written, under the name its class would have.
    void operator()(const ir::shape::Ref& r) const {
        if (auto found = classes.index.find(r.name); found != classes.index.end())
            out += classes.types[found->second].names.pascal;
        else
            out += python_class_name(r.name);
    }
    void operator()(const ir::shape::List& l) const {
        out += "list[";
        append_python_type(out, *l.element, classes);
        out += ']';
    }
    // No parentheses are needed around a union inside: an optional of `int | str` reads `int | str
    // | None`, which Python takes as one flat union.
    void operator()(const ir::shape::Optional& o) const {
        append_python_type(out, *o.inner, classes);
        out += kNoneSuffix;
    }
    void operator()(const ir::shape::Enum& e) const { append_literal_type(out, e.values); }
    void operator()(const ir::shape::Union& u) const {
        join_into(out, u.members, " | ", [&](std::string& text, const ir::TypeShape& member) {
            append_python_type(text, member, classes);
        });
    }
};

}  // namespace

std::string_view primitive_type(ir::Primitive primitive) {
    switch (primitive.kind) {
        case ir::Primitive::Integer:
            return "int";
        case ir::Primitive::Number:
            return "float";
        case ir::Primitive::Boolean:
            return "bool";
        case ir::Primitive::String:
            return "str";
    }
    // Reaching this is undefined behaviour, so a new kind of primitive needs its own case above.
    std::unreachable();
}

void append_literal_type(std::string& out, const std::vector<std::string>& values) {
    out += "Literal[";
    join_into(out, values, ", ", [](std::string& text, const std::string& value) {
        // `append_python_string_body` escapes the inside only, so the quotes are added here: the
        // values a and b give `Literal["a", "b"]`.
        text += '"';
        append_python_string_body(text, value);
        text += '"';
    });
    out += ']';
}

std::string class_name(const ClassNames& classes, std::string_view type) {
    auto found = classes.index.find(type);
    if (found == classes.index.end()) return python_class_name(type);
    return classes.types[found->second].names.pascal;
}

void append_python_type(std::string& out, const ir::TypeShape& shape, const ClassNames& classes) {
    std::visit(PythonTypeOf{out, classes}, shape.value);
}

std::string python_type(const ir::TypeShape& shape, const ClassNames& classes) {
    std::string out;
    append_python_type(out, shape, classes);
    return out;
}

}  // namespace zolva::emit::python
