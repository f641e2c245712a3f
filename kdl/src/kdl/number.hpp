#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "kdl/arena.hpp"
#include "kdl/document.hpp"

namespace kdl::detail {

// Reads a whole number token: sign, radix prefix, digits with underscores, fraction, exponent.
// The value views the token, or arena where its text had to be normalised. The error is a short reason.
std::expected<Value, std::string> parse_number(std::string_view token, Arena& arena);

}  // namespace kdl::detail
