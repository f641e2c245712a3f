#include "excerpt.hpp"

#include <algorithm>

namespace zolva::process {

namespace {

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

std::size_t sequence_length(char lead) {
    const auto byte = static_cast<unsigned char>(lead);
    return byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
}

// The text without a character that its end cuts short.
std::string_view without_cut_end(std::string_view text) {
    for (std::size_t back = 1; back <= std::min<std::size_t>(4, text.size()); ++back) {
        const char byte = text[text.size() - back];
        if (is_continuation(byte)) continue;
        return sequence_length(byte) > back ? text.substr(0, text.size() - back) : text;
    }
    return text;
}

// The text without the rest of a character that began before it.
std::string_view without_cut_start(std::string_view text) {
    std::size_t start = 0;
    while (start < std::min<std::size_t>(3, text.size()) && is_continuation(text[start])) ++start;
    return text.substr(start);
}

}  // namespace

void Excerpt::append(std::string_view bytes) {
    total_ += bytes.size();
    const std::size_t to_head = std::min(bytes.size(), kKept - head_.size());
    head_.append(bytes.substr(0, to_head));
    bytes.remove_prefix(to_head);
    if (bytes.size() >= kKept) {
        tail_.assign(bytes.substr(bytes.size() - kKept));
        return;
    }
    tail_.append(bytes);
    // Dropping the front only once it is as long again keeps the copying in proportion to the stream.
    if (tail_.size() > 2 * kKept) tail_.erase(0, tail_.size() - kKept);
}

std::string Excerpt::text() const {
    std::string_view tail = tail_;
    if (tail.size() > kKept) tail.remove_prefix(tail.size() - kKept);
    if (head_.size() + tail.size() == total_) return head_ + std::string(tail);
    const std::string_view head = without_cut_end(head_);
    tail = without_cut_start(tail);
    std::string text(head);
    if (!head.ends_with('\n')) text += '\n';
    text += "[… " + std::to_string(total_ - head.size() - tail.size()) + " bytes left out …]\n";
    return text.append(tail);
}

std::string excerpt_of(std::string_view text) {
    Excerpt excerpt;
    excerpt.append(text);
    return excerpt.text();
}

}  // namespace zolva::process
