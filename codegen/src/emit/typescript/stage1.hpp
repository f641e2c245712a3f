#pragma once

#include <string>
#include <string_view>

#include "emit/typescript/naming.hpp"
#include "ir.hpp"

namespace zolva::emit::typescript {

// Writes the lines that declare a named type, each with its line break. A renamed type is declared under
// its local name and exported under its own.
void render_declaration(std::string& out, std::string_view name, const ir::NamedType& type,
                        const TypeRenames& renames);

}  // namespace zolva::emit::typescript
