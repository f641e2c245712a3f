#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zolva::utf8 {

struct InvalidSequence {
    std::size_t index = 0;   // byte index where the invalid sequence starts
    std::size_t length = 0;  // bytes of the invalid sequence; 0 when the text ends inside a sequence
};

// The first invalid sequence, or nothing when the text is valid UTF-8.
std::optional<InvalidSequence> first_invalid(std::string_view bytes);

// "invalid utf-8 sequence of N bytes from index I" or "incomplete utf-8 byte sequence from index I".
std::string describe(const InvalidSequence& invalid);

// The text with every maximal invalid subpart replaced by U+FFFD.
std::string decode_lossy(std::string_view bytes);

// Whether the text holds nothing but characters of Unicode's White_Space property (an empty text
// included); an invalid sequence is not white space.
bool only_white_space(std::string_view bytes);

}  // namespace zolva::utf8
