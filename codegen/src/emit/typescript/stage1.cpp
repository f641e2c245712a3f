/*
 * Turns the model into the TypeScript modules of stage 1: the named types, one module per context
 * group, one per function, and an index that re-exports them together with the chosen adapters.
 * The work has two halves. Planning derives the names, claims them in one shared set of claims and
 * fills a Stage1View with finished pieces of text, and it is the half that can fail. Rendering
 * then takes the view by value, fills the templates and moves paths out of it, so the index, which
 * reads those paths, has to be rendered before the modules.
 */
#include "emit/typescript/stage1.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "emit/banner.hpp"
#include "emit/casing.hpp"
#include "emit/claims.hpp"
#include "emit/members.hpp"
#include "emit/render.hpp"
#include "emit/selection.hpp"
#include "emit/target.hpp"
#include "emit/typescript/imports.hpp"
#include "emit/typescript/naming.hpp"
#include "emit/typescript/type_expression.hpp"

namespace zolva::emit::typescript {

namespace {

constexpr std::string_view kTypesModule = R"ts(
// {{Banner}}

{{Declarations}}
)ts";

// Without a declaration the module would be a script, which no module can re-export.
constexpr std::string_view kNoTypes = R"ts(
export {}
)ts";

// A declaration can take two statements: the body, and a separate export line that is left empty
// unless the type is declared under a local name.
constexpr std::string_view kDeclaration = R"ts(
{{Body}}
{{ExportUnderName}}
)ts";

// The Export text brings its own trailing space, "export " or nothing, so an unexported alias
// starts directly with "type".
constexpr std::string_view kTypeAlias = R"ts(
{{Export}}type {{Name}} = {{Type}}
)ts";

// Kept apart from the interface with members so that an empty one closes on the same line instead
// of framing an empty member list.
constexpr std::string_view kEmptyInterface = R"ts(
{{Export}}interface {{Name}} {}
)ts";

constexpr std::string_view kInterface = R"ts(
{{Export}}interface {{Name}} {
    {{Members}}
}
)ts";

// A reserved word such as "default" cannot name a declaration in TypeScript, yet it may stand
// after "as" in an export list. That is how a type keeps its own name outside the module.
constexpr std::string_view kExportUnderName = R"ts(
export type { {{Local}} as {{Name}} }
)ts";

constexpr std::string_view kMember = R"ts(
{{Name}}{{Mark}}: {{Type}}
)ts";

constexpr std::string_view kContextModule = R"ts(
// {{Banner}}

import { zolvaFetch } from '@zolva/base'

{{TypeImports}}
export interface {{Data}} {
    {{Members}}
}

{{ParamsDeclaration}}
export function {{Fetch}}(params: {{ParamsType}}): Promise<{{Data}}> {
    return zolvaFetch({{Name}}, params)
}
)ts";

constexpr std::string_view kContextParams = R"ts(
export interface {{ParamsType}} {
    {{Params}}
}

)ts";

// In TypeScript, Record<string, never> takes an object without properties, so a caller passes {}
// and a stray parameter is a type error.
constexpr std::string_view kNoContextParams = R"ts(
export type {{ParamsType}} = Record<string, never>

)ts";

// {{Parameters}} is "args: <input>" for a function that takes input; without, it passes "{}".
constexpr std::string_view kCallModule = R"ts(
// {{Banner}}

import { zolvaCall } from '@zolva/base'

{{TypeImports}}
export function {{Call}}({{Parameters}}): Promise<{{Output}}> {
    return zolvaCall({{Name}}, {{Arguments}})
}
)ts";

constexpr std::string_view kIndexModule = R"ts(
// {{Banner}}

export * from {{Types}}
{{DefaultType}}
{{Contexts}}
{{Calls}}
{{Adapters}}
{{RuntimeNames}}
)ts";

// `export *` passes over a default export.
constexpr std::string_view kIndexDefaultType = R"ts(
export type { default } from {{Types}}
)ts";

// The fetch function is exported as a value and the two others are marked "type", so a compiler
// that works file by file knows that it can drop them from the JavaScript.
constexpr std::string_view kIndexContext = R"ts(
export { {{Fetch}}, type {{Data}}, type {{Params}} } from {{Path}}
)ts";

constexpr std::string_view kIndexCall = R"ts(
export { {{Call}} } from {{Path}}
)ts";

