#include "emit/string_escape.hpp"

namespace zolva::emit {

namespace {

void append_hex(std::string& out, std::string_view prefix, unsigned value, int digits, bool upper_case) {
    const std::string_view hex = upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
    out += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(value >> shift) & 0xf];
}

// U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8.
bool is_line_separator_at(std::string_view text, std::size_t i) {
    return text.substr(i, 2) == "\xE2\x80" && i + 2 < text.size() &&
           (text[i + 2] == '\xA8' || text[i + 2] == '\xA9');
}

// Whether a byte may start what the rules escape; a line separator's first byte only may.
bool may_escape(unsigned char byte, const EscapeRules& rules) {
    return byte < 0x20 || byte == static_cast<unsigned char>(rules.quote) || byte == '\\' ||
           (byte == 0x7f && rules.escape_delete) || (byte == 0xE2 && rules.escape_line_separators);
}

}  // namespace

// Runs of bytes that stand as they are are copied whole: most names escape nothing.
void append_escaped(std::string& out, std::string_view text, const EscapeRules& rules) {
    out.reserve(out.size() + text.size());
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (!may_escape(byte, rules)) continue;
        out.append(text, run, i - run);
        run = i + 1;
        if (c == rules.quote || c == '\\') {
            out.append(1, '\\').append(1, c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            append_hex(out, "\\x", byte, 2, rules.upper_case_hex);
        } else if (is_line_separator_at(text, i)) {
            append_hex(out, "\\u", text[i + 2] == '\xA8' ? 0x2028 : 0x2029, 4, rules.upper_case_hex);
            i += 2;
            run = i + 1;
        } else {
            out += c;
        }
    }
    out.append(text, run);
}

}  // namespace zolva::emit
