/*
 * Renders the import statements of a module from Import records, on one line or with one name a
 * line, and strips a specifier down to the name it binds. render_import_block appends to the
 * caller's string and passes over records without names. import_block_size goes through the same
 * records without writing, so that a caller can reserve room beforehand.
 */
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

// What a name takes besides itself: ", ", or ",\n" and an indent of four.
constexpr std::size_t kNameSeparatorSize = 6;

void render_import(std::string& out, const Import& import) {
    auto names = [&](std::string& text) {
        const std::string_view separator = import.spread ? ",\n" : ", ";
        for (std::size_t i = 0; i < import.names.size(); ++i) {
            if (i) text += separator;
            text += import.names[i];
        }
        // The loop puts separators only between names, so the last name of a spread list gets its
        // trailing comma here.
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

std::size_t import_block_size(std::span<const Import> imports) {
    // The 1 is the newline that closes the block. Each record counts the longer template, whose
    // {{Type}} already outweighs the "type " it may become.
    std::size_t size = 1;
    for (const Import& import : imports) {
        size += kSpreadImport.size() + import.module.size();
        for (const std::string& name : import.names) size += name.size() + kNameSeparatorSize;
    }
    return size;
}

std::string_view local_name(std::string_view specifier) {
    if (specifier.starts_with("type ")) specifier.remove_prefix(5);
    // "type Name as Local" is "Name as Local" by now: " as " is found at 4, so 8 characters go and
    // "Local" stays.
    if (auto as = specifier.find(" as "); as != std::string_view::npos) specifier.remove_prefix(as + 4);
    return specifier;
}

}  // namespace zolva::emit::typescript
