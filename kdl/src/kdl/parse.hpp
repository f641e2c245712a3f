#pragma once

#include <concepts>
#include <cstddef>
#include <expected>
#include <functional>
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

using NodeVisitor = std::function<void(const Node&)>;

// The whole document. It views the text, which must outlive it.
std::expected<Document, ParseError> parse(std::string_view text);

// A temporary string would leave the document viewing freed memory.
template <typename T>
requires std::same_as<T, std::string> std::expected<Document, ParseError> parse(T&& text)
= delete;

// Reads the document one top-level node at a time, in order, handing each complete node to visit.
// The node and everything it holds last only until visit returns; an error ends the reading.
std::expected<void, ParseError> parse_each(std::string_view text, const NodeVisitor& visit);

}  // namespace kdl
