#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace zolva::emit {

// The words that no raw Rust identifier may spell. The Rust crate writes them with a trailing "_", and the
// Python client gives its names the same form, so that both clients call an item alike.
inline constexpr std::array<std::string_view, 5> kSuffixedWords{"self", "Self", "crate", "super", "extern"};

constexpr bool is_suffixed_word(std::string_view word) {
    return std::ranges::find(kSuffixedWords, word) != kSuffixedWords.end();
}

}  // namespace zolva::emit
