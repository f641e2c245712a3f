#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zolva {

// Writes each item with `write(out, item)`, the separator between each two.
template <typename Items, typename Write>
void join_into(std::string& out, const Items& items, std::string_view separator, const Write& write) {
    bool first = true;
    for (const auto& item : items) {
        if (!first) out.append(separator);
        first = false;
        write(out, item);
    }
}

// The texts with the separator between each two.
template <typename Texts>
void join_into(std::string& out, const Texts& texts, std::string_view separator) {
    join_into(out, texts, separator, [](std::string& text, std::string_view item) { text.append(item); });
}

inline std::string join(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    join_into(out, items, separator);
    return out;
}

}  // namespace zolva
