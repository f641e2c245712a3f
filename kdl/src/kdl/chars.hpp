#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kdl::chars {

// What an ASCII byte is. Bytes from 0x80 on start longer code points: only kUnusualSpace has them, the
// bytes that may start whitespace other than ASCII spaces and newlines (comments, line continuations).
// kBareStart marks the first bytes of a bare word that may not be an identifier: a number or a keyword.
enum ByteClass : std::uint8_t {
    kSpace = 1,
    kNewline = 2,
    kIdentifier = 4,
    kUnusualSpace = 8,
    kBareStart = 16
};

inline constexpr std::array<std::uint8_t, 256> kByteClasses = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0x21; c < 0x7F; ++c) table[c] = kIdentifier;
    for (char c : std::string_view("\\/(){};[]\"#=")) table[static_cast<unsigned char>(c)] = 0;
    table[' '] = table['\t'] = kSpace;
    table['\n'] = table['\v'] = table['\f'] = table['\r'] = kNewline;
    table['/'] = table['\\'] = kUnusualSpace;
    for (int c = 0x80; c < 0x100; ++c) table[c] = kUnusualSpace;
    for (char c : std::string_view("0123456789+-.tfni")) table[static_cast<unsigned char>(c)] |= kBareStart;
    return table;
}();

// Whether the byte is of one of the classes in the mask.
inline bool has_class(char c, std::uint8_t classes) {
    return (kByteClasses[static_cast<unsigned char>(c)] & classes) != 0;
}
inline bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

struct Decoded {
    char32_t code_point = 0;
    std::size_t length = 0;  // 0 when the bytes are not valid UTF-8
};

Decoded decode(std::string_view text, std::size_t offset);
void append_utf8(std::string& out, char32_t code_point);

bool is_space(char32_t code_point);
bool is_disallowed(char32_t code_point);
bool is_identifier_char(char32_t code_point);

std::size_t non_ascii_newline_length(std::string_view text, std::size_t offset);
std::size_t non_ascii_space_length(std::string_view text, std::size_t offset);

// Bytes of the newline (CRLF counts as one) starting at offset, 0 if none.
inline std::size_t newline_length(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return 0;
    auto lead = static_cast<unsigned char>(text[offset]);
    if (lead >= 0x80) return non_ascii_newline_length(text, offset);
    if (lead == '\r') return offset + 1 < text.size() && text[offset + 1] == '\n' ? 2 : 1;
    return lead >= '\n' && lead <= '\f' ? 1 : 0;
}

// Bytes of the space (not newline) starting at offset, 0 if none.
inline std::size_t space_length(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return 0;
    auto lead = static_cast<unsigned char>(text[offset]);
    if (lead >= 0x80) return non_ascii_space_length(text, offset);
    return lead == ' ' || lead == '\t' ? 1 : 0;
}

std::size_t non_ascii_identifier_end(std::string_view text, std::size_t offset);

// Where the bytes of the classes in the mask that start at offset end. Four bytes a round while four are
// left: the bounds are checked once for them.
inline std::size_t class_run_end(std::string_view text, std::size_t offset, std::uint8_t classes) {
    const char* bytes = text.data();
    for (; offset + 4 <= text.size(); offset += 4) {
        if (!has_class(bytes[offset], classes)) return offset;
        if (!has_class(bytes[offset + 1], classes)) return offset + 1;
        if (!has_class(bytes[offset + 2], classes)) return offset + 2;
        if (!has_class(bytes[offset + 3], classes)) return offset + 3;
    }
    while (offset < text.size() && has_class(bytes[offset], classes)) ++offset;
    return offset;
}

// Where an identifier that starts at offset ends.
inline std::size_t identifier_end(std::string_view text, std::size_t offset) {
    offset = class_run_end(text, offset, kIdentifier);
    return offset < text.size() && !is_ascii(text[offset]) ? non_ascii_identifier_end(text, offset) : offset;
}

enum class BareKind { kIdentifier, kNumber, kPointWithoutDigit, kKeyword };

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// What a nonempty run of identifier characters that starts with a kBareStart byte stands for.
BareKind classify_marked_bare(std::string_view token);

// What a nonempty run of identifier characters stands for.
inline BareKind classify_bare(std::string_view token) {
    return has_class(token.front(), kBareStart) ? classify_marked_bare(token) : BareKind::kIdentifier;
}

// Whether the text may be written without quotes.
bool is_identifier_string(std::string_view text);

}  // namespace kdl::chars
