#pragma once

#include <string>
#include <string_view>

#include "error.hpp"

namespace zolva::emit::python {

// `snake_case` of the name: self, Self, crate, super and extern get a trailing "_"; otherwise a leading
// "r#" is dropped, and a Python keyword gets a trailing "_".
std::string python_ident(std::string_view name);

// The class name of a type: its Pascal form, when Python accepts it.
Result<std::string> python_class_name(std::string_view type_name);

// The identifier of a model field or member. `python_ident`, with a trailing "_" where the name would
// shadow a `BaseModel` attribute, or, for a field declared with a value (`bound`), a builtin that the
// annotations of its class may name.
std::string python_field_ident(std::string_view name, bool bound);

// What Python accepts as a name: "_" or XID_Start first, then XID_Continue, and not a keyword.
bool is_python_identifier(std::string_view text);

// The identifier when Python accepts it, else the error naming the item.
Result<std::string> legal_python_name(std::string_view item, std::string candidate);

// The text escaped for the inside of a double-quoted Python string literal.
std::string python_string_body(std::string_view text);

}  // namespace zolva::emit::python