constexpr std::string_view kAdapterExport = R"ts(
export * from {{Module}}
)ts";

// Server code that imports a client module gets references in place of its exports: the runtime's names
// come from the runtime itself, which an explicit export does over `export *`.
constexpr std::string_view kRuntimeNames = R"ts(

// Server code gets the runtime's own names, not client references of the React module
export { configure, initSession, ZolvaError } from '@zolva/base'
)ts";

// The adapter whose module is a client module ('use client').
constexpr std::string_view kClientAdapter = "react";

// What opens each part of the index that has lines: an empty line, and above the adapters a heading.
constexpr std::string_view kIndexPartOpening = "\n";
constexpr std::string_view kAdapterHeading = "\n// Stage 2 framework adapter\n";

// The type of arguments of a function that takes input but names no input type.
constexpr std::string_view kUntypedInput = "Record<string, unknown>";

// What the context and call modules use besides the types they import; "Record" only where written.
constexpr std::array<std::string_view, 3> kContextModuleNames{"Promise", "zolvaFetch", "Record"};
// "Record" has to stay last in both arrays: the planners take the first two entries or all three,
// depending on whether the module writes it.
constexpr std::array<std::string_view, 3> kCallModuleNames{"Promise", "zolvaCall", "Record"};

using ContextRecord = GroupPlan<Stage1GroupNames>;
using CallRecord = CallPlan<CallNames>;

// A context group's module. The path moves into the emitted file.
struct ContextModule {
    std::string path;
    Stage1GroupNames names;
    std::string literal;  // the group's name as a string literal
    Import type_import;
    std::vector<MemberLine> members;
    std::vector<MemberLine> params;  // none: the parameter type is an empty record
};

// A function's call module. The path moves into the emitted file.
struct CallModule {
    std::string path;
    std::string call;
    std::string literal;  // the function's name as a string literal
    Import type_import;
    std::string parameters;      // "args: <input>", or nothing without input
    std::string output;          // the promised type
    // A view is enough here, because it points at one of two string literals, "args" or "{}",
    // which outlive the module.
    std::string_view arguments;  // what the runtime's call receives
};

// The names stage 1 gives out, checked, and every module's text planned.
struct Stage1View {
    // Read while the declarations are planned; the rendering half works from the finished
    // declarations and does not look at it.
    TypeRenames renames;
    std::vector<DeclarationView> declarations;  // the types module's, in the model's order
    std::vector<ContextModule> contexts;
    std::vector<CallModule> calls;
    bool default_type = false;  // a type is named "default"
    // Set before the module specifiers are built, since each of them is formed with it.
    config::ImportExtension extension = config::ImportExtension::None;
    std::string types_module;           // the types module, as the context and call modules name it
    std::vector<std::string> adapters;  // the adapters' modules, as the index names them
    bool client_adapter = false;        // one of them is a client module
};

// ── Planning ──

std::string file_path(std::string_view dir, std::string_view stem) {
    std::string path;
    // The 4 covers the slash and ".ts": "contexts" and "billing" give 8 + 7 + 4 = 19 characters,
    // the length of "contexts/billing.ts".
    path.reserve(dir.size() + stem.size() + 4);
    path.append(dir).append("/").append(stem).append(".ts");
    return path;
}

// ── Claims ──

Result<void> claim_module_file(Claims& claims, const std::string& path, std::string_view stem,
                               const Item& owner) {
    // The stem is checked before the path is claimed, so an illegal name is reported as such and
    // not as a clash. The error shows the whole path.
    if (!is_ts_module_stem(stem)) return std::unexpected(illegal_name(owner, path));
    return claim_file(claims, path, owner);
}

// An interface's members are checked among themselves.
Result<void> claim_member(ScopeNames& names, std::string_view interface, std::string_view member,
                          const Item& item) {
    // The scope hands back the item that already holds the name, or null when the name was free
    // and now belongs to this item. Both items go into the error.
    if (const Item* holder = names.take(member, item))
        return std::unexpected(collision_error(*holder, item, "interface " + std::string(interface), member));
    return {};
}

Result<void> claim_fields(const std::string& type_name, const ir::body::Struct& body) {
    // A fresh scope for each struct: two types may both have a field "id", while one type may not
    // have it twice.
    ScopeNames field_names;
    for (const auto& field : body.fields)
        if (auto claimed =
                claim_member(field_names, type_name, field.name, {"field", field.name, "type", type_name});
            !claimed)
            return claimed;
    return {};
}

