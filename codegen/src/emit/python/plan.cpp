/*
 * Makes the package's records from the model, `members` and `types` first, because the index and
 * `group_plans` read them.
 */
#include "emit/python/plan.hpp"

namespace zolva::emit::python {

PackagePlan plan_package(const ir::ZolvaIR& ir) {
    PackagePlan plan{.members = members_by_context(ir.functions), .types = type_plans(ir, type_names)};
    plan.index.reserve(plan.types.size());
    // The size before each insertion is the type's place: 0, 1, 2 and so on.
    for (const TypePlan& type : plan.types) plan.index.emplace(type.name, plan.index.size());
    plan.groups = group_plans(ir, plan.members, group_names);
    plan.calls = call_plans(ir, call_names);
    return plan;
}

}  // namespace zolva::emit::python
