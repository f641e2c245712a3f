/*
 * Generates react.tsx, the React adapter with a provider and hooks for each context group and a
 * mutation hook for each written call. The work runs in two stages: plan selects the parts, claims
 * their exported names and, if no claim fails, has make_view reduce them to a ReactView; render
 * then fills the kModule template from that view alone. Shared helper code is written only when
 * groups or calls need it, and the UsedBy tables keep the imports in step. One list of module
 * names serves both the claims and the choice of local type names, so the two must not be computed
 * apart.
 */
#include <algorithm>
#include <span>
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

// What the module defines or takes from the globals besides its imports and the generated names,
// whichever of its parts it writes.
constexpr std::string_view kModuleNames[]{"ContextHandle",
                                          "paramsKey",
                                          "startingState",
                                          "noSubscription",
                                          "useContextSubscription",
                                          "MutationHook",
                                          "useMutation",
                                          "ZolvaContextProps",
                                          "ZolvaContext",
                                          "useZolva",
                                          "Promise",
                                          "Record",
                                          "ReturnType",
                                          "Parameters",
                                          "Error",
                                          "Object",
                                          "Array",
                                          "JSON"};

// What the module exports whatever the IR holds.
constexpr std::string_view kFixedExports[]{"ZolvaContextProps", "ZolvaContext", "useZolva",  "ContextState",
                                           "configure",         "initSession",  "ZolvaError"};

// What an item's identifier must not be, though the language accepts it.
constexpr OwnPart kOwnParts[]{{"ZolvaContext", "the root provider"},
                              {"useZolva", "the imperative escape hatch"}};

// Which parts of the module use an import: all of it, the groups' providers, the mutation hooks, or
// either of the two.
enum class UsedBy { kModule, kGroups, kCalls, kGroupsOrCalls };

// One row of an import table. The specifier is written as it stands, including a leading "type ";
// module_names takes only the local name out of it.
struct ModuleImport {
    std::string_view specifier;
    UsedBy used_by;
};

// Holds its own quotes, as Import::module expects.
constexpr std::string_view kReactModule = "'react'";
// Each condition mirrors the templates: useCallback occurs only in kMutation, useState in both
// kMutation and kSubscription, useRef and ReactNode in the root provider that is always written. A
// template that starts to use another React name needs its row here, or the generated module
// refers to something it never imported.
constexpr ModuleImport kReactImports[]{
    {"createContext", UsedBy::kGroups},   {"useCallback", UsedBy::kCalls},
    {"useContext", UsedBy::kGroups},      {"useEffect", UsedBy::kGroups},
    {"useMemo", UsedBy::kGroups},         {"useRef", UsedBy::kModule},
    {"useState", UsedBy::kGroupsOrCalls}, {"useSyncExternalStore", UsedBy::kGroups},
    {"type ReactNode", UsedBy::kModule},
};

constexpr std::string_view kRuntimeModule = "'@zolva/base'";
// The statements at the end of kModule that export from the runtime bind no local name, so
// configure and ContextState are imported here as well for the code that uses them. initSession
// and ZolvaError are only passed on and need no row.
constexpr ModuleImport kRuntimeImports[]{
    {"configure", UsedBy::kModule},         {"zolvaCall", UsedBy::kModule},
    {"zolvaFetch", UsedBy::kModule},        {"registerContext", UsedBy::kGroups},
    {"type ContextState", UsedBy::kGroups},
};

// Every block after the head ends with an empty line, as the head and the index import do.
constexpr std::string_view kModule = R"ts(
'use client'

// {{Banner}}

{{Imports}}
{{IndexImport}}
{{Subscription}}
{{Mutation}}
{{GlobalGroup}}
{{Groups}}
{{MutationHooks}}
// ── ZolvaContext root provider ──

export interface ZolvaContextProps {
    /** Base URL for protocol endpoints. Defaults to "/api/zolva". */
    baseUrl?: string | undefined
    /** Set to `false` for backends without a `/session/` endpoint (e.g. FastAPI). */
    session?: boolean | undefined
    children: ReactNode
}

/**
 * Root provider — calls configure() once and mounts the global context (if defined).
 * Must wrap any component using Zolva-generated hooks.
 */
