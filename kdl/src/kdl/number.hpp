#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "kdl/document.hpp"

namespace kdl::detail {

// Reads a whole number token: sign, radix prefix, digits with underscores, fraction, exponent.
// The error is a short reason.
std::expected<Value, std::string> parse_number(std::string_view token);

}  // namespace kdl::detail
