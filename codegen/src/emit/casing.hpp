#pragma once

#include <string>
#include <string_view>

namespace zolva::emit {

std::string uppercase_first(std::string_view name);
// UpperCamelCase: split at "-", "." and "_", upper-case the first character of each piece.
std::string pascal_case(std::string_view name);
std::string snake_case(std::string_view name);

// The NFKC form of a name, in which Python compares identifiers and Rust wants them; a text that is not
// well-formed UTF-8 is kept, to be refused as no identifier.
std::string nfkc(std::string_view name);
// `casing` applied to the name's NFKC form; an ASCII name, its own normal form, is cased without a copy.
std::string cased_nfkc(std::string_view name, std::string (*casing)(std::string_view));

}  // namespace zolva::emit
