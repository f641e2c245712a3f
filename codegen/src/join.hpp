#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zolva {

// The items with the separator between each two.
inline std::string join(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out.append(separator);
        out.append(items[i]);
    }
    return out;
}

}  // namespace zolva
