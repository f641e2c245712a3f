#include "emit/render.hpp"

#include <cassert>
#include <cstring>

namespace zolva::emit {

namespace {

// The first "<c><c>" in [from, end), or end.
const char* find_pair(const char* from, const char* end, char c) {
    while (from < end) {
        const auto* found =
            static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)));
        if (!found || found + 1 == end) return end;
        if (found[1] == c) return found;
        from = found + 1;
    }
    return end;
}

void fill(std::string& out, std::string_view key, Substitutions values) {
    for (const Fill& value : values) {
        if (value.name != key) continue;
        if (const auto* text = std::get_if<std::string_view>(&value.value))
            out.append(*text);
        else
            std::get<Section>(value.value)(out);
        return;
    }
    assert(false && "unknown placeholder");
}

}  // namespace

void render_into(std::string& out, std::string_view template_text, Substitutions values) {
    if (!template_text.empty() && template_text.front() == '\n') template_text.remove_prefix(1);
    const char* pos = template_text.data();
    const char* end = pos + template_text.size();
    for (;;) {
        const char* open = find_pair(pos, end, '{');
        if (open == end) break;
        const char* close = find_pair(open + 2, end, '}');
        assert(close != end && "unterminated placeholder");
        out.append(pos, open);
        fill(out, {open + 2, static_cast<std::size_t>(close - open - 2)}, values);
        pos = close + 2;
    }
    out.append(pos, end);
}

std::string render(std::string_view template_text, Substitutions values) {
    std::size_t size = template_text.size();
    for (const Fill& value : values)
        if (const auto* text = std::get_if<std::string_view>(&value.value)) size += text->size();
    std::string out;
    out.reserve(size);
    render_into(out, template_text, values);
    return out;
}

std::string join(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out.append(separator);
        out.append(items[i]);
    }
    return out;
}

}  // namespace zolva::emit
