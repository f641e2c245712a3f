#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zolva::process {

// What a report quotes of a stream of any length: its first and last bytes, and how many lay between
// them. The middle is counted as it passes, never held.
class Excerpt {
public:
    static constexpr std::size_t kKept = 8192;  // bytes kept at each end

    void append(std::string_view bytes);
    // The whole stream when it fits in the two ends; else the ends, cut where no character is split,
    // around the line "[… N bytes left out …]".
    std::string text() const;

private:
    std::string head_;
    std::string tail_;  // its last kKept bytes are the stream's
    std::size_t total_ = 0;
};

// The excerpt of a text held whole.
std::string excerpt_of(std::string_view text);

}  // namespace zolva::process
