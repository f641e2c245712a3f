/*
 * Generates the Vue module vue.ts: a composable for a context group, which registers it and
 * exposes its data, and a mutation composable for a call. plan derives a set of flags from the
 * selection, from them the imports and the names the module uses, then checks member keys and
 * exports, and last builds a VueView. render fills the templates from that view and can no longer
 * fail with a Result. The flags have to follow the templates: a template that uses another Vue
 * function or global needs it added to vue_imports or module_names.
 */
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emit/banner.hpp"
#include "emit/claims.hpp"
#include "emit/render.hpp"
#include "emit/selection.hpp"
#include "emit/target.hpp"
#include "emit/typescript/adapter_parts.hpp"
#include "emit/typescript/imports.hpp"
#include "emit/typescript/naming.hpp"

namespace zolva::emit::typescript {

namespace {

// The members every composable returns besides the group's values.
constexpr std::array<std::string_view, 3> kComposableMembers{"state", "loading", "error"};

// The last two lines are fixed text, so the re-exports are there whichever parts the module has.
// The holes above them are filled by render, in this order.
constexpr std::string_view kModule = R"ts(
// {{Banner}}

{{RuntimeImports}}
{{IndexImport}}
{{SameParams}}
{{Composables}}
{{MutationComposables}}
export type { ContextState } from '@zolva/base'
export { configure, initSession, ZolvaError } from '@zolva/base'
)ts";

// Parameters are flat records of primitives: equal when every key holds the same value.
constexpr std::string_view kSameParams = R"ts(
function sameParams(a: object, b: object): boolean {
    const x = a as Record<string, unknown>
    const y = b as Record<string, unknown>
    return [...Object.keys(x), ...Object.keys(y)].every((key) => Object.is(x[key], y[key]))
}

)ts";

// The registration made in setup gives the first render the runtime's state, with the data it holds from
// server rendering, so that hydration matches the server's HTML: a mount keeps it live with its
// subscription, fetching only what the runtime does not hold, and the server ends it once its data is in
// the state, since the server runs no unmount hook.
constexpr std::string_view kComposable = R"ts(
export function {{Hook}}({{ParamDecl}}) {
    function open(values: {{Params}}) {
        return registerContext({{Group}}, values, () => {{Fetch}}(values))
    }

    {{Binding}} handle = open({{Current}})
    const state = ref<ContextState<{{Data}}>>(handle.getState())
    let unsubscribe: (() => void) | null = null

    function follow() {
        const followed = handle
        unsubscribe = followed.subscribe(() => { state.value = followed.getState() })
        state.value = followed.getState()
        if (followed.getState().status === 'idle') void followed.refetch()
    }

    function end() {
        unsubscribe?.()
        unsubscribe = null
        handle.unregister()
    }

    onMounted(follow)

    {{Follow}}
    onServerPrefetch(async () => {
        try {
            await handle.refetch()
            state.value = handle.getState()
        } finally {
            handle.unregister()
        }
    })

    onUnmounted(end)

    return {
        state,
        {{MemberValues}}
        loading: computed(() => state.value.status === 'loading'),
        error: computed(() => state.value.error),
    }
}

)ts";

// A change of the parameters' values, not of the object holding them, registers anew, before a mount too.
constexpr std::string_view kFollow = R"ts(
watch(() => ({ ...toValue(params) }), (values, previous) => {
    if (sameParams(values, previous)) return
    const mounted = unsubscribe !== null
    end()
    handle = open(values)
    state.value = handle.getState()
    if (mounted) follow()
})

)ts";

// The slot follows a bare question mark and so has to bring its own dot, even before a bracket:
// the slot .user gives state.value.data?.user. While there is no data the value is null and not
// undefined, as the cast says.
constexpr std::string_view kMemberValue = R"ts(
{{Camel}}: computed(() => state.value.data?{{Slot}} ?? null) as ComputedRef<{{Output}} | null>,
)ts";

// With input, mutate takes the call function's argument and passes it on.
constexpr std::string_view kMutation = R"ts(
export function {{Hook}}() {
    const isPending = ref(false)
    const error = ref<Error | null>(null)
    async function mutate({{ArgDecl}}) {
        isPending.value = true; error.value = null
        try { return await {{Call}}({{Args}}) }
        catch (e) { error.value = e as Error; throw e }
        finally { isPending.value = false }
    }
    return { mutate, isPending, error }
}

)ts";

