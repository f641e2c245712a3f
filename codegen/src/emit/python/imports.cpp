/*
 * Writes the head of a generated Python module: the `__all__` list, then the import groups.
 * Callers build the imports with the two factory functions, whose choice of form decides the
 * layout, and pass them grouped to `render_head`. Text is appended to the caller's string in the
 * order given, with nothing sorted, merged or checked for duplicates.
 */
#include "emit/python/imports.hpp"

#include <utility>

#include "emit/inline_template.hpp"
#include "emit/render.hpp"
#include "join.hpp"

namespace zolva::emit::python {

namespace {

constexpr std::string_view kExports = R"py(
__all__ = [
    {{Names}}
]
)py";

constexpr std::string_view kNoExports = R"py(
__all__ = []
)py";

constexpr InlineTemplate<1> kExportedName{R"py(
"{{Name}}",
)py",
                                          {"Name"}};

constexpr std::string_view kImport = R"py(
from {{Module}} import {{Names}}
)py";

constexpr std::string_view kImportList = R"py(
from {{Module}} import (
    {{Names}}
)
)py";

constexpr InlineTemplate<1> kListedName{R"py(
{{Name}},
)py",
                                        {"Name"}};

constexpr std::string_view kComment = R"py(
# {{Text}}
)py";

void render_names(std::string& out, const InlineTemplate<1>& name_line,
                  const std::vector<std::string_view>& names) {
    for (const auto& name : names) name_line.write(out, name);
}

void render_exports(std::string& out, const std::vector<std::string_view>& exports) {
    if (exports.empty()) {
        render_into(out, kNoExports, {});
        return;
    }
    // Passed as a callback, so the names are written through the text it is handed instead of
    // being joined into a string first.
    auto names = [&](std::string& text) { render_names(text, kExportedName, exports); };
    render_into(out, kExports, {{"Names", names}});
}

void render_import(std::string& out, const ImportView& import) {
    if (!import.note.empty()) render_into(out, kComment, {{"Text", import.note}});
    if (!import.listed) {
        // For module `typing` with names `Any` and `Literal`, this gives `from typing import Any,
        // Literal`.
        auto names = [&](std::string& text) { join_into(text, import.names, ", "); };
        render_into(out, kImport, {{"Module", import.module}, {"Names", names}});
        return;
    }
    auto names = [&](std::string& text) { render_names(text, kListedName, import.names); };
    render_into(out, kImportList, {{"Module", import.module}, {"Names", names}});
}

}  // namespace

ImportView inline_import(std::string_view module, std::vector<std::string_view> names) {
    // Only the vector is moved in; the module and names stay views, so their text must outlive the
    // rendering.
    return {.module = module, .names = std::move(names)};
}

ImportView listed_import(std::string_view module, std::vector<std::string_view> names) {
    return {.module = module, .names = std::move(names), .listed = true};
}

void render_head(std::string& out, const HeadView& head) {
    render_exports(out, head.exports);
    for (const auto& group : head.groups) {
        // The text before ends with a line break, so this one makes the empty line; a group
        // without imports still adds it.
        out += '\n';
        for (const auto& import : group) render_import(out, import);
    }
}

}  // namespace zolva::emit::python
