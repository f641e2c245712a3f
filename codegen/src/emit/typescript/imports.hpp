#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The import statements of a TypeScript module, as data.
namespace zolva::emit::typescript {

struct Import {
    std::string module;              // the module specifier as written, quoted
    std::vector<std::string> names;  // "name", "type Name", "Name as Local"
    bool types_only = false;         // "import type { … }"
    bool spread = false;             // one name a line
};

// The statements that have names, one after the other, and the empty line that closes the block; nothing
// when none has names.
void render_import_block(std::string& out, std::span<const Import> imports);

// The name a specifier declares in the module: "Local" of "type Name as Local".
std::string_view local_name(std::string_view specifier);

}  // namespace zolva::emit::typescript
