/*
 * Decodes the text's UTF-8 once, front to back, and stops at the first code point refused.
 */
#include "emit/code_points.hpp"

#include <limits>

namespace zolva::emit {

bool is_identifier_text(std::string_view text, bool (*starts)(UChar32), bool (*continues)(UChar32)) {
    // U8_NEXT works here with signed 32-bit offsets, so a size that the cast below would not
    // preserve is refused first.
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    if (c < 0 || !starts(c)) return false;
    while (offset < length) {
        U8_NEXT(bytes, offset, length, c);
        // Ill-formed bytes decode to a negative value, which is caught before `continues` could
        // see it.
        if (c < 0 || !continues(c)) return false;
    }
    return true;
}

}  // namespace zolva::emit
