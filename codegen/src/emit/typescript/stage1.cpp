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

constexpr std::string_view kDeclaration = R"ts(
{{Body}}
{{ExportUnderName}}
)ts";

constexpr std::string_view kTypeAlias = R"ts(
{{Export}}type {{Name}} = {{Type}}
)ts";

constexpr std::string_view kEmptyInterface = R"ts(
{{Export}}interface {{Name}} {}
)ts";

constexpr std::string_view kInterface = R"ts(
{{Export}}interface {{Name}} {
    {{Members}}
}
)ts";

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
constexpr std::array<std::string_view, 3> kCallModuleNames{"Promise", "zolvaCall", "Record"};

// A context group's module. The path moves into the emitted file.
struct ContextModule {
    std::string path;
    ContextNames names;
    const std::string* name;
    const ir::ZolvaContext* context;
    std::span<const ir::ZolvaFunction* const> functions;
};

// A function's call module. The path moves into the emitted file.
struct CallModule {
    std::string path;
    std::string call;
    const ir::ZolvaFunction* function;
};

// The names stage 1 gives out, checked; the texts that are the model's are rendered from the model.
struct Stage1View {
    TypeRenames renames;
    MembersByContext members;
    std::vector<ContextModule> contexts;
    std::vector<CallModule> calls;
    bool default_type = false;  // a type is named "default"
    config::ImportExtension extension = config::ImportExtension::None;
    std::string types_module;           // the types module, as the context and call modules name it
    std::vector<std::string> adapters;  // the adapters' modules, as the index names them
    bool client_adapter = false;        // one of them is a client module
};

// ── Planning ──

std::string file_path(std::string_view dir, std::string_view stem) {
    std::string path;
    path.reserve(dir.size() + stem.size() + 4);
    path.append(dir).append("/").append(stem).append(".ts");
    return path;
}

// ── Claims ──

Result<void> claim_module_file(Claims& claims, const std::string& path, std::string_view stem,
                               const Item& owner) {
    if (!is_ts_module_stem(stem)) return std::unexpected(illegal_name(owner, path));
    return claim_file(claims, path, owner);
}

Result<void> claim_fields(const std::string& type_name, const ir::body::Struct& body) {
    Claims field_names;  // an interface's fields are checked among themselves
    const std::string scope = "interface " + type_name;
    for (const auto& field : body.fields)
        if (auto claimed =
                claim_identifier(field_names, scope, field.name, {"field", field.name, "type", type_name});
            !claimed)
            return claimed;
    return {};
}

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
        if (auto legal = check_identifier(identifier, owner); !legal) return legal;
        if (auto claimed = claim_identifier(claims, "index.ts", identifier, owner); !claimed) return claimed;
    }
    return {};
}

Result<void> claim_context(Claims& claims, const ContextModule& module) {
    const Item owner{"context group", *module.name};
    if (auto claimed = claim_module_file(claims, module.path, *module.name, owner); !claimed) return claimed;
    if (auto claimed =
            claim_exported(claims, {module.names.fetch, module.names.data, module.names.params}, owner);
        !claimed)
        return claimed;
    Claims member_names;
    const std::string scope = "interface " + module.names.data;
    for (const auto* function : module.functions)
        if (auto claimed =
                claim_identifier(member_names, scope, function->name, {"function", function->name});
            !claimed)
            return claimed;
    return {};
}

Result<void> claim_call(Claims& claims, const CallModule& module) {
    const ir::ZolvaFunction& function = *module.function;
    const Item owner{"function", function.name};
    if (auto claimed = claim_module_file(claims, module.path, function.camel, owner); !claimed)
        return claimed;
    return claim_exported(claims, {module.call}, owner);
}

Result<TypeRenames> plan_renames(const ir::ZolvaIR& ir) {
    std::vector<std::string_view> type_names;
    type_names.reserve(ir.types.size());
    for (const auto& [name, type] : ir.types) type_names.push_back(name);
    return declared_type_renames(type_names, "types.ts");
}

