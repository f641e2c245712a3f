#include <utility>

#include "emit/members.hpp"
#include "emit/python/client_module.hpp"
#include "emit/python/names.hpp"
#include "emit/python/package_init.hpp"
#include "emit/python/requests.hpp"
#include "emit/python/shapes.hpp"
#include "emit/python/types_module.hpp"
#include "emit/target.hpp"

namespace zolva::emit::python {

namespace {

// What every module is made from: the names, checked, the heads they were checked beside, and what is
// looked up in the model once for all (group members, the places of the types).
struct PythonPlan {
    MembersByContext members;
    GroupMembers groups;
    NameIndex index;
    std::vector<FunctionTypes> typed;
    ModelNames names;
    HeadView types_head;
    HeadView client_head;
};

// Every decision and every check; the only phase that fails.
Result<PythonPlan> plan(const ir::ZolvaIR& ir) {
    PythonPlan plan;
    plan.members = members_by_context(ir.functions);
    plan.index = name_index(ir.types);
    plan.typed = function_types(ir.functions, plan.index);
    plan.groups = group_members(ir, plan.members);
    plan.names = form_names(ir, plan.groups);
    plan.types_head = types_head(ir.types, plan.names.types);
    plan.client_head = client_head(ir, plan.typed, plan.names);
    if (auto checked =
            check_names(ir, plan.groups, plan.index, plan.names, plan.types_head, plan.client_head);
        !checked)
        return pass_on(checked);
    return plan;
}

// A module at a time: what one module's view holds is dropped before the next is made.
std::vector<EmittedFile> render(const ir::ZolvaIR& ir, const PythonPlan& plan) {
    std::vector<EmittedFile> files;
    files.reserve(3);
    files.push_back({"types.py", render_types_module(
                                     types_view(plan.types_head, ir.types, plan.index, plan.names.types))});
    files.push_back({"client.py", render_client_module(client_view(plan.client_head, ir, plan.groups,
                                                                   plan.index, plan.typed, plan.names))});
    files.push_back({"__init__.py", render_package_init(init_head(plan.names.types))});
    return files;
}

constexpr std::string_view kOwnedPaths[]{"types.py", "client.py", "__init__.py"};

class PythonClient final : public CodegenTarget {
public:
    std::string_view name() const override { return "python"; }
    std::span<const std::string_view> owned_paths() const override { return kOwnedPaths; }

    Result<std::vector<EmittedFile>> emit(const ir::ZolvaIR& ir, const config::Config&) const override {
        auto plan_result = plan(ir);
        if (!plan_result) return pass_on(plan_result);
        return render(ir, *plan_result);
    }
};

}  // namespace

std::unique_ptr<CodegenTarget> make_python_client() { return std::make_unique<PythonClient>(); }

}  // namespace zolva::emit::python
