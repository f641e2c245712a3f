#pragma once

#include <string>
#include <string_view>

namespace zolva::emit {

std::string uppercase_first(std::string_view name);
// UpperCamelCase: split at "-", "." and "_", upper-case the first character of each piece.
std::string pascal_case(std::string_view name);
std::string snake_case(std::string_view name);

}  // namespace zolva::emit
