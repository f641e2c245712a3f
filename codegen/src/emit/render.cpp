#include "emit/render.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zolva::emit {

namespace {

// A template and its fills disagree: a bug of the emitter, reported in every build.
[[noreturn]] void template_fault(std::string_view what, std::string_view name) {
    std::fprintf(stderr, "template fault: %.*s {{%.*s}}\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(name.size()), name.data());
    std::abort();
}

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

std::size_t fill_index(std::string_view key, Substitutions values) {
    std::size_t index = 0;
    for (const Fill& value : values) {
        if (value.name == key) return index;
        ++index;
    }
    template_fault("unknown placeholder", key);
}

void write_fill(std::string& out, const Fill& value) {
    if (const auto* text = std::get_if<std::string_view>(&value.value))
        out.append(*text);
    else
        std::get<Section>(value.value)(out);
}

}  // namespace

void render_into(std::string& out, std::string_view template_text, Substitutions values) {
    if (values.size() > 64) template_fault("more than 64 fills for", values.begin()->name);
    if (!template_text.empty() && template_text.front() == '\n') template_text.remove_prefix(1);
    const char* pos = template_text.data();
    const char* end = pos + template_text.size();
    std::uint64_t used = 0;
    for (;;) {
        const char* open = find_pair(pos, end, '{');
        if (open == end) break;
        const char* close = find_pair(open + 2, end, '}');
        if (close == end)
            template_fault("unterminated placeholder", {open + 2, static_cast<std::size_t>(end - open - 2)});
        out.append(pos, open);
        const std::size_t index = fill_index({open + 2, static_cast<std::size_t>(close - open - 2)}, values);
        used |= std::uint64_t{1} << index;
        write_fill(out, values.begin()[index]);
        pos = close + 2;
    }
    out.append(pos, end);
    std::size_t index = 0;
    for (const Fill& value : values)
        if (!(used >> index++ & 1)) template_fault("unused fill", value.name);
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

}  // namespace zolva::emit
