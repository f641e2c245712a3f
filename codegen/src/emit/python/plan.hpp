#pragma once

#include <vector>

#include "emit/members.hpp"
#include "emit/python/naming.hpp"
#include "emit/python/shapes.hpp"
#include "emit/selection.hpp"
#include "ir.hpp"

namespace zolva::emit::python {

// The package's records: one per named type, context group and call method, each with its names.
using TypePlan = emit::TypePlan<TypeNames>;
using GroupPlan = emit::GroupPlan<ClientGroupNames>;
using CallPlan = emit::CallPlan<CallNames>;

// Every record of the model, made once; the checks, the import lists and the modules' views read these.
struct PackagePlan {
    MembersByContext members;            // what the groups' members view
    std::vector<TypePlan> types;         // in map order
    NameIndex index = {};                // a type's place in `types`, by its name
    std::vector<GroupPlan> groups = {};  // in map order
    std::vector<CallPlan> calls = {};    // in document order
};

PackagePlan plan_package(const ir::ZolvaIR& ir);

}  // namespace zolva::emit::python