// The quotes belong to the value of both specifiers, so they are passed on as finished string
// literals.
constexpr std::string_view kVueModule = "'vue'";
constexpr std::string_view kRuntimeModule = "'@zolva/base'";

// What kMemberValue needs for one function of a group. The texts are already in their TypeScript
// form, since render_composable inserts them without further quoting or renaming.
struct MemberValue {
    std::string camel;   // a property name
    std::string slot;    // the member access
    std::string output;  // the module's local name
};

// One group's composable, with the choices that depend on parameters already made. The string_view
// fields are set from string literals; a text built at planning time needs a std::string instead,
// because the view is rendered after the planning function has returned.
struct ComposableView {
    AdapterGroupNames names;
    std::vector<MemberValue> members;
    std::string name;  // a string literal
    bool has_params = false;
    std::string param_decl;    // "params: MaybeRefOrGetter<<G>ContextParams>", or nothing
    std::string_view current;  // the parameters' current values
    std::string_view binding;  // "let" where new parameters replace the registration, else "const"
};

// One mutation composable. arg_decl and args are both filled or both empty, so the declared
// parameter of mutate and the argument it passes on stay in step.
struct MutationView {
    CallNames names;
    std::string arg_decl;   // "args: Parameters<typeof call<F>>[0]", or nothing without input
    std::string_view args;  // what the call receives
};

// Carries the plan to render. same_params belongs to the module and not to a composable, because
// the helper is declared once however many groups have parameters.
struct VueView {
    std::vector<Import> runtime_imports;
    Import index_import;
    bool same_params = false;
    std::vector<ComposableView> composables;
    std::vector<MutationView> mutations;
};

// Which parts the module holds: they decide what it imports and names.
struct ModuleParts {
    bool composables = false;
    bool followed = false;  // a composable whose group has parameters
    bool member_values = false;
    bool mutations = false;
    bool input = false;  // a mutation composable taking input
};

// ── Planning ──

ModuleParts module_parts(const AdapterSelection& selection) {
    ModuleParts parts;
    parts.composables = !selection.groups.empty();
    for (const GroupRecord& group : selection.groups) {
        // One group with parameters is enough to need the watcher's imports and the comparison
        // helper, so the flag stays set once it is true.
        parts.followed = parts.followed || has_params(group.group);
        parts.member_values = parts.member_values || !group.members.empty();
    }
    parts.mutations = !selection.calls.empty();
    // Looks at the same calls as the mutations flag, so input implies mutations.
    parts.input = std::ranges::any_of(selection.calls,
                                      [](const CallRecord& call) { return ir::takes_input(call.function); });
    return parts;
}

// Lists what the templates will use, so that no import is left unused. Both kinds of composable
// hold refs, which is why a module of mutations alone imports just ref. A group with parameters
// but no members adds toValue, watch and MaybeRefOrGetter to the names of a plain composable, but
// not ComputedRef, which is written for member values.
std::vector<std::string> vue_imports(const ModuleParts& parts) {
    std::vector<std::string> names;
    if (parts.composables || parts.mutations) names.emplace_back("ref");
    if (parts.composables) names.emplace_back("computed");
    if (parts.followed) names.insert(names.end(), {"toValue", "watch"});
    if (parts.composables) names.insert(names.end(), {"onMounted", "onUnmounted", "onServerPrefetch"});
    if (parts.member_values) names.emplace_back("type ComputedRef");
    if (parts.followed) names.emplace_back("type MaybeRefOrGetter");
    return names;
}

// The runtime entry has to stay last, because the names are put into it through back(). With
// mutations alone its list of names stays empty.
std::vector<Import> runtime_imports(const ModuleParts& parts) {
    std::vector<Import> imports{{std::string(kVueModule), vue_imports(parts)},
                                {std::string(kRuntimeModule), {}}};
    if (parts.composables) imports.back().names = {"registerContext", "type ContextState"};
    return imports;
}