export function ZolvaContext({ baseUrl, session, children }: ZolvaContextProps) {
    const configured = useRef(false)
    if (!configured.current) {
        const opts: Parameters<typeof configure>[0] = {}
        if (baseUrl !== undefined) opts.baseUrl = baseUrl
        if (session !== undefined) opts.session = session
        if (Object.keys(opts).length > 0) configure(opts)
        configured.current = true
    }
    return {{Root}}
}

// ── Imperative escape hatch ──

/**
 * Returns the imperative kernel API. For test harnesses or rare cases where
 * a typed generated hook does not fit. Most app code should use the typed hooks.
 */
export function useZolva() {
    return { call: zolvaCall, fetch: zolvaFetch }
}

export type { ContextState } from '@zolva/base'
export { configure, initSession, ZolvaError } from '@zolva/base'
)ts";

// What every group's provider runs on.
constexpr std::string_view kSubscription = R"ts(
type ContextHandle = ReturnType<typeof registerContext>

// Equal parameters give equal keys, whatever the order of their members.
function paramsKey(params: object): string {
    return JSON.stringify(params, (_key, value: unknown) =>
        value !== null && typeof value === 'object' && !Array.isArray(value)
            ? Object.fromEntries(Object.entries(value).sort(([a], [b]) => (a < b ? -1 : 1)))
            : value,
    )
}

// The state a registration starts with, taken from one ended at once: what a render shows before its
// effect has registered, and all the server shows, since effects never run there.
function startingState<T>(
    name: string,
    params: Record<string, any>,
    fetchFn: () => Promise<T>,
    initialData?: T,
): ContextState<T> {
    const handle = registerContext(name, params, fetchFn, initialData)
    const state = handle.getState()
    handle.unregister()
    return state
}

function noSubscription() {
    return () => {}
}

// Internal — runs inside a Provider. The effect registers for the current parameters, compared by
// value, and its cleanup ends that registration: one is live while mounted, under StrictMode too.
function useContextSubscription<T>(
    name: string,
    params: Record<string, any>,
    fetchFn: () => Promise<T>,
    initialData?: T,
): ContextState<T> {
    const key = paramsKey(params)
    const [live, setLive] = useState<{ key: string; handle: ContextHandle } | null>(null)
    const starting = useMemo(() => startingState(name, params, fetchFn, initialData), [name, key])
    const handle = live?.key === key ? live.handle : null
    const getState = handle ? handle.getState : () => starting
    // Before the effect below, so that the subscription ends before its registration does.
    const state = useSyncExternalStore(handle ? handle.subscribe : noSubscription, getState, getState)

    useEffect(() => {
        const registered = registerContext(name, params, fetchFn, initialData)
        setLive({ key, handle: registered })
        if (registered.getState().status === 'idle') void registered.refetch()
        return () => registered.unregister()
    }, [name, key])

    return state
}

)ts";

// What every mutation hook runs on.
constexpr std::string_view kMutation = R"ts(
// Internal — wraps an imperative call() with isPending / error state.
interface MutationHook<TArgs, TResult> {
    mutate: (args: TArgs) => Promise<TResult>
    isPending: boolean
    error: Error | null
}

function useMutation<TArgs, TResult>(
    callFn: (args: TArgs) => Promise<TResult>,
): MutationHook<TArgs, TResult> {
    const [isPending, setIsPending] = useState(false)
    const [error, setError] = useState<Error | null>(null)

    const mutate = useCallback(async (args: TArgs) => {
        setIsPending(true)
        setError(null)
        try {
            return await callFn(args)
        } catch (e) {
            setError(e as Error)
            throw e
        } finally {
            setIsPending(false)
        }
    }, [callFn])

    return { mutate, isPending, error }
}

)ts";

// The root provider mounts the global group's provider when there is one.
constexpr std::string_view kRootWithGlobal = "<{{Provider}}>{children}</{{Provider}}>";
// Has no placeholder, so render_root can append it unchanged.
constexpr std::string_view kRootWithoutGlobal = "<>{children}</>";

// A group's context object is marked free of side effects, so that a bundle which uses nothing of the
// group leaves it out.
constexpr std::string_view kGlobalSection = R"ts(
// ── {{G}} Context ──

const {{Ctx}} = /*#__PURE__*/ createContext<ContextState<{{Data}}> | null>(null)

export function {{Provider}}({ children }: { children: ReactNode }) {
    const ssrData = typeof window !== 'undefined' ? (window as any).__ZOLVA_SSR_DATA__ : undefined
    const state = useContextSubscription({{Group}}, {}, () => {{Fetch}}({} as any), ssrData)
    return <{{Ctx}}.Provider value={state}>{children}</{{Ctx}}.Provider>
}

