#include <utility>

#include "emit/python/client_module.hpp"
#include "emit/python/name_checks.hpp"
#include "emit/python/package_init.hpp"
#include "emit/python/plan.hpp"
#include "emit/python/types_module.hpp"
#include "emit/target.hpp"

namespace zolva::emit::python {

namespace {

// The records and the heads of the modules, which are checked beside them.
struct PythonPlan {
    PackagePlan package;
    HeadView types_head = {};
    HeadView client_head = {};
};

// Every name and every check; the only phase that fails.
Result<PythonPlan> plan(const ir::ZolvaIR& ir) {
    PythonPlan plan{.package = plan_package(ir)};
    plan.types_head = types_head(plan.package);
    plan.client_head = client_head(plan.package);
    if (auto checked = check_names(plan.package, plan.types_head, plan.client_head); !checked)
        return pass_on(checked);
    return plan;
}

// A module at a time: its view is made whole, written, and dropped before the next one's is made.
std::vector<EmittedFile> render(PythonPlan plan) {
    std::vector<EmittedFile> files;
    files.reserve(3);
    files.push_back({"types.py", render_types_module(types_view(plan.package, std::move(plan.types_head)))});
    files.push_back(
        {"client.py", render_client_module(client_view(plan.package, std::move(plan.client_head)))});
    files.push_back({"__init__.py", render_package_init(init_head(plan.package))});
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
        return render(std::move(*plan_result));
    }
};

}  // namespace

std::unique_ptr<CodegenTarget> make_python_client() { return std::make_unique<PythonClient>(); }

}  // namespace zolva::emit::python