Result<void> plan_contexts(const ir::ZolvaIR& ir, Claims& claims, Stage1View& view) {
    view.members = members_by_context(ir.functions);
    view.contexts.reserve(ir.contexts.size());
    for (const auto& [name, context] : ir.contexts) {
        view.contexts.push_back({file_path("contexts", name), context_names(pascal_case(name)), &name,
                                 &context, members_of(view.members, name)});
        if (auto claimed = claim_context(claims, view.contexts.back()); !claimed) return claimed;
    }
    return {};
}

Result<void> plan_calls(const ir::ZolvaIR& ir, Claims& claims, Stage1View& view) {
    view.calls.reserve(static_cast<std::size_t>(std::ranges::count_if(ir.functions, has_call_module)));
    for (const auto& function : ir.functions) {
        if (!has_call_module(function)) continue;
        view.calls.push_back(
            {file_path(call_folder(function), function.camel), call_names(function.camel).call, &function});
        if (auto claimed = claim_call(claims, view.calls.back()); !claimed) return claimed;
    }
    return {};
}

// An adapter writes one module, its only owned path.
void plan_adapters(const config::Config& config, Stage1View& view) {
    for (std::string_view adapter : adapters_in(config.targets)) {
        const std::string file(target_by_name(adapter)->owned_paths().front());
        view.adapters.push_back(module_specifier("./" + file, view.extension));
        view.client_adapter = view.client_adapter || adapter == kClientAdapter;
    }
}

// Every name stage 1 gives out is checked before anything is written.
Result<Stage1View> plan(const ir::ZolvaIR& ir, const config::Config& config) {
    Stage1View view;
    auto renames = plan_renames(ir);
    if (!renames) return pass_on(renames);
    view.renames = std::move(*renames);
    Claims claims = claims_for(ir);
    if (auto claimed = claim_type_names(ir, claims); !claimed) return pass_on(claimed);
    if (auto planned = plan_contexts(ir, claims, view); !planned) return pass_on(planned);
    if (auto planned = plan_calls(ir, claims, view); !planned) return pass_on(planned);
    view.default_type = ir.types.contains("default");
    view.extension = config.import_extension;
    view.types_module = module_specifier("../types.ts", view.extension);
    plan_adapters(config, view);
    return view;
}

// ── Rendering ──

// First occurrences, in order, each under the module's local name for it.
std::vector<std::string> unique_imports(std::span<const std::string_view> names,
                                        std::span<const std::string_view> module_names) {
    std::vector<std::string> imports;
    imports.reserve(names.size());
    std::unordered_set<std::string_view> seen;
    seen.reserve(names.size());
    for (std::string_view name : names)
        if (seen.insert(name).second) imports.push_back(type_import(name, module_names));
    return imports;
}

void append_promised_type(std::string& out, const ir::ZolvaFunction& function,
                          std::span<const std::string_view> module_names) {
    append_local_type_name(out, function.output, module_names);
    if (function.output_nullable) out += " | null";
}

void append_declared_type(std::string& out, const ir::NamedType& type, const TypeRenames& renames) {
    if (const auto* list = std::get_if<ir::body::List>(&type.value))
        append_list_type(out, list->element, renames);
    else if (const auto* alias = std::get_if<ir::body::Alias>(&type.value))
        append_type_expression(out, alias->target, renames);
    else
        append_enum_type(out, std::get<ir::body::Enum>(type.value).values);
}

// A member line: its name is written as a property name, its type by `write_type`.
template <typename WriteType>
void render_member(std::string& out, std::string_view name, bool optional, const WriteType& write_type) {
    auto property = [&](std::string& text) { append_property_name(text, name); };
    render_into(out, kMember, {{"Name", property}, {"Mark", optional ? "?" : ""}, {"Type", write_type}});
}

// How a type is declared: under its name and exported, or under its local name.
struct DeclaredAs {
    std::string_view export_prefix;  // "export ", or nothing when declared under a local name
    std::string_view name;           // the local name
    std::string_view exported_as;    // the type's own name when it is not the local name, else empty
};