// What the module imports, declares or takes from the globals, besides the generated names.
std::vector<std::string_view> module_names(const ModuleParts& parts, const std::vector<Import>& imports) {
    // The result may look into the strings of imports, so these must outlive it and keep their
    // place.
    std::vector<std::string_view> names;
    for (const Import& import : imports)
        for (const std::string& specifier : import.names) names.push_back(local_name(specifier));
    // The helper's own name, and the globals its body uses. A generated type called Record under
    // that same name in this module would change what the helper's casts mean.
    if (parts.followed) names.insert(names.end(), {"sameParams", "Object", "Record"});
    // The error ref of a mutation is typed with the global Error, and the argument of one with
    // input with the global Parameters.
    if (parts.mutations) names.push_back("Error");
    if (parts.input) names.push_back("Parameters");
    return names;
}

// Makes the choices that kComposable cannot make itself. With parameters, the handle is declared
// with let, since the watcher assigns a new registration to it, and the first values are a spread
// copy, like those the watcher compares. Without them no watcher is written, the handle is const
// and the values are an empty object.
ComposableView plan_composable(const GroupRecord& group, std::span<const std::string_view> module_names) {
    ComposableView view{group.names, {}, single_quoted(group.name), has_params(group.group), {}, {}, {}};
    for (const auto* function : group.members)
        view.members.push_back({property_name(function->camel), property_access(function->name),
                                local_type_name(function->output, module_names)});
    if (view.has_params) view.param_decl = "params: MaybeRefOrGetter<" + group.names.params + ">";
    view.current = view.has_params ? "{ ...toValue(params) }" : "{}";
    view.binding = view.has_params ? "let" : "const";
    return view;
}

// Takes the argument's type from the call function, so the module needs no import for it. For a
// call function named callSave with input, mutate is declared with args: Parameters<typeof
// callSave>[0] and runs callSave(args); without input it is mutate() and runs callSave().
MutationView plan_mutation(const CallRecord& call) {
    const bool has_input = ir::takes_input(call.function);
    MutationView view{call.names, {}, has_input ? "args" : ""};
    if (has_input) view.arg_decl = "args: Parameters<typeof " + call.names.call + ">[0]";
    return view;
}

VueView make_view(const ir::ZolvaIR& ir, const AdapterSelection& selection, const ModuleParts& parts,
                  std::vector<Import> runtime, std::string index_specifier,
                  std::span<const std::string_view> module_names) {
    VueView view{std::move(runtime),
                 index_import(selection.groups, always, selection.written_calls, std::move(index_specifier)),
                 parts.followed,
                 {},
                 {}};
    // Completes the index import made above. It gets the same module_names as plan_composable,
    // because the local name a member's type is written with has to be the one imported.
    append_member_output_imports(ir, view.index_import, module_names);
    view.composables.reserve(selection.groups.size());
    for (const GroupRecord& group : selection.groups)
        view.composables.push_back(plan_composable(group, module_names));
    view.mutations.reserve(selection.written_calls.size());
    for (const CallRecord* call : selection.written_calls) view.mutations.push_back(plan_mutation(*call));
    return view;
}

// Two values of one composable under one key would overwrite each other.
Result<void> claim_member_keys(const GroupRecord& group, Claims& claims) {
    for (const auto* function : group.members) {
        const Item owner{"function", function->name};
        // state, loading and error are keys of the object each composable returns. A function
        // whose camel name is loading would put a second loading there, so it is refused before
        // any claim is made.
        if (std::find(kComposableMembers.begin(), kComposableMembers.end(), function->camel) !=
            kComposableMembers.end())
            return std::unexpected(illegal_name(owner, function->camel));
        // The key is claimed under the composable's name: user may appear in two composables, but
        // a second function giving user in the same one fails.
        if (auto claimed = claim_identifier(claims, group.names.state_hook, function->camel, owner); !claimed)
            return claimed;
    }
    return {};
}

// The composables.
std::vector<ExportedName> exported_names(const AdapterSelection& selection) {
    // Pairs a name with the group or function it comes from, so that a clash can be reported in
    // terms of the source.
    std::vector<ExportedName> names;
    for (const GroupRecord& group : selection.groups)
        names.push_back({group.names.state_hook, {"context group", group.name}});
    for (const CallRecord& call : selection.calls)
        names.push_back({call.names.hook, {"function", call.function.name}});
    return names;
}