export function {{Hook}}(): ContextState<{{Data}}> {
    const ctx = useContext({{Ctx}})
    if (!ctx) throw new Error('{{Hook}} requires <ZolvaContext> or <{{Provider}}>')
    return ctx
}

{{ValueHooks}}
)ts";

// A group with parameters takes them as the provider's props and passes them on; its context object is
// marked as the global group's is.
constexpr std::string_view kGroupSection = R"ts(
// ── {{G}} Context ──

const {{Ctx}} = /*#__PURE__*/ createContext<ContextState<{{Data}}> | null>(null)

export function {{Provider}}({ children{{Rest}} }: {{Props}}{ children: ReactNode }) {
    const state = useContextSubscription({{Group}}, {{Registered}}, () => {{Fetch}}({{Fetched}}))
    return <{{Ctx}}.Provider value={state}>{children}</{{Ctx}}.Provider>
}

export function {{Hook}}(): ContextState<{{Data}}> {
    const ctx = useContext({{Ctx}})
    if (!ctx) throw new Error('{{Hook}} requires <{{Provider}}>')
    return ctx
}

{{ValueHooks}}
)ts";

// A member's value, read through its group's state hook.
constexpr std::string_view kValueHook = R"ts(
export function {{Hook}}(): {{Output}} | null {
    return {{StateHook}}().data?{{Slot}} ?? null
}

)ts";

// The argument and result types are read off the call function itself, so the hook follows stage
// 1's signature and the input and output types need no import for it. The function is passed
// directly and keeps its identity between renders, which lets useCallback in useMutation return
// the same mutate each time.
constexpr std::string_view kMutationWithInput = R"ts(
export function {{Hook}}() {
    return useMutation<Parameters<typeof {{Call}}>[0], Awaited<ReturnType<typeof {{Call}}>>>({{Call}})
}

)ts";

// With void as the argument type, a component can write mutate() with nothing between the
// parentheses. The arrow function takes no parameter and calls stage 1's function without one.
constexpr std::string_view kMutationWithoutInput = R"ts(
export function {{Hook}}() {
    return useMutation<void, Awaited<ReturnType<typeof {{Call}}>>>(() => {{Call}}() as any)
}

)ts";

// The values for one use of kValueHook, except the state hook, which all members of a group share.
struct ValueHook {
    std::string hook;
    std::string output;  // the module's local name
    // Starts with a dot in either form, since the template puts it straight after "data?".
    std::string slot;    // the member access
};

// One mutation hook. Both templates take the same two placeholders, so the choice of text is the
// only difference between calls.
struct MutationHookView {
    CallNames names;
    std::string_view text;  // the template for a call with or without input
};

// One context group with its template values already formed as source text. The global group uses
// the same type, but its template has no place for rest, props, registered or fetched, as its
// provider takes no parameters.
struct GroupView {
    AdapterGroupNames names;
    std::vector<ValueHook> hooks;
    // Quoted because it is passed to registerContext as a value, where the IR name is needed and
    // not the Pascal form.
    std::string name;             // a string literal
    std::string rest;             // ", ...params", or nothing without parameters
    std::string props;            // "<G>ContextParams & ", or nothing
    std::string_view registered;  // what the registry receives
    std::string_view fetched;     // what the fetch function receives
};

// All that render needs, so that rendering touches neither the IR nor the configuration and has no
// error to report.
struct ReactView {
    std::vector<Import> imports;  // from React and the runtime
    // Kept apart from the other imports because it fills a placeholder of its own in kModule.
    Import index_import;
    // True as well when the global group is the only one, since its provider runs on the same
    // subscription code.
    bool has_groups = false;
    // A list rather than an optional value, so that rendering can loop over it and write nothing
    // when it is empty.
    std::vector<GroupView> global;  // the global group, when there is one
    std::vector<GroupView> groups;
    std::vector<MutationHookView> calls;
};

// ── Planning ──

bool is_used(UsedBy used_by, bool has_groups, bool has_calls) {
    // Has no default case: a new UsedBy value needs its own case here, because falling out of the
    // switch reaches std::unreachable, which is undefined behaviour.
    switch (used_by) {
        case UsedBy::kModule:
            return true;
        case UsedBy::kGroups:
            return has_groups;
        case UsedBy::kCalls:
            return has_calls;
        case UsedBy::kGroupsOrCalls:
            return has_groups || has_calls;
    }
    std::unreachable();
}

