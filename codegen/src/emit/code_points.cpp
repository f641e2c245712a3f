#include "emit/code_points.hpp"

#include <limits>

namespace zolva::emit {

bool is_identifier_text(std::string_view text, bool (*starts)(UChar32), bool (*continues)(UChar32)) {
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    bool first = true;
    bool legal = true;
    for_each_code_point(text, [&](UChar32 c, std::string_view) {
        legal = legal && c >= 0 && (first ? starts(c) : continues(c));
        first = false;
    });
    return legal;
}

}  // namespace zolva::emit
