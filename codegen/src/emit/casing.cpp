#include "emit/casing.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>

namespace zolva::emit {

namespace {

bool is_separator(char c) { return c == '-' || c == '.' || c == '_'; }

// Calls `visit` with each non-empty piece between separators, in order.
template <typename Visit>
void for_each_piece(std::string_view name, Visit visit) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || is_separator(name[i])) {
            if (i > start) visit(name.substr(start, i - start));
            start = i + 1;
        }
    }
}

bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::array<std::string_view, 5> kSuffixedWords{"self", "Self", "crate", "super", "extern"};
constexpr std::array<std::string_view, 47> kReservedWords{
    "as",     "break",  "const",   "continue", "else",   "enum", "false",  "fn",    "for",   "if",
    "impl",   "in",     "let",     "loop",     "match",  "mod",  "move",   "mut",   "pub",   "ref",
    "return", "static", "struct",  "trait",    "true",   "type", "unsafe", "use",   "where", "while",
    "async",  "await",  "dyn",     "abstract", "become", "box",  "do",     "final", "macro", "override",
    "priv",   "typeof", "unsized", "virtual",  "yield",  "try",  "union"};

std::string rust_keyword_escape(std::string candidate) {
    for (auto word : kSuffixedWords)
        if (candidate == word) return candidate + "_";
    for (auto word : kReservedWords)
        if (candidate == word) return "r#" + candidate;
    return candidate;
}

}  // namespace

std::string uppercase_first(std::string_view name) {
    if (name.empty()) return {};
    std::string upper;
    if (static_cast<unsigned char>(name[0]) < 0x80) {
        upper.assign(name);
        if (is_ascii_lower(upper[0])) upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
        return upper;
    }
    std::int32_t offset = 0;
    UChar32 first = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(name.data()), offset,
            static_cast<std::int32_t>(name.size()), first);
    if (first < 0) return std::string(name);  // not valid UTF-8 at the start: kept as it is
    icu::UnicodeString(first).toUpper(icu::Locale::getRoot()).toUTF8String(upper);
    upper.append(name.substr(static_cast<std::size_t>(offset)));
    return upper;
}

std::string pascal_case(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for_each_piece(name, [&](std::string_view piece) { out += uppercase_first(piece); });
    return out;
}

std::string snake_case(std::string_view name) {
    std::string marked;
    marked.reserve(name.size() + name.size() / 4);
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (i > 0 && is_ascii_upper(c) && (is_ascii_lower(name[i - 1]) || is_ascii_digit(name[i - 1])))
            marked += '_';
        marked += c;
    }
    std::string out;
    out.reserve(marked.size());
    for_each_piece(marked, [&](std::string_view piece) {
        if (!out.empty()) out += '_';
        for (char c : piece) out += is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

std::string rust_ident(std::string_view name) { return rust_keyword_escape(snake_case(name)); }

std::string rust_type_ident(std::string_view name) { return rust_keyword_escape(pascal_case(name)); }

}  // namespace zolva::emit
