/*
 * Turns the model's names into the Python names that the generated client writes. Casing and NFKC
 * come first, in `cased_nfkc`; `python_ident` then moves the result away from words that cannot
 * stand as written, and the two field variants build on it to keep a class body from hiding names
 * it needs. `type_names`, `group_names` and `call_names` apply these to one item and return the
 * results as a record. Those records hold references to the model's fields, parameters and
 * functions, so the model must outlive them.
 */
#include "emit/python/naming.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

#include "emit/casing.hpp"
#include "emit/code_points.hpp"
#include "emit/selection.hpp"
#include "emit/string_escape.hpp"
#include "emit/suffixed_words.hpp"

namespace zolva::emit::python {

namespace {

// By length, so that a name is compared with the keywords of its own length only.
constexpr std::array<std::string_view, 35> kPythonKeywords{
    "as",     "if",     "in",     "is",     "or",     "and",     "def",      "del",     "for",
    "not",    "try",    "None",   "True",   "elif",   "else",    "from",     "pass",    "with",
    "False",  "async",  "await",  "break",  "class",  "raise",   "while",    "yield",   "assert",
    "except", "global", "import", "lambda", "return", "finally", "continue", "nonlocal"};
constexpr auto kLength = [](std::string_view word) { return word.size(); };
// The binary search in `is_python_keyword` relies on this order; a keyword added out of length
// order would be missed there, so the build stops instead.
static_assert(std::ranges::is_sorted(kPythonKeywords, {}, kLength));

// "class" is compared with the eight words of length 5 only. A length that no keyword has, such as
// 1 or 9, gives an empty range, and the search then returns its end, hence false. Case counts:
// "None" is a keyword, "none" is not.
bool is_python_keyword(std::string_view text) {
    auto same_length = std::ranges::equal_range(kPythonKeywords, text.size(), {}, kLength);
    return std::ranges::find(same_length, text) != same_length.end();
}

// The public attributes of `BaseModel` that do not start with "model_".
constexpr std::array<std::string_view, 12> kBaseModelAttributes{
    "construct",           "copy",      "dict",      "from_orm", "json",
    "parse_file",          "parse_obj", "parse_raw", "schema",   "schema_json",
    "update_forward_refs", "validate"};

// The builtins that field annotations name; a class attribute of that name would hide them.
constexpr std::array<std::string_view, 5> kAnnotationBuiltins{"int", "float", "bool", "str", "list"};

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& words, std::string_view text) {
    return std::find(words.begin(), words.end(), text) != words.end();
}

bool shadows_base_model(std::string_view ident) {
    // pydantic keeps the prefix for its own methods, such as `model_dump`, so everything under it
    // is avoided rather than a list of names.
    return ident.starts_with("model_") || is_one_of(kBaseModelAttributes, ident);
}

// Unicode does not count "_" as XID_Start, but Python lets a name begin with it, so it is admitted
// by hand.
bool starts_python_identifier(UChar32 c) { return c == '_' || has_identifier_property(c, UCHAR_XID_START); }
bool continues_python_identifier(UChar32 c) {
    return c == '_' || has_identifier_property(c, UCHAR_XID_CONTINUE);
}

}  // namespace

std::string python_ident(std::string_view name) {
    // Python compares identifiers in NFKC, so two names that differ only there are one.
    std::string ident = cased_nfkc(name, snake_case);
    // An item is called alike in both clients, and these words Rust cannot write raw.
    if (is_suffixed_word(ident)) return ident + '_';
    // A name written raw stands for the plain name.
    if (ident.starts_with("r#")) ident.erase(0, 2);
    // The test has to follow the removal of "r#": "r#while" is in no table, but the "while" left
    // of it is, and becomes "while_".
    if (is_python_keyword(ident)) ident += '_';
    return ident;
}

std::string python_class_name(std::string_view type_name) { return cased_nfkc(type_name, pascal_case); }

