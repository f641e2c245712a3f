#include <utility>

#include "emit/members.hpp"
#include "emit/python/client_module.hpp"
#include "emit/python/names.hpp"
#include "emit/python/package_init.hpp"
#include "emit/python/types_module.hpp"
#include "emit/target.hpp"

namespace zolva::emit::python {

namespace {

struct PythonView {
    TypesView types;
    ClientView client;
    HeadView init;
};

// Every decision and every check; the only phase that fails.
Result<PythonView> plan(const ir::ZolvaIR& ir) {
    MembersByContext members = members_by_context(ir.functions);
    HeadView types_imports = types_head(ir.types);
    HeadView client_imports = client_head(ir, members);
    auto names = plan_names(ir, members, types_imports, client_imports);
    if (!names) return pass_on(names);
    return PythonView{types_view(std::move(types_imports), ir.types, names->types),
                      client_view(std::move(client_imports), ir, members, *names), init_head(names->types)};
}

std::vector<EmittedFile> render(const PythonView& view) {
    std::vector<EmittedFile> files;
    files.reserve(3);
    files.push_back({"types.py", render_types_module(view.types)});
    files.push_back({"client.py", render_client_module(view.client)});
    files.push_back({"__init__.py", render_package_init(view.init)});
    return files;
}

constexpr std::string_view kOwnedPaths[]{"types.py", "client.py", "__init__.py"};

class PythonClient final : public CodegenTarget {
public:
    std::string_view name() const override { return "python"; }
    std::span<const std::string_view> owned_paths() const override { return kOwnedPaths; }

    Result<std::vector<EmittedFile>> emit(const ir::ZolvaIR& ir, const config::Config&) const override {
        auto view = plan(ir);
        if (!view) return pass_on(view);
        return render(*view);
    }
};

}  // namespace

std::unique_ptr<CodegenTarget> make_python_client() { return std::make_unique<PythonClient>(); }

}  // namespace zolva::emit::python
