#pragma once

#include <span>
#include <string>
#include <vector>

#include "emit/members.hpp"
#include "emit/python/imports.hpp"
#include "emit/python/naming.hpp"
#include "emit/python/shapes.hpp"
#include "error.hpp"
#include "ir.hpp"

namespace zolva::emit::python {

// The names the package gives the model's items, each checked.

struct TypeNames {
    std::string pascal;
    std::vector<std::string> fields;  // a struct's field identifiers, in order
    bool renamed = false;             // a field's identifier is not its wire name
};

struct ContextNames {
    GroupNames group;
    std::vector<std::string> params;   // in map order
    std::vector<std::string> members;  // the group's functions, in model order
    bool renamed = false;              // a member's identifier is not its wire name
};

struct ModelNames {
    std::vector<TypeNames> types;        // in model order
    std::vector<ContextNames> contexts;  // in model order
    std::vector<std::string> calls;      // the call methods of the functions that get one, in model order
};

// Per context group, in model order: its members, looked up once.
using GroupMembers = std::vector<std::span<const ir::ZolvaFunction* const>>;
GroupMembers group_members(const ir::ZolvaIR& ir, const MembersByContext& members);

// Forms every name once; the heads, the checks and the modules read them.
ModelNames form_names(const ir::ZolvaIR& ir, const GroupMembers& groups);

// Checks every name: legal in Python, and its own in its scope beside the names the modules import (their
// heads) and define. Items are checked in the order the modules write them, so the first fault is
// reported.
Result<void> check_names(const ir::ZolvaIR& ir, const GroupMembers& groups, const NameIndex& index,
                         const ModelNames& names, const HeadView& types_head, const HeadView& client_head);

}  // namespace zolva::emit::python
