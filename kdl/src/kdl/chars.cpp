/*
 * Decodes and encodes UTF-8 and sorts code points and bare words into the classes the parser asks
 * for. The inline functions in the header settle ASCII bytes with a table and come here for longer
 * code points or for words that may be numbers or keywords. Offsets count bytes, and a length of 0
 * means there is no match.
 */
#include "kdl/chars.hpp"

#include <array>

namespace kdl::chars {
namespace {

bool is_continuation(std::string_view text, std::size_t offset) {
    return offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80;
}

char32_t bits(std::string_view text, std::size_t offset) {
    return static_cast<unsigned char>(text[offset]) & 0x3F;
}

bool is_sign(char c) { return c == '+' || c == '-'; }

}  // namespace

// The offset must lie inside the text, since the lead byte is read unchecked.
Decoded decode(std::string_view text, std::size_t offset) {
    auto lead = static_cast<unsigned char>(text[offset]);
    if (lead < 0x80) return {lead, 1};
    // Leads 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only start overlong forms,
    // and from 0xF5 on the result would pass 0x10FFFF.
    std::size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0) return {};
    // Keeps the payload bits of the lead. For E2 82 AC the length is 3, so 0xE2 & 0x0F gives 2;
    // the loop then makes 0x82 and finally 0x20AC.
    char32_t code_point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (!is_continuation(text, offset + i)) return {};
        code_point = (code_point << 6) | bits(text, offset + i);
    }
    // Two-byte forms need no check, as a lead from 0xC2 on gives at least 0x80.
    bool overlong = (length == 3 && code_point < 0x800) || (length == 4 && code_point < 0x10000);
    bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (overlong || surrogate || code_point > 0x10FFFF) return {};
    return {code_point, length};
}

// Does not check its input: the caller must pass a valid code point. 0xE9 becomes C3 A9, from 0xC0
// | 3 and 0x80 | 0x29.
void append_utf8(std::string& out, char32_t code_point) {
    auto put = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (code_point < 0x80) {
        put(code_point);
    } else if (code_point < 0x800) {
        put(0xC0 | (code_point >> 6));
        put(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        put(0xE0 | (code_point >> 12));
        put(0x80 | ((code_point >> 6) & 0x3F));
        put(0x80 | (code_point & 0x3F));
    } else {
        put(0xF0 | (code_point >> 18));
        put(0x80 | ((code_point >> 12) & 0x3F));
        put(0x80 | ((code_point >> 6) & 0x3F));
        put(0x80 | (code_point & 0x3F));
    }
}

bool is_space(char32_t c) {
    return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_disallowed(char32_t c) {
    return c <= 0x08 || (c >= 0x0E && c <= 0x1F) || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF) ||
           c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0xFEFF;
}

bool is_identifier_char(char32_t c) {
    if (c < 0x80) return has_class(static_cast<char>(c), kIdentifier);
    bool newline = c == 0x85 || c == 0x2028 || c == 0x2029;
    return !newline && !is_space(c) && !is_disallowed(c);
}

std::size_t non_ascii_newline_length(std::string_view text, std::size_t offset) {
    // Reads past the end give 0, which matches no newline byte, so a cut-off sequence is simply no
    // newline.
    auto at = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
    if (at(offset) == 0xC2) return at(offset + 1) == 0x85 ? 2 : 0;
    if (at(offset) != 0xE2 || at(offset + 1) != 0x80) return 0;
    return at(offset + 2) == 0xA8 || at(offset + 2) == 0xA9 ? 3 : 0;
}

std::size_t non_ascii_space_length(std::string_view text, std::size_t offset) {
    Decoded decoded = decode(text, offset);
    return decoded.length != 0 && is_space(decoded.code_point) ? decoded.length : 0;
}

std::size_t non_ascii_identifier_end(std::string_view text, std::size_t offset) {
    while (offset < text.size()) {
        if (has_class(text[offset], kIdentifier)) {
            ++offset;
            continue;
        }
        Decoded decoded = decode(text, offset);
        // Invalid UTF-8 ends the identifier like any other foreign character does.
        if (decoded.length == 0 || !is_identifier_char(decoded.code_point)) break;
        offset += decoded.length;
    }
    return offset;
}

namespace {

// A token that starts with a sign or a point.
BareKind classify_signed_bare(std::string_view token) {
    std::size_t start = is_sign(token[0]) ? 1 : 0;
    // "-5" is a number, while "+.5" and ".5" lack the digit before the point. "-" and "-x" stay
    // identifiers.
    std::string_view rest = token.substr(start);
    if (!rest.empty() && is_digit(rest[0])) return BareKind::kNumber;
    if (rest.size() > 1 && rest[0] == '.' && is_digit(rest[1])) return BareKind::kPointWithoutDigit;
    return token == "-inf" ? BareKind::kKeyword : BareKind::kIdentifier;
}

}  // namespace

BareKind classify_marked_bare(std::string_view token) {
    char first = token.front();
    if (is_digit(first)) return BareKind::kNumber;
    if (first == '+' || first == '-' || first == '.') return classify_signed_bare(token);
    bool keyword = token == "true" || token == "false" || token == "null" || token == "inf" || token == "nan";
    return keyword ? BareKind::kKeyword : BareKind::kIdentifier;
}

bool is_identifier_string(std::string_view text) {
    // The empty test comes first because `classify_bare` reads the first character.
    return !text.empty() && identifier_end(text, 0) == text.size() &&
           classify_bare(text) == BareKind::kIdentifier;
}

}  // namespace kdl::chars
