#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zolva::emit::python {

// One `from … import …` statement.
struct ImportView {
    std::string_view module;
    std::vector<std::string_view> names;
    bool listed = false;         // the model's names, as many as it has: one a line
    std::string_view note = {};  // a comment line above the statement, when not empty
};

ImportView inline_import(std::string_view module, std::vector<std::string_view> names);
ImportView listed_import(std::string_view module, std::vector<std::string_view> names);

// What a module writes before its own code: its `__all__`, then its imports, a paragraph a group.
struct HeadView {
    std::vector<std::string_view> exports = {};
    std::vector<std::vector<ImportView>> groups = {};
};

// The head's paragraphs, an empty line between two; it ends with a line break.
void render_head(std::string& out, const HeadView& head);

}  // namespace zolva::emit::python
