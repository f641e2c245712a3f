#pragma once

#include <unicode/uchar.h>
#include <unicode/umachine.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zolva::emit {

// The bytes of `text` from `at` on that fill a `Word`.
template <typename Word>
std::uint64_t word_at(std::string_view text, std::size_t at) {
    Word word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    return word;
}

// Eight bytes at a time, the last eight read again where they overlap: no byte of ASCII has its high bit
// set.
inline bool is_ascii(std::string_view text) {
    const std::size_t size = text.size();
    std::uint64_t bits = 0;
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 <= size; at += 8) bits |= word_at<std::uint64_t>(text, at);
        bits |= word_at<std::uint64_t>(text, size - 8);
    } else if (size >= 4) {
        bits = word_at<std::uint32_t>(text, 0) | word_at<std::uint32_t>(text, size - 4);
    } else {
        for (const char c : text) bits |= static_cast<unsigned char>(c);
    }
    return (bits & 0x8080808080808080) == 0;
}

// An ASCII letter or "_" and then letters, digits and "_": in ASCII exactly the identifiers that start
// with "_" or XID_Start and go on with XID_Continue, told without decoding, as most names are.
inline bool is_ascii_word(std::string_view text) {
    auto starts = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    auto continues = [&](char c) { return starts(c) || (c >= '0' && c <= '9'); };
    return !text.empty() && starts(text.front()) && std::all_of(text.begin(), text.end(), continues);
}

// The code points of a text in order, each with its bytes; an ill-formed sequence gives a negative value.
template <typename Visit>
void for_each_code_point(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        std::int32_t start = offset;
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        visit(c, text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
    }
}

// One of the identifier properties (ID_Start, ID_Continue and their XID forms) of a code point; ASCII,
// which most names are, is answered without asking ICU.
inline bool has_identifier_property(UChar32 c, UProperty property) {
    if (c < 0 || c >= 0x80) return c >= 0 && u_hasBinaryProperty(c, property);
    const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    if (property == UCHAR_ID_START || property == UCHAR_XID_START) return letter;
    return letter || (c >= '0' && c <= '9') || c == '_';
}

// A non-empty, well-formed text whose first code point `starts` an identifier and whose others
// `continue` it: each language's identifier rule is its pair of tests.
bool is_identifier_text(std::string_view text, bool (*starts)(UChar32), bool (*continues)(UChar32));

}  // namespace zolva::emit