DeclaredAs declared_as(std::string_view name, const TypeRenames& renames) {
    auto renamed = renames.find(name);
    if (renamed == renames.end()) return {"export ", name, {}};
    return {{}, renamed->second, name};
}

void render_declaration_body(std::string& out, const DeclaredAs& declared, const ir::NamedType& type,
                             const TypeRenames& renames) {
    const auto* body = std::get_if<ir::body::Struct>(&type.value);
    auto members = [&](std::string& text) {
        for (const auto& field : body->fields)
            render_member(text, field.name, is_optional(field),
                          [&](std::string& line) { append_type_expression(line, field.shape, renames); });
    };
    auto type_text = [&](std::string& text) { append_declared_type(text, type, renames); };
    if (!body)
        render_into(out, kTypeAlias,
                    {{"Export", declared.export_prefix}, {"Name", declared.name}, {"Type", type_text}});
    else if (body->fields.empty())
        render_into(out, kEmptyInterface, {{"Export", declared.export_prefix}, {"Name", declared.name}});
    else
        render_into(out, kInterface,
                    {{"Export", declared.export_prefix}, {"Name", declared.name}, {"Members", members}});
}

std::string render_types(const ir::ZolvaIR& ir, const TypeRenames& renames) {
    auto declarations = [&](std::string& out) {
        if (ir.types.empty()) render_into(out, kNoTypes, {});
        for (const auto& [name, type] : ir.types) {
            render_declaration(out, name, type, renames);
            out += '\n';  // each declaration is followed by an empty line
        }
    };
    return emit::render(kTypesModule, {{"Banner", kBanner}, {"Declarations", declarations}});
}

std::string render_context(std::string& scratch, const ContextModule& module,
                           const std::string& types_module) {
    const ir::ZolvaContext& context = *module.context;
    std::span<const std::string_view> module_names(kContextModuleNames);
    if (!context.params.empty()) module_names = module_names.first(2);
    std::vector<std::string_view> outputs;
    outputs.reserve(module.functions.size());
    for (const auto* function : module.functions) outputs.push_back(function->output);
    const Import type_import{types_module, unique_imports(outputs, module_names), true};
    auto type_imports = [&](std::string& out) { render_import_block(out, {&type_import, 1}); };
    auto members = [&](std::string& out) {
        for (const auto* function : module.functions)
            render_member(out, function->name, false,
                          [&](std::string& line) { append_promised_type(line, *function, module_names); });
    };
    auto params = [&](std::string& out) {
        for (const auto& [name, param] : context.params)
            render_member(out, name, !param.required,
                          [&](std::string& line) { line += ts_primitive(param.type); });
    };
    auto params_declaration = [&](std::string& out) {
        if (context.params.empty())
            render_into(out, kNoContextParams, {{"ParamsType", module.names.params}});
        else
            render_into(out, kContextParams, {{"ParamsType", module.names.params}, {"Params", params}});
    };
    auto literal = [&](std::string& out) { append_single_quoted(out, *module.name); };
    return render_fitted(scratch, kContextModule,
                         {{"Banner", kBanner},
                          {"TypeImports", type_imports},
                          {"Data", module.names.data},
                          {"Members", members},
                          {"ParamsDeclaration", params_declaration},
                          {"Fetch", module.names.fetch},
                          {"ParamsType", module.names.params},
                          {"Name", literal}});
}

