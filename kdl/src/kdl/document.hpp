#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kdl {

// An integer of any size: the exact value and its low 64 bits in two's complement.
struct Integer {
    std::string decimal;  // exact value, "-" before a negative one, no leading zeros ("0" for zero)
    std::uint64_t low_bits = 0;
};

// A decimal with a fraction or exponent, or one of #inf, #-inf, #nan.
struct Float {
    double value = 0;
    std::string text;  // normalised source text ("1.0", "1E+10", "#inf"), kept for exact printing
};

struct Null {};

using Value = std::variant<std::string, Integer, Float, bool, Null>;

struct Entry {
    std::optional<std::string> name;  // set for a property, absent for an argument
    std::optional<std::string> type;
    Value value;
};

struct Node {
    std::optional<std::string> type;
    std::string name;
    std::vector<Entry> entries;
    std::optional<std::vector<Node>> children;  // absent: no block; present and empty: "{}"
};

struct Document {
    std::vector<Node> nodes;
};

// The rightmost property of that name, or null.
const Entry* property(const Node& node, std::string_view name);

}  // namespace kdl
