#include "emit/render.hpp"

#include <cassert>

namespace zolva::emit {

void render_into(std::string& out, std::string_view template_text, Substitutions values) {
    if (!template_text.empty() && template_text.front() == '\n') template_text.remove_prefix(1);
    std::size_t pos = 0;
    for (;;) {
        std::size_t open = template_text.find("{{", pos);
        if (open == std::string_view::npos) break;
        std::size_t close = template_text.find("}}", open + 2);
        assert(close != std::string_view::npos && "unterminated placeholder");
        out.append(template_text.substr(pos, open - pos));
        std::string_view key = template_text.substr(open + 2, close - open - 2);
        bool found = false;
        for (const auto& [name, value] : values) {
            if (name == key) {
                out.append(value);
                found = true;
                break;
            }
        }
        assert(found && "unknown placeholder");
        (void)found;
        pos = close + 2;
    }
    out.append(template_text.substr(pos));
}

std::string render(std::string_view template_text, Substitutions values) {
    std::string out;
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
