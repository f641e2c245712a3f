#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emit/typescript/naming.hpp"
#include "ir.hpp"

namespace zolva::emit::typescript {

// A member line of an interface: its property name as written, "?" when it may be left out, and its type.
struct MemberLine {
    std::string name;
    std::string_view mark;
    std::string type;
};

inline constexpr std::string_view kRequired = "";
inline constexpr std::string_view kOptional = "?";

// A named type's declaration, every text of it planned from the model. A renamed type is declared under
// its local name and exported under its own.
struct DeclarationView {
    std::string_view export_prefix;    // "export ", or nothing when declared under a local name
    std::string name;                  // the local name
    std::string exported_as;           // the type's own name when it is not the local name, else empty
    std::optional<std::string> alias;  // the type an alias, list or enumeration stands for
    std::vector<MemberLine> members;   // an interface's, in the model's order
};

DeclarationView plan_declaration(std::string_view name, const ir::NamedType& type,
                                 const TypeRenames& renames);

// Writes the lines that declare a named type, each with its line break.
void render_declaration(std::string& out, const DeclarationView& view);

}  // namespace zolva::emit::typescript
