#include "emit/casing.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "emit/code_points.hpp"
#include "utf8.hpp"

namespace zolva::emit {

namespace {

// The release build links only the items of ICU's data that the code reads: one missing is a fault of the
// build, reported in every build.
[[noreturn]] void icu_fault(const char* what, UErrorCode status) {
    std::fprintf(stderr, "build fault: %s: %s\n", what, u_errorName(status));
    std::abort();
}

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

// A separator, or an upper-case letter after a lower-case letter or a digit, starts a new word; words
// are joined with "_" and lower-cased. Calls `put` with each character of the result.
template <typename Put>
void for_each_snake_char(std::string_view name, Put put) {
    bool word_break = false;
    bool started = false;
    char previous = '\0';
    for (const char c : name) {
        const char before = previous;
        previous = c;
        if (is_separator(c)) {
            word_break = true;
            continue;
        }
        const bool upper = is_ascii_upper(c);
        if (upper && (is_ascii_lower(before) || is_ascii_digit(before))) word_break = true;
        if (word_break && started) put('_');
        word_break = false;
        started = true;
        put(upper ? static_cast<char>(c - 'A' + 'a') : c);
    }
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
    if (!is_ascii(name)) {
        out.reserve(name.size());
        for_each_piece(name, [&](std::string_view piece) {
            if (static_cast<unsigned char>(piece[0]) >= 0x80) {
                out += uppercase_first(piece);
                return;
            }
            out += is_ascii_lower(piece[0]) ? static_cast<char>(piece[0] - 'a' + 'A') : piece[0];
            out.append(piece.substr(1));
        });
        return out;
    }
    // ASCII, as most names are: one pass, written in place.
    out.resize_and_overwrite(name.size(), [name](char* text, std::size_t) {
        std::size_t size = 0;
        bool piece_start = true;
        for (char c : name) {
            if (is_separator(c)) {
                piece_start = true;
                continue;
            }
            text[size++] = piece_start && is_ascii_lower(c) ? static_cast<char>(c - 'a' + 'A') : c;
            piece_start = false;
        }
        return size;
    });
    return out;
}

// Written first into room on the stack, so that the result is allocated once, at its size; a "_" may
// come before each character but the first.
std::string snake_case(std::string_view name) {
    constexpr std::size_t kRoom = 256;
    if (name.size() > kRoom / 2) {
        std::string out;
        out.reserve(name.size() + name.size() / 4);
        for_each_snake_char(name, [&out](char c) { out += c; });
        return out;
    }
    std::array<char, kRoom> room;
    std::size_t size = 0;
    for_each_snake_char(name, [&](char c) { room[size++] = c; });
    return std::string(room.data(), size);
}

std::string cased_nfkc(std::string_view name, std::string (*casing)(std::string_view)) {
    return is_ascii(name) ? casing(name) : casing(nfkc(name));
}

std::string nfkc(std::string_view name) {
    if (is_ascii(name) || utf8::first_invalid(name)) return std::string(name);
    const auto length = static_cast<std::int32_t>(name.size());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) icu_fault("ICU's NFKC data (nfkc.nrm) is not in this build", status);
    icu::UnicodeString normal =
        normalizer->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), length)), status);
    if (U_FAILURE(status)) icu_fault("ICU could not normalise a name to NFKC", status);
    std::string out;
    normal.toUTF8String(out);
    return out;
}

}  // namespace zolva::emit
