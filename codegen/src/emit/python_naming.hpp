#pragma once

#include <string>
#include <string_view>

#include "error.hpp"

namespace zolva::emit {

// `rust_ident` of the name as a Python identifier: without the "r#" prefix, and with a trailing "_"
// after a Python keyword.
std::string python_ident(std::string_view name);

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

}  // namespace zolva::emit
