/*
 * Builds errors, turns system errors into text and formats the final report. Wrapping keeps the
 * causes in one flat list, outermost first, which format_report prints in that order with the hint
 * at the end. quote serves messages that name outside text: it escapes what would be invisible or
 * ambiguous.
 */
#include "error.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <iterator>
#include <sstream>

namespace zolva {

// Wrapping message b with the cause c under a gives a with the causes b, c. The hint moves to the
// outer error, so it is still printed once at the end.
Error wrap(Error inner, std::string message) {
    Error outer{std::move(message), {}, std::move(inner.hint)};
    outer.causes.reserve(inner.causes.size() + 1);
    outer.causes.push_back(std::move(inner.message));
    for (auto& cause : inner.causes) outer.causes.push_back(std::move(cause));
    return outer;
}

std::string os_error_text(int error_number) {
    return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

Error os_error(int error_number) { return make_error(os_error_text(error_number)); }

Error os_error(const std::error_code& code) {
    // In these two categories the value is a system error number, which strerror can describe. In
    // another category the number has its own meaning, so just the message is used.
    if (code.category() == std::system_category() || code.category() == std::generic_category())
        return os_error(code.value());
    return make_error(code.message());
}

namespace {

void append_indented(std::string& out, const std::string& text, const std::string& indent) {
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        // On the last line end is npos, and substr cuts the huge count down to what is left. The
        // first line gets no indent, since the caller has already written its prefix.
        out += text.substr(start, end - start);
        out += '\n';
        if (end == std::string::npos) return;
        out += indent;
        start = end + 1;
    }
}

bool is_printable(UChar32 c) {
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return false;
        case U_SPACE_SEPARATOR:
            // Other spaces, such as the no-break space, look like a plain one and are therefore
            // escaped.
            return c == ' ';
        default:
            return true;
    }
}

// Printable ASCII that needs no escape: most names, shown without asking ICU about each character.
bool is_plain_ascii(char c) { return c >= ' ' && c <= '~' && c != '"' && c != '\\'; }

constexpr std::pair<UChar32, std::string_view> kShortEscapes[] = {
    {'\\', "\\\\"}, {'"', "\\\""}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}, {'\0', "\\0"},
};

void append_escaped(std::string& out, UChar32 c, std::string_view bytes) {
    constexpr std::string_view kHex = "0123456789abcdef";
    const auto* escape = std::find_if(std::begin(kShortEscapes), std::end(kShortEscapes),
                                      [c](const auto& entry) { return entry.first == c; });
    // The table comes before the printable test, because a quote or backslash is printable and
    // would go out bare.
    if (escape != std::end(kShortEscapes)) {
        out += escape->second;
    } else if (is_printable(c)) {
        out += bytes;
    } else {
        std::string digits;
        // Builds the digits from the lowest up: U+200B gives 200b. Zero would give none, but the
        // table has already handled it.
        for (auto code = static_cast<std::uint32_t>(c); code != 0; code >>= 4)
            digits.insert(digits.begin(), kHex[code & 0xf]);
        out += "\\u{" + digits + "}";
    }
}

}  // namespace

Error with_hint(Error error, std::string hint) {
    error.hint = std::move(hint);
    return error;
}

namespace {

void append_causes(std::string& out, const std::vector<std::string>& causes) {
    if (causes.empty()) return;
    out += "\nCaused by:\n";
    if (causes.size() == 1) {
        out += "    ";
        append_indented(out, causes.front(), "    ");
        return;
    }
    for (std::size_t i = 0; i < causes.size(); ++i) {
        std::ostringstream index;
        // Five columns and the colon with its space make seven, the width of the indent for
        // further lines.
        index << std::setw(5) << i << ": ";
        out += index.str();
        append_indented(out, causes[i], "       ");
    }
}

}  // namespace

std::string format_report(const Error& error) {
    std::string out;
    out.append("Error: ").append(error.message).append("\n");
    append_causes(out, error.causes);
    if (!error.hint.empty()) out.append("Hint: ").append(error.hint).append("\n");
    return out;
}

std::string quote(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    if (std::ranges::all_of(text, is_plain_ascii)) return out.append(text) + '"';
    std::size_t position = 0;
    while (position < text.size()) {
        // A window of at most one sequence keeps the decoder's 32-bit offsets safe for any length.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + position);
        const auto window = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - position, 4));
        std::int32_t length = 0;
        UChar32 c = 0;
        // Moves length past at least one byte, even for an ill-formed sequence, so the loop ends.
        U8_NEXT(bytes, length, window, c);
        // An ill-formed sequence is shown as the replacement character.
        append_escaped(out, c < 0 ? 0xfffd : c, c < 0 ? "\xef\xbf\xbd" : text.substr(position, length));
        position += static_cast<std::size_t>(length);
    }
    return out + "\"";
}

}  // namespace zolva