// Whether the name was changed is judged against the raw name, after `python_ident`. A field "int"
// keeps its name, while "Int" is cased to "int", counts as renamed and becomes "int_". "json" and
// "model_id" get the "_" in either case, since they would hide something of `BaseModel`.
std::string python_field_ident(std::string_view name) {
    std::string ident = python_ident(name);
    const bool renamed = ident != name;
    if (shadows_base_model(ident) || (renamed && is_one_of(kAnnotationBuiltins, ident))) ident += '_';
    return ident;
}

// Without the `renamed` condition of `python_field_ident`, a field "int" becomes "int_" here
// though it stays "int" there. Callers must choose between the two by whether the field is
// declared with a value, as `type_names` does.
std::string python_optional_field_ident(std::string_view name) {
    std::string ident = python_ident(name);
    if (shadows_base_model(ident) || is_one_of(kAnnotationBuiltins, ident)) ident += '_';
    return ident;
}

// An empty result means that the identifier already is the wire name. For "userId" written as
// `user_id` the result is the text userId, escaped but without its quotes, which the writer has to
// add.
std::optional<std::string> wire_name(std::string_view name, std::string_view ident) {
    if (name == ident) return std::nullopt;
    return python_string_body(name);
}

void append_python_string_body(std::string& out, std::string_view text) {
    append_escaped(out, text, {.quote = '"'});
}

// Most names are ASCII words, told without asking for code points; a keyword is one of them.
bool is_python_identifier(std::string_view text) {
    if (is_ascii_word(text)) return !is_python_keyword(text);
    return is_identifier_text(text, starts_python_identifier, continues_python_identifier);
}

std::string python_string_body(std::string_view text) {
    std::string out;
    append_python_string_body(out, text);
    return out;
}

// Only a struct body fills `fields`; for other bodies it stays empty and `renamed` stays false.
// One differing field is enough to set `renamed` for the whole type.
TypeNames type_names(std::string_view name, const ir::NamedType& type) {
    TypeNames names{.pascal = python_class_name(name)};
    if (const auto* body = std::get_if<ir::body::Struct>(&type.value)) {
        names.fields.reserve(body->fields.size());
        for (const ir::StructField& field : body->fields) {
            std::string ident =
                is_optional(field) ? python_optional_field_ident(field.name) : python_field_ident(field.name);
            // The comparison must come before the next line, which moves `ident` away.
            names.renamed = names.renamed || ident != field.name;
            names.fields.push_back({field, std::move(ident)});
        }
    }
    return names;
}

// A group "user" gives `UserContextData`, `fetch_user_context` and `subscribe_user_context`.
// Parameters take plain `python_ident`, because method parameters hide no class attribute; members
// become fields of the data class and so take `python_field_ident`. `renamed` tells of members
// only, not of parameters.
ClientGroupNames group_names(const std::string& name, const ir::ZolvaContext& group,
                             std::span<const ir::ZolvaFunction* const> members) {
    const std::string snake = cased_nfkc(name, snake_case);
    ClientGroupNames names{.data = cased_nfkc(name, pascal_case) + "ContextData",
                           .fetch = "fetch_" + snake + "_context",
                           .subscribe = "subscribe_" + snake + "_context"};
    names.params.reserve(group.params.size());
    for (const auto& [param_name, param] : group.params)
        names.params.push_back({param_name, param, python_ident(param_name)});
    names.members.reserve(members.size());
    for (const ir::ZolvaFunction* function : members) {
        std::string ident = python_field_ident(function->name);
        names.renamed = names.renamed || ident != function->name;
        names.members.push_back({*function, std::move(ident)});
    }
    return names;
}

// The prefix keeps the method clear of the keywords, so no "_" is added: "getUser" gives
// `call_get_user`.
CallNames call_names(const ir::ZolvaFunction& function) {
    return {"call_" + cased_nfkc(function.name, snake_case)};
}

}  // namespace zolva::emit::python
