#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "emit/typescript/naming.hpp"
#include "ir.hpp"

namespace zolva::emit::typescript {

// A member line of an interface: "name?: type".
struct MemberLine {
    std::string name;  // a property name
    std::string type;
    bool optional = false;
};

// A named type as a module declares it. A renamed type is declared under its local name and exported
// under its own.
struct Declaration {
    std::string_view export_prefix;  // "export ", or nothing when declared under a local name
    std::string name;                // the local name
    std::string exported_as;         // the type's own name when it is not the local name, else empty
    bool is_interface = false;
    std::string type;                 // the type text of a list, enumeration or alias
    std::vector<MemberLine> members;  // an interface's
};

Declaration plan_declaration(std::string_view name, const ir::NamedType& type, const TypeRenames& renames);

// Writes the declaration's lines, each with its line break.
void render_declaration(std::string& out, const Declaration& declaration);

}  // namespace zolva::emit::typescript
