#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "kdl/document.hpp"

namespace kdl {

struct ParseError {
    std::size_t line = 0;    // 1-based
    std::size_t column = 0;  // 1-based, in Unicode scalar values
    std::string reason;
};

// Documents nested deeper than this are rejected rather than risking the stack.
constexpr std::size_t kMaxDepth = 1000;

std::expected<Document, ParseError> parse(std::string_view text);

}  // namespace kdl
