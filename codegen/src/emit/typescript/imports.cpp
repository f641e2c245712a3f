#include "emit/typescript/imports.hpp"

#include "emit/render.hpp"

namespace zolva::emit::typescript {

namespace {

constexpr std::string_view kImportLine = R"ts(
import {{Type}}{ {{Names}} } from {{Module}}
)ts";

constexpr std::string_view kSpreadImport = R"ts(
import {{Type}}{
    {{Names}}
} from {{Module}}
)ts";

void render_import(std::string& out, const Import& import) {
    auto names = [&](std::string& text) {
        join_into(text, import.names, import.spread ? ",\n" : ", ");
        if (import.spread) text += ',';
    };
    render_into(out, import.spread ? kSpreadImport : kImportLine,
                {{"Type", import.types_only ? "type " : ""}, {"Names", names}, {"Module", import.module}});
}

}  // namespace

void render_import_block(std::string& out, std::span<const Import> imports) {
    const std::size_t start = out.size();
    for (const Import& import : imports)
        if (!import.names.empty()) render_import(out, import);
    // The growth of the string decides, not the number of records: records that all lack names add
    // no empty line.
    if (out.size() != start) out += '\n';
}

std::string_view local_name(std::string_view specifier) {
    if (specifier.starts_with("type ")) specifier.remove_prefix(5);
    // "type Name as Local" is "Name as Local" by now: " as " is found at 4, so 8 characters go and
    // "Local" stays.
    if (auto as = specifier.find(" as "); as != std::string_view::npos) specifier.remove_prefix(as + 4);
    return specifier;
}

}  // namespace zolva::emit::typescript
