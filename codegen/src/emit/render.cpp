#include "emit/render.hpp"

#include <string.h>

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

// Where the line holding `at` starts, given where the line holding `from` starts.
const char* line_start(const char* from, const char* at, const char* current) {
    const std::size_t newline = std::string_view(from, static_cast<std::size_t>(at - from)).rfind('\n');
    return newline == std::string_view::npos ? current : from + newline + 1;
}

std::size_t leading_spaces(std::string_view text) {
    std::size_t count = 0;
    while (count < text.size() && text[count] == ' ') ++count;
    return count;
}

// The lines that start at or after `begin` and are not empty.
std::size_t lines_to_indent(const char* begin, const char* end) {
    std::size_t count = 0;
    for (const char* line = begin; line < end;) {
        const auto* newline =
            static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
        if (newline != line) ++count;
        if (!newline) break;
        line = newline + 1;
    }
    return count;
}

// Gives every line of the output from `from` on, after the first, the indent; empty lines stay empty.
// The text is moved once, from its end backwards, so that a long fill costs no more than its length.
void indent_lines(std::string& out, std::size_t from, std::size_t indent) {
    const std::size_t first_break = out.find('\n', from);
    if (first_break == std::string::npos || first_break + 1 == out.size()) return;
    const std::size_t old_size = out.size();
    const std::size_t count = lines_to_indent(out.data() + first_break + 1, out.data() + old_size);
    if (count == 0) return;
    out.resize(old_size + count * indent);
    char* text = out.data();
    std::size_t read = old_size, write = out.size();
    while (read > first_break + 1) {
        // The line that ends at `read`: [start, read).
        const std::size_t newline =
            std::string_view(text + first_break + 1, read - first_break - 1).rfind('\n');
        const std::size_t start =
            newline == std::string_view::npos ? first_break + 1 : first_break + 1 + newline + 1;
        const std::size_t length = read - start;
        write -= length;
        std::memmove(text + write, text + start, length);
        if (length > 0) {
            write -= indent;
            std::memset(text + write, ' ', indent);
        }
        read = start;
        if (read > first_break + 1) {
            // The line break that ends the previous line.
            text[--write] = '\n';
            --read;
        }
    }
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
    const char* line = pos;
    std::uint64_t used = 0;
    for (;;) {
        const char* open = find_pair(pos, end, '{');
        if (open == end) break;
        const char* close = find_pair(open + 2, end, '}');
        if (close == end)
            template_fault("unterminated placeholder", {open + 2, static_cast<std::size_t>(end - open - 2)});
        line = line_start(pos, open, line);
        const std::string_view before{line, static_cast<std::size_t>(open - line)};
        const std::size_t indent = leading_spaces(before);
        const bool alone = indent == before.size() && (close + 2 == end || close[2] == '\n');
        out.append(pos, open);
        const std::size_t index = fill_index({open + 2, static_cast<std::size_t>(close - open - 2)}, values);
        used |= std::uint64_t{1} << index;
        const std::size_t start = out.size();
        write_fill(out, values.begin()[index]);
        if (indent > 0) indent_lines(out, start, indent);
        pos = close + 2;
        // A placeholder alone on its line stands for whole lines: an empty fill removes the line, and a
        // fill that ends its own last line takes the template's line break.
        if (alone && pos != end && (out.size() == start || out.back() == '\n')) {
            if (out.size() == start) out.resize(start - indent);
            line = ++pos;
        }
    }
    out.append(pos, end);
    if (values.size() == 0 || used == ~std::uint64_t{0} >> (64 - values.size())) return;
    std::size_t index = 0;
    for (const Fill& value : values)
        if (!(used >> index++ & 1)) template_fault("unused fill", value.name);
}

std::string render(std::string_view template_text, Substitutions values) {
    std::string out;
    render_into(out, template_text, values);
    return out;
}

}  // namespace zolva::emit
