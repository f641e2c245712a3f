#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "emit/claims.hpp"
#include "error.hpp"

namespace zolva::emit::python {

// `snake_case` of the name: self, Self, crate, super and extern get a trailing "_"; otherwise a leading
// "r#" is dropped, and a Python keyword gets a trailing "_".
std::string python_ident(std::string_view name);

// The class name of a type: its Pascal form.
std::string python_class_name(std::string_view type_name);

// The identifier of a model field or member. `python_ident`, with a trailing "_" where the name would
// shadow a `BaseModel` attribute, or, for a field declared with a value (`bound`), a builtin that the
// annotations of its class may name.
std::string python_field_ident(std::string_view name, bool bound);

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

// What the client names after a context group.
struct GroupNames {
    std::string data;       // the class of its fetched data
    std::string fetch;      // the client's method that fetches it
    std::string subscribe;  // the client's method that subscribes to it
};

GroupNames group_names(std::string_view group);

// The client's method for a function outside every group.
std::string call_method(std::string_view function);

}  // namespace zolva::emit::python
