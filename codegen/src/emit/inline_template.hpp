#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zolva::emit {

// A template written once for each of many items (a field, a method, a name of a list), cut at its
// placeholders when the program is compiled, so that it is not scanned again for every item. Each
// placeholder stands inside its line, and each fill is one line of text: the template's text and the
// fills are then joined as they stand, as the renderer would write them. `names` lists the fills in the
// order `write` takes them; a name may stand in several places.
template <std::size_t N>
class InlineTemplate {
public:
    consteval InlineTemplate(std::string_view text, std::array<std::string_view, N> names)
        : size_(text.size()) {
        if (text.starts_with('\n')) text.remove_prefix(1);
        std::uint64_t used = 0;
        for (std::size_t open = text.find("{{"); open != std::string_view::npos; open = text.find("{{")) {
            const std::size_t close = text.find("}}", open);
            if (close == std::string_view::npos || places_ == kMaxPlaces) throw "a placeholder too many";
            const std::size_t line = text.rfind('\n', open) + 1;  // npos + 1 is the start
            if (text.find_first_not_of(' ', line) == open &&
                (close + 2 == text.size() || text[close + 2] == '\n'))
                throw "a placeholder alone on its line";
            texts_[places_] = text.substr(0, open);
            fills_[places_++] = fill_of(names, text.substr(open + 2, close - open - 2));
            used |= std::uint64_t{1} << fills_[places_ - 1];
            text.remove_prefix(close + 2);
        }
        if (used + 1 != std::uint64_t{1} << N) throw "a fill without a placeholder";
        texts_[places_] = text;
    }

    template <typename... Fills>
    requires(sizeof...(Fills) == N && (std::convertible_to<const Fills&, std::string_view> &&
                                       ...)) void write(std::string& out, const Fills&... fills) const {
        const std::array<std::string_view, N> values{std::string_view(fills)...};
        for (std::size_t i = 0; i < places_; ++i) out.append(texts_[i]).append(values[fills_[i]]);
        out.append(texts_[places_]);
    }

    // The length of the template as written, placeholders included, as modules reserve room by it.
    constexpr std::size_t size() const { return size_; }

private:
    static constexpr std::size_t kMaxPlaces = 16;

    static consteval std::size_t fill_of(const std::array<std::string_view, N>& names,
                                         std::string_view name) {
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == name) return i;
        throw "a placeholder without a fill";
    }

    std::array<std::string_view, kMaxPlaces + 1> texts_{};
    std::array<std::size_t, kMaxPlaces> fills_{};
    std::size_t places_ = 0;
    std::size_t size_;
};

}  // namespace zolva::emit
