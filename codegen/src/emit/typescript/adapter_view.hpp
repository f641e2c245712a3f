#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "emit/members.hpp"
#include "error.hpp"
#include "ir.hpp"

// What the React, Vue and Svelte adapters select from the model, decided in one place.
namespace zolva::emit::typescript {

// A callable function that gets a mutation hook (React, Vue) or a call re-export (Svelte).
struct CallRender {
    std::string pascal;  // Pascal form of `camel`
    bool has_input = false;
};

struct AdapterSelection {
    // Functions without a group that are not forms: those that affect a group first, each part in
    // document order.
    std::vector<CallRender> calls;
    MembersByContext members;
    // The index imports of `index_imports` for `calls`, every params type included.
    std::vector<std::string> imports;
};

AdapterSelection select_adapter_parts(const ir::ZolvaIR& ir);

bool has_params(const ir::ZolvaContext& context);

// What a module imports from the index: per group in map order "fetch<G>Context", "type <G>ContextData"
// and "type <G>ContextParams" (for a group without parameters only with `every_params_type`), then
// "call<F>" per entry of `calls`.
std::vector<std::string> index_imports(const ir::ZolvaIR& ir, std::span<const CallRender> calls,
                                       bool every_params_type);

// What the registry and the fetch function receive: "params", or "{} as any" without parameters.
std::string_view param_expression(bool has_params);

// Appends "type <output>" for every function with a group (existing or not), in document order,
// each distinct output once, under the module's local name for it.
void append_member_output_imports(const ir::ZolvaIR& ir, std::vector<std::string>& imports,
                                  std::span<const std::string_view> module_names);

// An identifier an adapter module exports, and the IR item it comes from.
struct ExportedName {
    std::string identifier;
    std::string item;
};

std::vector<std::string> identifiers_of(const std::vector<ExportedName>& names);

// The names every adapter module re-exports from the runtime.
inline constexpr std::string_view kRuntimeExports[]{"ContextState", "configure", "initSession", "ZolvaError"};

// Fails when an exported identifier cannot be declared, is one the module keeps for itself, or meets
// another, one the module always exports, or a type that the index also exports.
Result<void> claim_adapter_exports(const ir::ZolvaIR& ir, std::string_view module,
                                   std::span<const std::string_view> fixed_exports,
                                   const std::vector<ExportedName>& names,
                                   std::span<const std::string_view> module_names);

// Writes the import line from the stage 1 index and its empty line, or nothing without specifiers.
void render_index_import(std::string& out, const std::vector<std::string>& imports);

}  // namespace zolva::emit::typescript