// Types are claimed under "index.ts" because the index re-exports them beside the fetch functions,
// their interfaces and the calls. Being claimed first, a type is the earlier holder when a
// generated name clashes with it. Only structs have members to check.
Result<void> claim_type_names(const ir::ZolvaIR& ir, Claims& claims) {
    for (const auto& [name, type] : ir.types) {
        if (auto claimed = claim_identifier(claims, "index.ts", name, {"type", name}); !claimed)
            return claimed;
        if (const auto* body = std::get_if<ir::body::Struct>(&type.value))
            if (auto claimed = claim_fields(name, *body); !claimed) return claimed;
    }
    return {};
}

Result<void> claim_exported(Claims& claims, std::initializer_list<std::string_view> identifiers,
                            const Item& owner) {
    for (std::string_view identifier : identifiers) {
        // These names are declared in their modules exactly as they stand, so each must be a legal
        // identifier before it is claimed. The first failure ends the loop.
        if (auto legal = check_identifier(identifier, owner); !legal) return legal;
        if (auto claimed = claim_identifier(claims, "index.ts", identifier, owner); !claimed) return claimed;
    }
    return {};
}

// Claims the group's file, its three exported names and then the members of its data interface.
// Those members are named after the group's functions, so they get a scope of their own and do not
// compete with the names in the index.
Result<void> claim_context(Claims& claims, const std::string& path, const ContextRecord& group) {
    const Item owner{"context group", group.name};
    if (auto claimed = claim_module_file(claims, path, group.name, owner); !claimed) return claimed;
    if (auto claimed =
            claim_exported(claims, {group.names.fetch, group.names.data, group.names.params}, owner);
        !claimed)
        return claimed;
    ScopeNames member_names;
    for (const auto* function : group.members)
        if (auto claimed =
                claim_member(member_names, group.names.data, function->name, {"function", function->name});
            !claimed)
            return claimed;
    return {};
}

Result<void> claim_call(Claims& claims, const std::string& path, const CallRecord& call) {
    const Item owner{"function", call.function.name};
    // The file is named by the camel-case form, not by the function's own name. Two functions that
    // differ only in spelling can therefore ask for the same path, which the claim on the file
    // brings to light.
    if (auto claimed = claim_module_file(claims, path, call.function.camel, owner); !claimed) return claimed;
    return claim_exported(claims, {call.names.call}, owner);
}

Result<TypeRenames> plan_renames(const ir::ZolvaIR& ir) {
    // The views point at the keys of the model's type map, which stays unchanged for the whole
    // plan.
    std::vector<std::string_view> type_names;
    type_names.reserve(ir.types.size());
    for (const auto& [name, type] : ir.types) type_names.push_back(name);
    return declared_type_renames(type_names, "types.ts");
}

// First occurrences, in order, each under the module's local name for it.
std::vector<std::string> unique_imports(std::span<const std::string_view> names,
                                        std::span<const std::string_view> module_names) {
    std::vector<std::string> imports;
    imports.reserve(names.size());
    // Holds views of the caller's names, not copies. For the names User, Order, User the third
    // insertion fails, and the result has two imports, User before Order.
    std::unordered_set<std::string_view> seen;
    seen.reserve(names.size());
    for (std::string_view name : names)
        if (seen.insert(name).second) imports.push_back(type_import(name, module_names));
    return imports;
}

// The type is written under its local name, which must come from the same module names as the
// import, or the signature would refer to a name the module does not import. A nullable output
// User becomes "User | null".
std::string promised_type(const ir::ZolvaFunction& function, std::span<const std::string_view> module_names) {
    std::string type = local_type_name(function.output, module_names);
    if (function.output_nullable) type += " | null";
    return type;
}

