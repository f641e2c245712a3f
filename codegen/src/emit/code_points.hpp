#pragma once

#include <unicode/umachine.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <string_view>

namespace zolva::emit {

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

// A non-empty, well-formed text whose first code point `starts` an identifier and whose others
// `continue` it: each language's identifier rule is its pair of tests.
bool is_identifier_text(std::string_view text, bool (*starts)(UChar32), bool (*continues)(UChar32));

}  // namespace zolva::emit
