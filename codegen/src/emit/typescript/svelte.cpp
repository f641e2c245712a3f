/*
 * Produces the Svelte adapter, a single module with one store factory per context group, the call
 * functions re-exported from the stage 1 index, and a few runtime names. The plan selects the
 * groups and calls, claims the names the module exports against those it imports, and only then
 * builds a SvelteView. Rendering turns that view into text and has no errors to report. The
 * functions are tied together at the end, where they are handed to AdapterTarget as its parts.
 */
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emit/banner.hpp"
#include "emit/claims.hpp"
#include "emit/render.hpp"
#include "emit/target.hpp"
#include "emit/typescript/adapter_parts.hpp"
#include "emit/typescript/imports.hpp"
#include "emit/typescript/naming.hpp"

namespace zolva::emit::typescript {

namespace {

// The empty line above the runtime re-exports is the only one after the last call re-export.
constexpr std::string_view kModule = R"ts(
// {{Banner}}

{{RuntimeImports}}
{{IndexImport}}
{{StoreFactories}}
{{CallReexports}}

export type { ContextState } from '@zolva/base'
export { configure, initSession, ZolvaError } from '@zolva/base'
)ts";

// On the server (no DOM) a render only reads the store: the runtime's state, no fetch, nothing left
// registered.
constexpr std::string_view kStoreFactory = R"ts(
export function {{Store}}({{ParamDecl}}) {
    const store = readable<ContextState<{{Data}}>>(
        { data: null, status: 'idle', error: null },
        (set) => {
            const handle = registerContext({{Group}}, {{Params}}, () => {{Fetch}}({{Params}}))
            if (typeof window === 'undefined') {
                set(handle.getState())
                handle.unregister()
                return () => {}
            }
            const unsub = handle.subscribe(() => set(handle.getState()))
            void handle.refetch()
            return () => { unsub(); handle.unregister() }
        },
    )

    return store
}

)ts";

// The specifier is inserted without quotes around it, so the index text must already carry them,
// as the module names of the runtime imports do.
constexpr std::string_view kCallReexport = R"ts(
export { {{Call}} } from {{Index}}
)ts";

// What the store factories import.
std::vector<Import> runtime_imports() {
    // The "type" before ContextState is part of the import specifier; the plan takes the local
    // name from each entry before it checks for clashes.
    return {{"'svelte/store'", {"readable"}}, {"'@zolva/base'", {"registerContext", "type ContextState"}}};
}

struct StoreView {
    AdapterGroupNames names;
    std::string name;         // a string literal
    std::string_view params;  // the expression passed to the registry and the fetch function
    std::string param_decl;   // "params: <G>ContextParams", or nothing for a group without parameters
};

struct SvelteView {
    std::vector<Import> runtime_imports;  // none without a group
    std::string index;                    // the stage 1 index, as the module names it
    Import index_import;
    std::vector<StoreView> stores;
    std::vector<std::string> calls;  // the call functions re-exported
};

// ── Planning ──

StoreView plan_store(const GroupRecord& group) {
    // The declaration stays empty for a group without parameters, so the factory's signature ends
    // in "()". Otherwise it is "params: " followed by the group's parameter type.
    StoreView store{group.names, single_quoted(group.name), param_expression(has_params(group.group)), {}};
    if (has_params(group.group)) store.param_decl = "params: " + group.names.params;
    return store;
}

SvelteView make_view(const AdapterSelection& selection, std::vector<Import> runtime,
                     std::string index_specifier) {
    SvelteView view;
    // Without a group there are no factories to use these imports, and the re-exports name their
    // modules themselves, so the list stays empty.
    if (!selection.groups.empty()) view.runtime_imports = std::move(runtime);
    view.index = std::move(index_specifier);
    // The calls are re-exported, which needs no import.
    view.index_import = index_import(selection.groups, with_params, {}, view.index);
    view.stores.reserve(selection.groups.size());
    for (const GroupRecord& group : selection.groups) view.stores.push_back(plan_store(group));
    view.calls.reserve(selection.written_calls.size());
    for (const CallRecord* call : selection.written_calls) view.calls.push_back(call->names.call);
    return view;
}

// The store factories; the call re-exports are stage 1's own.
std::vector<ExportedName> exported_names(const AdapterSelection& selection) {
    std::vector<ExportedName> names;
    names.reserve(selection.groups.size());
    for (const GroupRecord& group : selection.groups)
        names.push_back({group.names.store, {"context group", group.name}});
    return names;
}

// Checked before anything is written.
Result<SvelteView> plan(const ir::ZolvaIR& ir, const config::Config& config) {
    const AdapterSelection selection = select_adapter_parts(ir);
    std::vector<Import> runtime = runtime_imports();
    // These may be views into the strings of the runtime imports, so the imports are moved into
    // the view only after the claims are done. A store factory named like an import, for instance
    // "readable", would clash with it inside the module.
    std::vector<std::string_view> module_names;
    for (const Import& import : runtime)
        for (const std::string& specifier : import.names) module_names.push_back(local_name(specifier));
    if (auto claimed =
            claim_adapter_exports(ir, "svelte.ts", kRuntimeExports, exported_names(selection), module_names);
        !claimed)
        return pass_on(claimed);
    return make_view(selection, std::move(runtime), index_module(config.import_extension));
}

// ── Rendering ──

void render_store_factory(std::string& out, const StoreView& store) {
    // In the emitted factory, Svelte runs the callback for the first subscriber and its returned
    // function after the last one leaves. The store subscribes to the handle before it refetches,
    // so that it sees the state changes of that fetch. The parameter expression goes in twice, to
    // the registration and to the fetch function, which must agree.
    render_into(out, kStoreFactory,
                {{"Store", store.names.store},
                 {"ParamDecl", store.param_decl},
                 {"Data", store.names.data},
                 {"Group", store.name},
                 {"Params", store.params},
                 {"Fetch", store.names.fetch}});
}

std::string render(const SvelteView& view) {
    auto runtime_imports = [&](std::string& out) { render_import_block(out, view.runtime_imports); };
    auto index_import = [&](std::string& out) { render_import_block(out, {&view.index_import, 1}); };
    auto store_factories = [&](std::string& out) {
        for (const auto& store : view.stores) render_store_factory(out, store);
    };
    // One line per call, each naming the index again; with no calls the placeholder is left empty.
    auto call_reexports = [&](std::string& out) {
        for (const auto& call : view.calls)
            render_into(out, kCallReexport, {{"Call", call}, {"Index", view.index}});
    };
    return emit::render(kModule, {{"Banner", kBanner},
                                  {"RuntimeImports", runtime_imports},
                                  {"IndexImport", index_import},
                                  {"StoreFactories", store_factories},
                                  {"CallReexports", call_reexports}});
}

// Has to match the file name given to the claims in the plan. Stage 1 reads this path too, to
// re-export the adapter from its index.
constexpr std::string_view kOwnedPaths[]{"svelte.ts"};

}  // namespace

std::unique_ptr<CodegenTarget> make_svelte_adapter() {
    // The parts are given by position: name, owned paths, exported names, plan and rendering.
    return std::make_unique<AdapterTarget<SvelteView>>(
        AdapterTarget<SvelteView>::Parts{"svelte", kOwnedPaths, exported_names, plan, render});
}

}  // namespace zolva::emit::typescript
