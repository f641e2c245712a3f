#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kdl::chars {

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

// Where an identifier that starts at offset ends.
std::size_t identifier_end(std::string_view text, std::size_t offset);

enum class BareKind { kIdentifier, kNumber, kPointWithoutDigit, kKeyword };

// What a run of identifier characters stands for.
BareKind classify_bare(std::string_view token);

// Whether the text may be written without quotes.
bool is_identifier_string(std::string_view text);

}  // namespace kdl::chars