// The composables and the groups' member keys are checked before anything is written.
Result<VueView> plan(const ir::ZolvaIR& ir, const config::Config& config) {
    const AdapterSelection selection = select_adapter_parts(ir);
    const ModuleParts parts = module_parts(selection);
    std::vector<Import> runtime = runtime_imports(parts);
    // Has to come after the imports are complete, since their local names are part of the result.
    std::vector<std::string_view> names = module_names(parts, runtime);
    Claims claims;  // the member keys of every composable
    claims.identifiers.reserve(ir.functions.size());
    // The first clash ends the planning and its error is handed on unchanged.
    for (const GroupRecord& group : selection.groups)
        if (auto claimed = claim_member_keys(group, claims); !claimed) return pass_on(claimed);
    if (auto claimed = claim_adapter_exports(ir, "vue.ts", kRuntimeExports, exported_names(selection), names);
        !claimed)
        return pass_on(claimed);
    // Moving the vector hands over its buffer and leaves the strings where they are, so views into
    // them in names still hold while make_view reads them.
    return make_view(ir, selection, parts, std::move(runtime), index_module(config.import_extension), names);
}

// ── Rendering ──

void render_composable(std::string& out, const ComposableView& view) {
    auto member_values = [&](std::string& text) {
        for (const auto& member : view.members)
            render_into(text, kMemberValue,
                        {{"Camel", member.camel}, {"Slot", member.slot}, {"Output", member.output}});
    };
    // Leaves the hole empty for a group without parameters. This has to agree with binding, as the
    // watcher assigns to handle, which is const there.
    auto follow = [&](std::string& text) {
        if (view.has_params) render_into(text, kFollow, {});
    };
    // The parameter type is filled in for a group without parameters too, since open still
    // declares its values and is then called with an empty object.
    render_into(out, kComposable,
                {{"Hook", view.names.state_hook},
                 {"ParamDecl", view.param_decl},
                 {"Data", view.names.data},
                 {"Params", view.names.params},
                 {"Group", view.name},
                 {"Fetch", view.names.fetch},
                 {"Binding", view.binding},
                 {"Current", view.current},
                 {"Follow", follow},
                 {"MemberValues", member_values}});
}

void render_mutation(std::string& out, const MutationView& view) {
    render_into(out, kMutation,
                {{"Hook", view.names.hook},
                 {"ArgDecl", view.arg_decl},
                 {"Call", view.names.call},
                 {"Args", view.args}});
}

std::string render(const VueView& view) {
    auto runtime_imports = [&](std::string& out) { render_import_block(out, view.runtime_imports); };
    // Passes the single import as a range of one, so that both blocks go through the same
    // function.
    auto index_import = [&](std::string& out) { render_import_block(out, {&view.index_import, 1}); };
    auto same_params = [&](std::string& out) {
        if (view.same_params) render_into(out, kSameParams, {});
    };
    auto composables = [&](std::string& out) {
        for (const auto& composable : view.composables) render_composable(out, composable);
    };
    auto mutation_composables = [&](std::string& out) {
        for (const auto& mutation : view.mutations) render_mutation(out, mutation);
    };
    // Qualified because the render defined here hides the one of the enclosing namespace.
    return emit::render(kModule, {{"Banner", kBanner},
                                  {"RuntimeImports", runtime_imports},
                                  {"IndexImport", index_import},
                                  {"SameParams", same_params},
                                  {"Composables", composables},
                                  {"MutationComposables", mutation_composables}});
}

// plan names the same path when it claims the exports, so a new file name has to be set in both
// places.
constexpr std::string_view kOwnedPaths[]{"vue.ts"};

}  // namespace

// Joins the steps into a target: the selection's exported names, the planning that may fail, and
// the rendering of what was planned. VueView is the type handed from plan to render.
std::unique_ptr<CodegenTarget> make_vue_adapter() {
    return std::make_unique<AdapterTarget<VueView>>(
        AdapterTarget<VueView>::Parts{"vue", kOwnedPaths, exported_names, plan, render});
}

}  // namespace zolva::emit::typescript
