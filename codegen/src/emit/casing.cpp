#include "emit/casing.hpp"

#include <array>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace zolva::emit {

namespace {

bool is_separator(char c) { return c == '-' || c == '.' || c == '_'; }

std::vector<std::string_view> split_pieces(std::string_view name) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || is_separator(name[i])) {
            if (i > start) pieces.push_back(name.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::array<std::string_view, 5> kSuffixedWords{"self", "Self", "crate", "super", "extern"};
constexpr std::array<std::string_view, 47> kReservedWords{
    "as",     "break",  "const", "continue", "else",   "enum",     "false", "fn",      "for",   "if",
    "impl",   "in",     "let",   "loop",     "match",  "mod",      "move",  "mut",     "pub",   "ref",
    "return", "static", "struct", "trait",   "true",   "type",     "unsafe", "use",    "where", "while",
    "async",  "await",  "dyn",   "abstract", "become", "box",      "do",    "final",   "macro", "override",
    "priv",   "typeof", "unsized", "virtual", "yield", "try",      "union"};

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
    std::int32_t offset = 0;
    UChar32 first = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(name.data()), offset, static_cast<std::int32_t>(name.size()),
            first);
    if (first < 0) return std::string(name);  // not valid UTF-8 at the start: kept as it is
    std::string upper;
    icu::UnicodeString(first).toUpper(icu::Locale::getRoot()).toUTF8String(upper);
    upper.append(name.substr(static_cast<std::size_t>(offset)));
    return upper;
}

std::string pascal_case(std::string_view name) {
    std::string out;
    for (auto piece : split_pieces(name)) out += uppercase_first(piece);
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
    for (auto piece : split_pieces(marked)) {
        if (!out.empty()) out += '_';
        for (char c : piece) out += is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

std::string rust_ident(std::string_view name) { return rust_keyword_escape(snake_case(name)); }

std::string rust_type_ident(std::string_view name) { return rust_keyword_escape(pascal_case(name)); }

}  // namespace zolva::emit