Import used_imports(std::string_view module, std::span<const ModuleImport> imports, bool has_groups,
                    bool has_calls) {
    // Both tables have rows marked kModule, so neither import can end up without names, even with
    // no groups and no calls.
    Import used{.module = std::string(module), .names = {}, .spread = true};
    // Keeps the order of the table, which is therefore the order of names in the generated
    // statement.
    for (const auto& import : imports)
        if (is_used(import.used_by, has_groups, has_calls)) used.names.emplace_back(import.specifier);
    return used;
}

// The module's names: its imports, whichever it writes, its own, and those only some modules write:
// "Awaited" in mutation hooks, "window" in the global group's provider.
std::vector<std::string_view> module_names(const ir::ZolvaIR& ir, const AdapterSelection& selection) {
    std::vector<std::string_view> names(std::begin(kModuleNames), std::end(kModuleNames));
    // Takes every row, whether or not used_imports will write it. An output type called ReactNode
    // or useMemo is thus renamed in each module alike, and its local name does not change when the
    // first group or call is added.
    for (std::span<const ModuleImport> imports :
         {std::span<const ModuleImport>(kReactImports), std::span<const ModuleImport>(kRuntimeImports)})
        for (const auto& import : imports) names.push_back(local_name(import.specifier));
    // Added on a condition, unlike the rows above: with no calls in the selection, a type called
    // Awaited keeps its name.
    if (!selection.calls.empty()) names.push_back("Awaited");
    // Only kGlobalSection reads window, to look for data rendered on the server.
    if (ir.contexts.contains(std::string(kGlobalGroup))) names.push_back("window");
    return names;
}

// Pairs each member's hook with the type and the slot it reads. A function with camel form getCart
// and IR name get_cart gives the hook useGetCart and the slot ".get_cart": the hook follows the
// camel form, while the slot must use the name under which the data holds the value.
std::vector<ValueHook> value_hooks(std::span<const ir::ZolvaFunction* const> members,
                                   std::span<const std::string_view> module_names) {
    std::vector<ValueHook> hooks;
    hooks.reserve(members.size());
    // The output type goes through the same module names as the import of member outputs in
    // make_view; with another list, a hook could name a type under a local name that was never
    // imported.
    for (const auto* function : members)
        hooks.push_back({call_names(function->camel).hook, local_type_name(function->output, module_names),
                         property_access(function->name)});
    return hooks;
}

// A provider takes the group's parameters as props; the global group's never does.
bool provider_takes_params(const std::string& name, const ir::ZolvaContext& context) {
    // The name is tested first, so parameters declared on the global group do not reach its
    // provider's props.
    return name != kGlobalGroup && has_params(context);
}

GroupView plan_group(const GroupRecord& record, std::span<const std::string_view> module_names) {
    const bool takes_params = provider_takes_params(record.name, record.group);
    // Filled in field order; the two empty entries are rest and props, which the block below sets.
    // Without parameters the registry receives the text "{}", an empty object.
    GroupView group{record.names,
                    value_hooks(record.members, module_names),
                    single_quoted(record.name),
                    {},
                    {},
                    takes_params ? "params" : "{}",
                    param_expression(takes_params)};
    // For a group "cart" with parameters, these two make the provider's head read CartContext({
    // children, ...params }: CartContextParams & { children: ReactNode }). They have to change
    // together: the rest pattern collects exactly what the props type adds to children.
    if (takes_params) {
        group.rest = ", ...params";
        group.props = record.names.params + " & ";
    }
    return group;
}

MutationHookView plan_mutation_hook(const CallRecord& call) {
    // A call without input needs its own template, because Parameters of a function with no
    // parameters has no first element to take as the argument type.
    return {call.names, ir::takes_input(call.function) ? kMutationWithInput : kMutationWithoutInput};
}

