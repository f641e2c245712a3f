#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emit/claims.hpp"
#include "error.hpp"
#include "ir.hpp"

namespace zolva::emit::python {

// `snake_case` of the name, so that the Python client and the Rust crate call an item alike: a word that
// Rust cannot write raw (self, Self, crate, super, extern) gets a trailing "_" in both; otherwise a leading
// "r#", which Python cannot write, is dropped, and a Python keyword gets a trailing "_".
std::string python_ident(std::string_view name);

// The class name of a type: its Pascal form.
std::string python_class_name(std::string_view type_name);

// The identifier of a model field or member declared without a value: `python_ident`, with a trailing "_"
// where the name would shadow a `BaseModel` attribute, or a builtin that the annotations of its class may
// name when it is not the wire name.
std::string python_field_ident(std::string_view name);
// The same for a field declared with a value ("= None"), which binds its name in the class: a builtin the
// annotations name always gets the "_".
std::string python_optional_field_ident(std::string_view name);

// The escaped wire name of an item written as `ident`, when the two differ.
std::optional<std::string> wire_name(std::string_view name, std::string_view ident);

// What Python accepts as a name: "_" or XID_Start first, then XID_Continue, and not a keyword.
bool is_python_identifier(std::string_view text);

// Fails, naming the item, when Python does not accept the identifier.
inline Result<void> check_legal_name(std::string_view identifier, const Item& item) {
    if (is_python_identifier(identifier)) return {};
    return std::unexpected(illegal_name(item, identifier));
}

// The text escaped for the inside of a double-quoted Python string literal.
std::string python_string_body(std::string_view text);
void append_python_string_body(std::string& out, std::string_view text);

// The composite names of the output, formed here only: the templates, the claims and the import lists
// read them.

// The class of client.py, which the package re-exports.
constexpr std::string_view kClientClass = "ZolvaClient";
// What that class defines besides the model's methods, and what its subscribe methods bind themselves:
// no item may take these names.
constexpr std::array<std::string_view, 3> kClientMethods{"__init__", "invalidate", "invalidate_scoped"};
constexpr std::array<std::string_view, 3> kSubscribeParameters{"self", "callback", "raw"};
constexpr std::string_view kSubscribeDelivery = "deliver";

// What client.py declares for a group parameter that the caller may leave out: the class of its default,
// the default, and the function that drops the parameters still at it from a request. No class name or
// identifier of the model starts with "_" or holds a capital A to Z, but a raw one spells the function.
constexpr std::string_view kUnsetClass = "_Unset";
constexpr std::string_view kUnset = "_UNSET";
constexpr std::string_view kPassedParams = "_passed";

// What the package names after each item of the model, formed once: the checks, the import lists and
// the views read these. Each name is held beside the item it names.

struct FieldName {
    const ir::StructField& field;
    std::string ident;
};

// A named type's class and, for a struct, its fields in order.
struct TypeNames {
    std::string pascal;
    std::vector<FieldName> fields = {};
    bool renamed = false;  // a field's identifier is not its wire name
};

TypeNames type_names(std::string_view name, const ir::NamedType& type);

struct ParamName {
    const std::string& name;
    const ir::ContextParam& param;
    std::string ident;
};

// A member function and its field of the group's data class.
struct MemberName {
    const ir::ZolvaFunction& function;
    std::string ident;
};

// What the client names after a context group.
struct ClientGroupNames {
    std::string data;                      // the class of its fetched data
    std::string fetch;                     // the client's method that fetches it
    std::string subscribe;                 // the client's method that subscribes to it
    std::vector<ParamName> params = {};    // the two methods' parameters, in map order
    std::vector<MemberName> members = {};  // in document order
    bool renamed = false;                  // a member's identifier is not its wire name
};

ClientGroupNames group_names(const std::string& name, const ir::ZolvaContext& group,
                             std::span<const ir::ZolvaFunction* const> members);

// What the client names after a function outside every group.
struct CallNames {
    std::string method;
};

CallNames call_names(const ir::ZolvaFunction& function);

}  // namespace zolva::emit::python