// Every member is required; "Record" is the module's own only where the parameter type is empty.
ContextModule plan_context_module(const ContextRecord& group, const std::string& types_module) {
    // Without parameters the module writes Record<string, never>, so all 3 names count as taken.
    // With parameters it writes an interface, and the first 2 are enough.
    const auto module_names =
        std::span<const std::string_view>(kContextModuleNames).first(group.group.params.empty() ? 3 : 2);
    ContextModule module{
        file_path("contexts", group.name), group.names, single_quoted(group.name), {}, {}, {}};
    std::vector<std::string_view> outputs;
    outputs.reserve(group.members.size());
    module.members.reserve(group.members.size());
    // Outputs and members are gathered in one pass, in the order of the group's functions. Several
    // functions may return the same type, so the outputs can repeat here; the import list drops
    // the repeats.
    for (const auto* function : group.members) {
        outputs.push_back(function->output);
        module.members.push_back(
            {property_name(function->name), kRequired, promised_type(*function, module_names)});
    }
    module.type_import = {
        .module = types_module, .names = unique_imports(outputs, module_names), .types_only = true};
    // Parameters have primitive types only, which is why they add nothing to the type import.
    for (const auto& [name, param] : group.group.params)
        module.params.push_back({property_name(name), param.required ? kRequired : kOptional,
                                 std::string(ts_primitive(param.type))});
    return module;
}

// "Record" is the module's own only where the input is untyped.
CallModule plan_call_module(const CallRecord& call, const std::string& types_module) {
    const ir::ZolvaFunction& function = call.function;
    const std::string* named = ir::named_input(function);
    const auto module_names =
        std::span<const std::string_view>(kCallModuleNames)
            .first(std::holds_alternative<ir::function_input::Untyped>(function.input) ? 3 : 2);
    // Both slots start as the output, and a named input then replaces the first. With input
    // NewOrder and output Order both are imported, input first; without a named input the list is
    // Order, Order, which shrinks to one import.
    std::array<std::string_view, 2> named_types{function.output, function.output};
    if (named) named_types.front() = *named;
    const bool takes_input = ir::takes_input(function);
    CallModule module{
        file_path(call_folder(function), function.camel),
        call.names.call,
        single_quoted(function.name),
        {.module = types_module, .names = unique_imports(named_types, module_names), .types_only = true},
        {},
        promised_type(function, module_names),
        takes_input ? "args" : "{}"};
    // Three outcomes: a named input gives "args: " and its local type name, an input without a
    // name gives "args: Record<string, unknown>", and no input leaves the parameter list empty
    // while the call passes "{}".
    if (takes_input)
        module.parameters =
            "args: " + (named ? local_type_name(*named, module_names) : std::string(kUntypedInput));
    return module;
}

Result<void> plan_contexts(const ir::ZolvaIR& ir, Claims& claims, Stage1View& view) {
    const MembersByContext members = members_by_context(ir.functions);
    // The exported names of a group are built from its name in Pascal case, whereas its file and
    // the literal sent to the runtime keep the name as the model has it.
    const auto groups = group_plans(ir, members, [](const std::string& name, const auto&, auto) {
        return stage1_group_names(pascal_case(name));
    });
    view.contexts.reserve(groups.size());
    for (const ContextRecord& group : groups) {
        // The module is planned before it is claimed because the claim needs its path, which is
        // read back from the view. If the claim fails, the half-filled view is dropped by the
        // caller.
        view.contexts.push_back(plan_context_module(group, view.types_module));
        if (auto claimed = claim_context(claims, view.contexts.back().path, group); !claimed) return claimed;
    }
    return {};
}

// Works like the contexts: plan the module, then claim its path and its one exported name. It
// shares their claims, so a call function cannot take a name that a type or a context group
// already gives to the index.
Result<void> plan_calls(const ir::ZolvaIR& ir, Claims& claims, Stage1View& view) {
    const auto calls =
        call_plans(ir, [](const ir::ZolvaFunction& function) { return call_names(function.camel); });
    view.calls.reserve(calls.size());
    for (const CallRecord& call : calls) {
        view.calls.push_back(plan_call_module(call, view.types_module));
        if (auto claimed = claim_call(claims, view.calls.back().path, call); !claimed) return claimed;
    }
    return {};
}

// An adapter writes one module, its only owned path.
void plan_adapters(const config::Config& config, Stage1View& view) {
    // The index needs the adapter's file name, which is taken from the target itself. The Svelte
    // adapter owns "svelte.ts", so the specifier is formed from "./svelte.ts". The first owned
    // path is used, so an adapter that wrote a second module would not have it re-exported.
    for (std::string_view adapter : adapters_in(config.targets)) {
        const std::string file(target_by_name(adapter)->owned_paths().front());
        view.adapters.push_back(module_specifier("./" + file, view.extension));
        // Accumulates over the loop: once the client adapter has been seen, later adapters do not
        // reset the flag.
        view.client_adapter = view.client_adapter || adapter == kClientAdapter;
    }
}