// Turns the selection into source text, after plan has claimed the names. Nothing in it can fail.
ReactView make_view(const ir::ZolvaIR& ir, const AdapterSelection& selection, std::string index_specifier,
                    std::span<const std::string_view> module_names) {
    ReactView view;
    // Set before the imports, which read it to decide on the rows marked kGroups.
    view.has_groups = !selection.groups.empty();
    const bool any_calls = !selection.calls.empty();
    view.imports = {used_imports(kReactModule, kReactImports, view.has_groups, any_calls),
                    used_imports(kRuntimeModule, kRuntimeImports, view.has_groups, any_calls)};
    // Receives the same predicate that plan_group uses, so both agree on which groups take
    // parameters, and the same list of calls from which the mutation hooks are planned below.
    view.index_import = index_import(selection.groups, provider_takes_params, selection.written_calls,
                                     std::move(index_specifier));
    // Adds to the import made just above, so it must follow that assignment, which would otherwise
    // overwrite the added names.
    append_member_output_imports(ir, view.index_import, module_names);
    view.groups.reserve(selection.groups.size());
    // Sets the global group apart, because it has its own template, comes before the others in the
    // module and gives the root provider the component to mount. The other groups keep the order
    // of the selection.
    for (const GroupRecord& record : selection.groups)
        (record.name == kGlobalGroup ? view.global : view.groups).push_back(plan_group(record, module_names));
    view.calls.reserve(selection.written_calls.size());
    // The list holds pointers to call records, and the names are copied out of them into the view.
    for (const CallRecord* call : selection.written_calls) view.calls.push_back(plan_mutation_hook(*call));
    return view;
}

// Forms the hook name through call_names as value_hooks does, so that the name claimed is the name
// written. The owner is the member function and not its group, so a clash is reported against the
// function that causes it.
void add_value_hooks(std::vector<ExportedName>& names, std::span<const ir::ZolvaFunction* const> members) {
    for (const auto* function : members)
        names.push_back({call_names(function->camel).hook, {"function", function->name}});
}

void add_group_names(std::vector<ExportedName>& names, const GroupRecord& group) {
    const Item owner{"context group", group.name};
    // The context object is listed too, although the template declares it without export: it still
    // takes a top-level name that nothing else in the module may declare.
    for (const std::string* identifier :
         {&group.names.context_object, &group.names.provider_component, &group.names.state_hook})
        names.push_back({*identifier, owner});
    add_value_hooks(names, group.members);
}

// The module's own names: each group's context, provider and state hook with its value hooks, the global
// group's first; then each call's hook.
std::vector<ExportedName> exported_names(const AdapterSelection& selection) {
    std::vector<ExportedName> names;
    // Two passes over the groups, the first taking only the global one and the second the rest. A
    // selection of "cart", "global", "user" yields the names of global, cart and user, which is
    // the order render writes them in.
    for (bool global : {true, false})
        for (const GroupRecord& group : selection.groups)
            if ((group.name == kGlobalGroup) == global) add_group_names(names, group);
    for (const CallRecord& call : selection.calls)
        names.push_back({call.names.hook, {"function", call.function.name}});
    return names;
}

// Decides everything about the module and is the one step of this adapter that returns an error.
Result<ReactView> plan(const ir::ZolvaIR& ir, const config::Config& config) {
    // Lives only until plan returns, so make_view copies the generated names into strings of the
    // view and does not point back at these records.
    const AdapterSelection selection = select_adapter_parts(ir);
    // Passed both to the claims and to make_view, so a name counted as taken by the module in one
    // is also taken in the other.
    std::vector<std::string_view> names = module_names(ir, selection);
    // Runs before any view is made, so a name that clashes stops the module before its text is
    // planned.
    if (auto claimed = claim_adapter_exports(ir, "react.tsx", kFixedExports, exported_names(selection), names,
                                             kOwnParts);
        !claimed)
        return pass_on(claimed);
    return make_view(ir, selection, index_module(config.import_extension), names);
}

// ── Rendering ──

void render_value_hooks(std::string& out, const GroupView& group) {
    for (const auto& hook : group.hooks)
        render_into(out, kValueHook,
                    {{"Hook", hook.hook},
                     {"Output", hook.output},
                     {"Slot", hook.slot},
                     {"StateHook", group.names.state_hook}});
}

