#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace zolva {

// Hashes text held in any string type alike, so that a map keyed by strings is searched without a copy.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

}  // namespace zolva