// Every name stage 1 gives out is checked before anything is written.
Result<Stage1View> plan(const ir::ZolvaIR& ir, const config::Config& config) {
    Stage1View view;
    auto renames = plan_renames(ir);
    if (!renames) return pass_on(renames);
    view.renames = std::move(*renames);
    view.extension = config.import_extension;
    // Context and call modules lie one folder below the types module, hence "../". It has to be
    // set before they are planned, since each copies it into its import.
    view.types_module = module_specifier("../types.ts", view.extension);
    // One set of claims serves types, contexts and calls alike; with separate ones, a type and a
    // fetch function of the same name would both reach the index.
    Claims claims;
    if (auto claimed = claim_type_names(ir, claims); !claimed) return pass_on(claimed);
    if (auto planned = plan_contexts(ir, claims, view); !planned) return pass_on(planned);
    if (auto planned = plan_calls(ir, claims, view); !planned) return pass_on(planned);
    view.default_type = ir.types.contains("default");
    plan_adapters(config, view);
    // Declarations come last, once the claims have succeeded, as planning them reports no errors.
    // They need the renames from the first step.
    view.declarations.reserve(ir.types.size());
    for (const auto& [name, type] : ir.types)
        view.declarations.push_back(plan_declaration(name, type, view.renames));
    return view;
}

// ── Rendering ──

void append_declared_type(std::string& out, const ir::NamedType& type, const TypeRenames& renames) {
    // Expects a type that is not a struct; plan_declaration deals with structs before calling
    // this. What is neither a list nor an alias is taken as an enumeration, and std::get throws
    // for any other body, so a new kind of body needs its own branch here.
    if (const auto* list = std::get_if<ir::body::List>(&type.value))
        append_list_type(out, list->element, renames);
    else if (const auto* alias = std::get_if<ir::body::Alias>(&type.value))
        append_type_expression(out, alias->target, renames);
    else
        append_enum_type(out, std::get<ir::body::Enum>(type.value).values);
}

// Declared ahead of its definition because the declaration body below already calls it.
void render_member_lines(std::string& out, const std::vector<MemberLine>& lines);

void render_declaration_body(std::string& out, const DeclarationView& view) {
    auto members = [&](std::string& text) { render_member_lines(text, view.members); };
    // The alias is tested first: a view with an alias has no members either, and would otherwise
    // come out as an empty interface.
    if (view.alias)
        render_into(out, kTypeAlias,
                    {{"Export", view.export_prefix}, {"Name", view.name}, {"Type", *view.alias}});
    else if (view.members.empty())
        render_into(out, kEmptyInterface, {{"Export", view.export_prefix}, {"Name", view.name}});
    else
        render_into(out, kInterface,
                    {{"Export", view.export_prefix}, {"Name", view.name}, {"Members", members}});
}

std::string render_types(const std::vector<DeclarationView>& declarations) {
    // The placeholder is filled by a callback that appends to the output it is given, so the
    // declarations are not first joined in a string of their own.
    auto text = [&](std::string& out) {
        if (declarations.empty()) render_into(out, kNoTypes, {});
        for (const DeclarationView& declaration : declarations) {
            render_declaration(out, declaration);
            out += '\n';  // each declaration is followed by an empty line
        }
    };
    return emit::render(kTypesModule, {{"Banner", kBanner}, {"Declarations", text}});
}

void render_member_lines(std::string& out, const std::vector<MemberLine>& lines) {
    // A line with name "id", mark "?" and type "string" is written as "id?: string"; with an empty
    // mark it is "id: string".
    for (const MemberLine& line : lines)
        render_into(out, kMember, {{"Name", line.name}, {"Mark", line.mark}, {"Type", line.type}});
}