// The global provider registers an empty parameter object and is the only one that passes initial
// data, read from window when there is a window. Its error text names ZolvaContext as well, since
// the root provider mounts it.
void render_global_group(std::string& out, const GroupView& group) {
    // A callback rather than a finished string, so the hooks are written straight into the output
    // at their placeholder. It refers to the group and the view, and so must run before this
    // function returns.
    auto value_hooks = [&](std::string& text) { render_value_hooks(text, group); };
    render_into(out, kGlobalSection,
                {{"G", group.names.pascal},
                 {"Ctx", group.names.context_object},
                 {"Data", group.names.data},
                 {"Provider", group.names.provider_component},
                 {"Group", group.name},
                 {"Fetch", group.names.fetch},
                 {"Hook", group.names.state_hook},
                 {"ValueHooks", value_hooks}});
}

void render_group(std::string& out, const GroupView& group) {
    auto value_hooks = [&](std::string& text) { render_value_hooks(text, group); };
    // With rest and props empty, the provider's head shrinks to ({ children }: { children:
    // ReactNode }), so one template serves groups with and without parameters.
    render_into(out, kGroupSection,
                {{"G", group.names.pascal},
                 {"Ctx", group.names.context_object},
                 {"Data", group.names.data},
                 {"Provider", group.names.provider_component},
                 {"Rest", group.rest},
                 {"Props", group.props},
                 {"Group", group.name},
                 {"Registered", group.registered},
                 {"Fetch", group.names.fetch},
                 {"Fetched", group.fetched},
                 {"Hook", group.names.state_hook},
                 {"ValueHooks", value_hooks}});
}

void render_mutation_hook(std::string& out, const MutationHookView& call) {
    // The template was chosen in plan_mutation_hook; nothing about the call's input is decided
    // again here.
    render_into(out, call.text, {{"Hook", call.names.hook}, {"Call", call.names.call}});
}

// Writes the JSX expression that follows "return" in ZolvaContext. It names the global provider by
// the same string that render_global_group declares it under, so the two cannot drift apart.
void render_root(std::string& out, const ReactView& view) {
    if (view.global.empty())
        out += kRootWithoutGlobal;
    else
        render_into(out, kRootWithGlobal, {{"Provider", view.global.front().names.provider_component}});
}

// Binds each placeholder of kModule to a writer that appends its part, or nothing when the part is
// not needed. The order of the generated file comes from the template, not from the order of the
// lambdas.
std::string render(const ReactView& view) {
    auto imports = [&](std::string& out) { render_import_block(out, view.imports); };
    // A single import seen as a span of one. When it has no names, as can happen with neither
    // groups nor calls, the block is left out altogether.
    auto index = [&](std::string& out) { render_import_block(out, {&view.index_import, 1}); };
    auto subscription = [&](std::string& out) {
        // Written once however many groups there are, since each provider calls the same
        // useContextSubscription.
        if (view.has_groups) render_into(out, kSubscription, {});
    };
    auto mutation = [&](std::string& out) {
        // Depends on the hooks that will really be written, because useMutation has no other user
        // in the module.
        if (!view.calls.empty()) render_into(out, kMutation, {});
    };
    auto global_group = [&](std::string& out) {
        for (const auto& group : view.global) render_global_group(out, group);
    };
    auto groups = [&](std::string& out) {
        for (const auto& group : view.groups) render_group(out, group);
    };
    auto mutation_hooks = [&](std::string& out) {
        for (const auto& call : view.calls) render_mutation_hook(out, call);
    };
    auto root = [&](std::string& out) { render_root(out, view); };
    // Qualified because the function being defined has the same name and hides the one in the
    // outer namespace. A placeholder added to kModule needs an entry in this list.
    return emit::render(kModule, {{"Banner", kBanner},
                                  {"Imports", imports},
                                  {"IndexImport", index},
                                  {"Subscription", subscription},
                                  {"Mutation", mutation},
                                  {"GlobalGroup", global_group},
                                  {"Groups", groups},
                                  {"MutationHooks", mutation_hooks},
                                  {"Root", root}});
}

// Matches the file name that plan passes to claim_adapter_exports; the two must be changed
// together.
constexpr std::string_view kOwnedPaths[]{"react.tsx"};

}  // namespace

std::unique_ptr<CodegenTarget> make_react_adapter() {
    // Instantiated with ReactView, the type that links the two stages: plan yields it inside a
    // Result, and render takes it by reference. exported_names is handed over too, the same
    // function that plan uses for its claims, so other users of the target see the same list.
    return std::make_unique<AdapterTarget<ReactView>>(
        AdapterTarget<ReactView>::Parts{"react", kOwnedPaths, exported_names, plan, render});
}

}  // namespace zolva::emit::typescript
