#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emit/members.hpp"
#include "emit/selection.hpp"
#include "emit/target.hpp"
#include "emit/typescript/imports.hpp"
#include "emit/typescript/naming.hpp"
#include "error.hpp"
#include "ir.hpp"

// What the React, Vue and Svelte adapters share: the records they read, the index import, the export
// claims and the target that plans and renders one module.
namespace zolva::emit::typescript {

using GroupRecord = GroupPlan<AdapterGroupNames>;
// A function that gets a mutation hook (React, Vue) or a call re-export (Svelte).
using CallRecord = CallPlan<CallNames>;

// The groups' spans view `members` and `written_calls` points into `calls`: a moved selection keeps
// both, a copy would view the original.
struct AdapterSelection {
    AdapterSelection() = default;
    AdapterSelection(AdapterSelection&&) = default;
    AdapterSelection(const AdapterSelection&) = delete;

    MembersByContext members;
    std::vector<GroupRecord> groups;  // in map order
    std::vector<CallRecord> calls;    // in document order
    // The calls as the modules write them: those that affect a group first, each part in document order.
    std::vector<const CallRecord*> written_calls;
};

AdapterSelection select_adapter_parts(const ir::ZolvaIR& ir);

bool has_params(const ir::ZolvaContext& context);

// Whether a module imports a group's parameter type.
using ParamsTypeUse = bool (*)(const std::string& name, const ir::ZolvaContext& context);
bool always(const std::string& name, const ir::ZolvaContext& context);
bool with_params(const std::string& name, const ir::ZolvaContext& context);

// The stage 1 index, as an adapter module beside it names it.
std::string index_module(config::ImportExtension extension);

// What a module imports from the index (`module`): per group in map order its fetch function, its data
// type and, where `params_type` says so, its parameter type; then the call function of each entry of
// `calls`.
Import index_import(std::span<const GroupRecord> groups, ParamsTypeUse params_type,
                    std::span<const CallRecord* const> calls, std::string module);

// What the registry and the fetch function receive: "params", or "{} as any" without parameters.
std::string_view param_expression(bool has_params);

// Adds "type <output>" for every function with a group (existing or not), in document order, each
// distinct output once, under the module's local name for it.
void append_member_output_imports(const ir::ZolvaIR& ir, Import& import,
                                  std::span<const std::string_view> module_names);

// An identifier an adapter module exports, and the IR item it comes from.
struct ExportedName {
    std::string identifier;
    Item item;
};

std::vector<std::string> identifiers_of(const std::vector<ExportedName>& names);

// The names every adapter module re-exports from the runtime.
inline constexpr std::string_view kRuntimeExports[]{"ContextState", "configure", "initSession", "ZolvaError"};

// A name the module always gives a part of its own, such as React's root provider `ZolvaContext`.
struct OwnPart {
    std::string_view identifier;
    std::string_view part;  // as messages name it: "the root provider"
};

// Fails when an exported identifier is the name of one of the module's own parts, cannot be declared, is
// one the module keeps for itself, or meets another, one the module always exports, or a type that the
// index also exports.
Result<void> claim_adapter_exports(const ir::ZolvaIR& ir, std::string_view module,
                                   std::span<const std::string_view> fixed_exports,
                                   const std::vector<ExportedName>& names,
                                   std::span<const std::string_view> module_names,
                                   std::span<const OwnPart> own_parts = {});

// A framework adapter: one module beside the stage 1 index, planned, then rendered.
template <typename View>
class AdapterTarget final : public CodegenTarget {
public:
    struct Parts {
        std::string_view name;
        std::span<const std::string_view> owned_paths;  // the module's path, alone
        std::vector<ExportedName> (*exported_names)(const AdapterSelection&);
        Result<View> (*plan)(const ir::ZolvaIR&, const config::Config&);
        std::string (*render)(const View&);
    };

    explicit AdapterTarget(Parts parts) : parts_(parts) {}
    std::string_view name() const override { return parts_.name; }
    std::span<const std::string_view> owned_paths() const override { return parts_.owned_paths; }
    std::vector<std::string> index_exports(const AdapterSelection& selection) const override {
        return identifiers_of(parts_.exported_names(selection));
    }
    Result<std::vector<EmittedFile>> emit(const ir::ZolvaIR& ir,
                                          const config::Config& config) const override {
        auto view = parts_.plan(ir, config);
        if (!view) return pass_on(view);
        std::vector<EmittedFile> files;
        files.push_back({std::string(parts_.owned_paths.front()), parts_.render(*view)});
        return files;
    }

private:
    Parts parts_;
};

}  // namespace zolva::emit::typescript