std::string render_context(const ContextModule& module) {
    // The import block takes a sequence of imports, so the module's single one is passed as a span
    // of length 1.
    auto type_imports = [&](std::string& out) { render_import_block(out, {&module.type_import, 1}); };
    auto members = [&](std::string& out) { render_member_lines(out, module.members); };
    auto params = [&](std::string& out) { render_member_lines(out, module.params); };
    // Both branches declare the same type name, so the signature of the fetch function reads the
    // same whether or not the group has parameters.
    auto params_declaration = [&](std::string& out) {
        if (module.params.empty())
            render_into(out, kNoContextParams, {{"ParamsType", module.names.params}});
        else
            render_into(out, kContextParams, {{"ParamsType", module.names.params}, {"Params", params}});
    };
    return emit::render(kContextModule, {{"Banner", kBanner},
                                         {"TypeImports", type_imports},
                                         {"Data", module.names.data},
                                         {"Members", members},
                                         {"ParamsDeclaration", params_declaration},
                                         {"Fetch", module.names.fetch},
                                         {"ParamsType", module.names.params},
                                         {"Name", module.literal}});
}

std::string render_call(const CallModule& module) {
    auto type_imports = [&](std::string& out) { render_import_block(out, {&module.type_import, 1}); };
    return emit::render(kCallModule, {{"Banner", kBanner},
                                      {"TypeImports", type_imports},
                                      {"Call", module.call},
                                      {"Parameters", module.parameters},
                                      {"Output", module.output},
                                      {"Name", module.literal},
                                      {"Arguments", module.arguments}});
}

// A part of the index: nothing without items, else its opening and a line per item.
template <typename Item, typename Write>
void render_index_part(std::string& out, std::string_view opening, const std::vector<Item>& items,
                       const Write& write_line) {
    // Leaving before the opening is written keeps a heading or an empty line from standing in the
    // index above nothing.
    if (items.empty()) return;
    out += opening;
    for (const auto& entry : items) write_line(out, entry);
}

std::string render_index(const Stage1View& view) {
    // One buffer shared by the context and call lines: each lookup overwrites it.
    std::string specifier;
    // The module of a file, as the index names it.
    auto module_of = [&](std::string_view path) -> std::string_view {
        // The view returned here is good only until the next call, so a line must be rendered
        // before the next module's specifier is asked for. Both writers below do that, one lookup
        // per line.
        specifier = module_specifier("./" + std::string(path), view.extension);
        return specifier;
    };
    // The index lies beside the types module, so it uses "./" where the context and call modules
    // use "../".
    const std::string types = module_specifier("./types.ts", view.extension);
    auto default_type = [&](std::string& out) {
        if (view.default_type) render_into(out, kIndexDefaultType, {{"Types", types}});
    };
    auto contexts = [&](std::string& out) {
        render_index_part(out, kIndexPartOpening, view.contexts,
                          [&](std::string& text, const ContextModule& module) {
                              const auto path = module_of(module.path);
                              render_into(text, kIndexContext,
                                          {{"Fetch", module.names.fetch},
                                           {"Data", module.names.data},
                                           {"Params", module.names.params},
                                           {"Path", path}});
                          });
    };
    auto calls = [&](std::string& out) {
        render_index_part(out, kIndexPartOpening, view.calls,
                          [&](std::string& text, const CallModule& module) {
                              const auto path = module_of(module.path);
                              render_into(text, kIndexCall, {{"Call", module.call}, {"Path", path}});
                          });
    };
    auto adapters = [&](std::string& out) {
        // The specifiers were already formed during planning, so they are written as they are and
        // do not pass through the shared buffer.
        render_index_part(out, kAdapterHeading, view.adapters,
                          [](std::string& text, const std::string& adapter) {
                              render_into(text, kAdapterExport, {{"Module", adapter}});
                          });
    };
    auto runtime_names = [&](std::string& out) {
        if (view.client_adapter) render_into(out, kRuntimeNames, {});
    };
    return emit::render(kIndexModule, {{"Banner", kBanner},
                                       {"Types", types},
                                       {"DefaultType", default_type},
                                       {"Contexts", contexts},
                                       {"Calls", calls},
                                       {"Adapters", adapters},
                                       {"RuntimeNames", runtime_names}});
}

// The modules of the groups and the calls; their part of the view is dropped once they are rendered.
void render_contexts(std::vector<EmittedFile>& files, std::vector<ContextModule> contexts) {
    // The path is listed first and braced initializers are evaluated left to right, so it may
    // already be moved out when the module is rendered. The rendering must therefore not read the
    // module's path.
    for (auto& module : contexts) files.push_back({std::move(module.path), render_context(module)});
}