std::string render_call(std::string& scratch, const CallModule& module, const std::string& types_module) {
    const ir::ZolvaFunction& function = *module.function;
    const std::string* named = ir::named_input(function);
    std::span<const std::string_view> module_names(kCallModuleNames);
    if (!std::holds_alternative<ir::function_input::Untyped>(function.input))
        module_names = module_names.first(2);
    std::array<std::string_view, 2> named_types{function.output, function.output};
    if (named) named_types.front() = *named;
    const Import type_import{types_module, unique_imports(named_types, module_names), true};
    const bool takes_input = ir::takes_input(function);
    auto type_imports = [&](std::string& out) { render_import_block(out, {&type_import, 1}); };
    auto parameters = [&](std::string& out) {
        if (!takes_input) return;
        out += "args: ";
        if (named)
            append_local_type_name(out, *named, module_names);
        else
            out += kUntypedInput;
    };
    auto output = [&](std::string& out) { append_promised_type(out, function, module_names); };
    auto literal = [&](std::string& out) { append_single_quoted(out, function.name); };
    return render_fitted(scratch, kCallModule,
                         {{"Banner", kBanner},
                          {"TypeImports", type_imports},
                          {"Call", module.call},
                          {"Parameters", parameters},
                          {"Output", output},
                          {"Name", literal},
                          {"Arguments", takes_input ? "args" : "{}"}});
}

// A part of the index: nothing without items, else its opening and a line per item.
template <typename Item, typename Write>
void render_index_part(std::string& out, std::string_view opening, const std::vector<Item>& items,
                       const Write& write_line) {
    if (items.empty()) return;
    out += opening;
    for (const auto& entry : items) write_line(out, entry);
}

std::string render_index(const Stage1View& view) {
    std::string specifier;
    // The module of a file, as the index names it.
    auto module_of = [&](std::string_view path) -> std::string_view {
        specifier = module_specifier("./" + std::string(path), view.extension);
        return specifier;
    };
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

// The modules of the groups; their part of the view is dropped once they are rendered.
void render_contexts(std::vector<EmittedFile>& files, std::string& scratch,
                     std::vector<ContextModule> contexts, MembersByContext, const std::string& types_module) {
    for (auto& module : contexts)
        files.push_back({std::move(module.path), render_context(scratch, module, types_module)});
}

void render_calls(std::vector<EmittedFile>& files, std::string& scratch, std::vector<CallModule> calls,
                  const std::string& types_module) {
    for (auto& module : calls)
        files.push_back({std::move(module.path), render_call(scratch, module, types_module)});
}

// The two large modules are rendered first, while little else is held; every module's path moves from
// the view into its file.
std::vector<EmittedFile> render(const ir::ZolvaIR& ir, Stage1View view) {
    std::vector<EmittedFile> files;
    files.reserve(view.contexts.size() + view.calls.size() + 2);
    std::string index = render_index(view);
    files.push_back({"types.ts", render_types(ir, view.renames)});
    std::string scratch;
    render_contexts(files, scratch, std::move(view.contexts), std::move(view.members), view.types_module);
    render_calls(files, scratch, std::move(view.calls), view.types_module);
    files.push_back({"index.ts", std::move(index)});
    return files;
}

constexpr std::string_view kOwnedPaths[]{"types.ts", "index.ts", "contexts/*.ts", "functions/*.ts",
                                         "mutations/*.ts"};

class Stage1 final : public CodegenTarget {
public:
    std::string_view name() const override { return "stage1"; }
    std::span<const std::string_view> owned_paths() const override { return kOwnedPaths; }

    Result<std::vector<EmittedFile>> emit(const ir::ZolvaIR& ir,
                                          const config::Config& config) const override {
        auto view = plan(ir, config);
        if (!view) return pass_on(view);
        return render(ir, std::move(*view));
    }
};

}  // namespace

void render_declaration(std::string& out, std::string_view name, const ir::NamedType& type,
                        const TypeRenames& renames) {
    const DeclaredAs declared = declared_as(name, renames);
    auto body = [&](std::string& text) { render_declaration_body(text, declared, type, renames); };
    auto export_under_name = [&](std::string& text) {
        if (!declared.exported_as.empty())
            render_into(text, kExportUnderName, {{"Local", declared.name}, {"Name", declared.exported_as}});
    };
    render_into(out, kDeclaration, {{"Body", body}, {"ExportUnderName", export_under_name}});
}

std::unique_ptr<CodegenTarget> make_stage1() { return std::make_unique<Stage1>(); }

}  // namespace zolva::emit::typescript
