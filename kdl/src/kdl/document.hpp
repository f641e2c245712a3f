#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "kdl/arena.hpp"

namespace kdl {

// An integer of any size: its low 64 bits in two's complement, and what it takes to print it exactly.
struct Integer {
    std::uint64_t low_bits = 0;
    std::string_view digits;  // as written after the sign and radix prefix, underscores included
    int radix = 10;
    bool negative = false;
};

// A decimal with a fraction or exponent, or one of #inf, #-inf, #nan.
struct Float {
    double value = 0;
    std::string_view text;  // normalised source text ("1.0", "1E+10", "#inf"), kept for exact printing
};

struct Null {};

using Value = std::variant<std::string_view, Integer, Float, bool, Null>;

struct Entry {
    std::optional<std::string_view> name;  // set for a property, absent for an argument
    std::optional<std::string_view> type;
    Value value;
};

struct Node {
    std::optional<std::string_view> type;
    std::string_view name;
    std::span<const Entry> entries;
    std::optional<std::span<const Node>> children;  // absent: no block; present and empty: "{}"
};

// Strings view the parsed text, which must outlive the document, or the document's own storage.
struct Document {
    std::span<const Node> nodes;
    Arena storage;  // the nodes, entries and decoded strings
};

// The rightmost property of that name, or null.
const Entry* property(const Node& node, std::string_view name);

// The exact value in decimal: "-" before a negative one, no leading zeros ("0" for zero).
std::string decimal(const Integer& integer);

}  // namespace kdl