// Takes the modules by value so that they are freed on return; as with the contexts, each path
// leaves its module before the text is made.
void render_calls(std::vector<EmittedFile>& files, std::vector<CallModule> calls) {
    for (auto& module : calls) files.push_back({std::move(module.path), render_call(module)});
}

// The two large modules are rendered first, while little else is held; every module's path moves from
// the view into its file.
std::vector<EmittedFile> render(Stage1View view) {
    std::vector<EmittedFile> files;
    // The 2 stands for types.ts and index.ts: 3 groups and 5 functions make 10 files.
    files.reserve(view.contexts.size() + view.calls.size() + 2);
    // The index reads the paths of the context and call modules, which the steps below move away.
    // Rendered any later, it would name empty paths, so its text is held until it is added as the
    // last file.
    std::string index = render_index(view);
    // The exchange hands the declarations over as a temporary that is destroyed at the end of this
    // statement, so they are gone before the smaller modules are rendered.
    files.push_back({"types.ts", render_types(std::exchange(view.declarations, {}))});
    render_contexts(files, std::move(view.contexts));
    render_calls(files, std::move(view.calls));
    files.push_back({"index.ts", std::move(index)});
    return files;
}

// The patterns must cover the paths that planning builds: the two fixed files, the contexts folder
// and the folders of the call modules. A new folder for calls needs its pattern here as well.
constexpr std::string_view kOwnedPaths[]{"types.ts", "index.ts", "contexts/*.ts", "functions/*.ts",
                                         "mutations/*.ts"};

class Stage1 final : public CodegenTarget {
public:
    std::string_view name() const override { return "stage1"; }
    // The span refers to a constant array, so it stays valid beyond the target's own lifetime.
    std::span<const std::string_view> owned_paths() const override { return kOwnedPaths; }

    Result<std::vector<EmittedFile>> emit(const ir::ZolvaIR& ir,
                                          const config::Config& config) const override {
        // The target keeps no state between runs: the plan is made from the arguments, and a
        // failed plan is passed on before a single file is produced.
        auto view = plan(ir, config);
        if (!view) return pass_on(view);
        return render(std::move(*view));
    }
};

}  // namespace

// Defined outside the unnamed namespace, like render_declaration, because the header offers both
// to other modules.
DeclarationView plan_declaration(std::string_view name, const ir::NamedType& type,
                                 const TypeRenames& renames) {
    // Starts from the usual case, exported under its own name. If the type has a local name, the
    // view is replaced: no export prefix, the local name in the declaration, and the type's own
    // name, such as "default", kept for the separate export line.
    DeclarationView view{"export ", std::string(name), {}, {}, {}};
    if (auto renamed = renames.find(name); renamed != renames.end())
        view = {{}, renamed->second, std::string(name), {}, {}};
    const auto* body = std::get_if<ir::body::Struct>(&type.value);
    if (!body) {
        // Puts an empty string into the optional and appends to it in place. That the optional
        // holds a value is what later marks the view as an alias.
        append_declared_type(view.alias.emplace(), type, renames);
        return view;
    }
    view.members.reserve(body->fields.size());
    for (const auto& field : body->fields) {
        // The reference is used only until the next field is added, and the space reserved above
        // keeps the lines from moving meanwhile. Name and type are then appended directly into it.
        MemberLine& line =
            view.members.emplace_back(MemberLine{{}, is_optional(field) ? kOptional : kRequired, {}});
        append_property_name(line.name, field.name);
        append_type_expression(line.type, field.shape, renames);
    }
    return view;
}

void render_declaration(std::string& out, const DeclarationView& view) {
    auto body = [&](std::string& text) { render_declaration_body(text, view); };
    auto export_under_name = [&](std::string& text) {
        // An empty name here means the body has already exported the type, and a second export of
        // it would be an error in TypeScript.
        if (!view.exported_as.empty())
            render_into(text, kExportUnderName, {{"Local", view.name}, {"Name", view.exported_as}});
    };
    render_into(out, kDeclaration, {{"Body", body}, {"ExportUnderName", export_under_name}});
}

// Returns the base type, so the class itself stays private to the unnamed namespace.
std::unique_ptr<CodegenTarget> make_stage1() { return std::make_unique<Stage1>(); }

}  // namespace zolva::emit::typescript
