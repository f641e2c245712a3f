#include "emit/typescript/stage1.hpp"

#include <array>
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

export * from './types'
{{DefaultType}}
{{Contexts}}
{{Calls}}
{{Adapters}}
)ts";

// `export *` passes over a default export.
constexpr std::string_view kIndexDefaultType = R"ts(
export type { default } from './types'
)ts";

constexpr std::string_view kIndexContext = R"ts(
export { {{Fetch}}, type {{Data}}, type {{Params}} } from {{Path}}
)ts";

constexpr std::string_view kIndexCall = R"ts(
export { {{Call}} } from {{Path}}
)ts";

constexpr std::string_view kAdapterExport = R"ts(
export * from './{{Adapter}}'
)ts";

// What opens each part of the index that has lines: an empty line, and above the adapters a heading.
constexpr std::string_view kIndexPartOpening = "\n";
constexpr std::string_view kAdapterHeading = "\n// Stage 2 framework adapter\n";

// The type of arguments of a function that takes input but names no input type.
constexpr std::string_view kUntypedInput = "Record<string, unknown>";
constexpr std::string_view kTypesModuleSpecifier = "'../types'";

// What the context and call modules use besides the types they import; "Record" only where written.
constexpr std::array<std::string_view, 3> kContextModuleNames{"Promise", "zolvaFetch", "Record"};
constexpr std::array<std::string_view, 3> kCallModuleNames{"Promise", "zolvaCall", "Record"};

struct ContextModule {
    std::string path;
    GroupNames names;
    Import type_imports;
    std::vector<MemberLine> members;
    std::vector<MemberLine> params;
    std::string name;    // a string literal
    std::string module;  // the index's module specifier for it
};

struct CallModule {
    std::string path;
    CallNames names;
    Import type_imports;
    std::string parameters;  // "args: <input>", or nothing
    std::string_view arguments;
    std::string output;
    std::string name;    // a string literal
    std::string module;  // the index's module specifier for it
};

struct Stage1View {
    std::vector<Declaration> declarations;
    std::vector<ContextModule> contexts;
    std::vector<CallModule> calls;
    bool default_type = false;  // a type is named "default"
    std::vector<std::string_view> adapters;
};

// ── Planning ──

Declaration declared_as(std::string_view name, const TypeRenames& renames) {
    Declaration declaration;
    auto renamed = renames.find(name);
    if (renamed == renames.end()) {
        declaration.export_prefix = "export ";
        declaration.name = name;
    } else {
        declaration.name = renamed->second;
        declaration.exported_as = name;
    }
    return declaration;
}

std::vector<MemberLine> field_lines(const ir::body::Struct& body, const TypeRenames& renames) {
    std::vector<MemberLine> lines;
    lines.reserve(body.fields.size());
    for (const auto& field : body.fields)
        lines.push_back(
            {property_name(field.name), ts_type_expression(field.shape, renames), is_optional(field)});
    return lines;
}

std::string declared_type(const ir::NamedType& type, const TypeRenames& renames) {
    std::string text;
    if (const auto* list = std::get_if<ir::body::List>(&type.value))
        append_list_type(text, list->element, renames);
    else if (const auto* alias = std::get_if<ir::body::Alias>(&type.value))
        append_type_expression(text, alias->target, renames);
    else
        append_enum_type(text, std::get<ir::body::Enum>(type.value).values);
    return text;
}

// First occurrences, in order, each under the module's local name for it.
std::vector<std::string> unique_imports(std::span<const std::string_view> names,
                                        std::span<const std::string_view> module_names) {
    std::vector<std::string> imports;
    std::unordered_set<std::string_view> seen;
    seen.reserve(names.size());
    for (std::string_view name : names)
        if (seen.insert(name).second) imports.push_back(type_import(name, module_names));
    return imports;
}

std::string promised_type(const ir::ZolvaFunction& function, std::span<const std::string_view> module_names) {
    std::string type = local_type_name(function.output, module_names);
    if (function.output_nullable) type += " | null";
    return type;
}

std::string file_path(std::string_view dir, std::string_view stem) {
    std::string path;
    path.reserve(dir.size() + stem.size() + 4);
    path.append(dir).append("/").append(stem).append(".ts");
    return path;
}

std::string module_specifier(std::string_view dir, std::string_view stem) {
    return single_quoted("./" + std::string(dir) + "/" + std::string(stem));
}

std::vector<MemberLine> param_lines(const ir::ZolvaContext& context) {
    std::vector<MemberLine> lines;
    lines.reserve(context.params.size());
    for (const auto& [name, param] : context.params)
        lines.push_back({property_name(name), std::string(ts_primitive(param.type)), !param.required});
    return lines;
}

ContextModule plan_context(const std::string& name, const ir::ZolvaContext& context, GroupNames names,
                           std::span<const ir::ZolvaFunction* const> functions) {
    std::span<const std::string_view> module_names(kContextModuleNames);
    if (!context.params.empty()) module_names = module_names.first(2);
    std::vector<std::string_view> outputs;
    std::vector<MemberLine> members;
    outputs.reserve(functions.size());
    members.reserve(functions.size());
    for (const auto* function : functions) {
        outputs.push_back(function->output);
        members.push_back({property_name(function->name), promised_type(*function, module_names)});
    }
    return {file_path("contexts", name),
            std::move(names),
            {kTypesModuleSpecifier, unique_imports(outputs, module_names), true},
            std::move(members),
            param_lines(context),
            single_quoted(name),
            module_specifier("contexts", name)};
}

CallModule plan_call(const ir::ZolvaFunction& function, CallNames names) {
    const std::string* named = ir::named_input(function);
    const bool untyped = std::holds_alternative<ir::function_input::Untyped>(function.input);
    std::span<const std::string_view> module_names(kCallModuleNames);
    if (!untyped) module_names = module_names.first(2);
    std::vector<std::string_view> imports;
    if (named) imports.push_back(*named);
    imports.push_back(function.output);
    const std::string_view folder = call_folder(function);
    CallModule call{file_path(folder, function.camel),
                    std::move(names),
                    {kTypesModuleSpecifier, unique_imports(imports, module_names), true},
                    {},
                    "{}",
                    promised_type(function, module_names),
                    single_quoted(function.name),
                    module_specifier(folder, function.camel)};
    if (ir::takes_input(function)) {
        call.parameters =
            "args: " + (named ? local_type_name(*named, module_names) : std::string(kUntypedInput));
        call.arguments = "args";
    }
    return call;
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

Result<void> claim_context(Claims& claims, const ContextModule& module, const std::string& name,
                           std::span<const ir::ZolvaFunction* const> functions) {
    const Item owner{"context group", name};
    if (auto claimed = claim_module_file(claims, module.path, name, owner); !claimed) return claimed;
    if (auto claimed =
            claim_exported(claims, {module.names.fetch, module.names.data, module.names.params}, owner);
        !claimed)
        return claimed;
    Claims member_names;
    const std::string scope = "interface " + module.names.data;
    for (const auto* function : functions)
        if (auto claimed =
                claim_identifier(member_names, scope, function->name, {"function", function->name});
            !claimed)
            return claimed;
    return {};
}

Result<void> claim_call(Claims& claims, const CallModule& module, const ir::ZolvaFunction& function) {
    const Item owner{"function", function.name};
    if (auto claimed = claim_module_file(claims, module.path, function.camel, owner); !claimed)
        return claimed;
    return claim_exported(claims, {module.names.call}, owner);
}

Result<std::vector<Declaration>> plan_declarations(const ir::ZolvaIR& ir) {
    std::vector<std::string_view> type_names;
    type_names.reserve(ir.types.size());
    for (const auto& [name, type] : ir.types) type_names.push_back(name);
    auto renames = declared_type_renames(type_names, "types.ts");
    if (!renames) return pass_on(renames);
    std::vector<Declaration> declarations;
    declarations.reserve(ir.types.size());
    for (const auto& [name, type] : ir.types) declarations.push_back(plan_declaration(name, type, *renames));
    return declarations;
}

Result<void> plan_contexts(const ir::ZolvaIR& ir, Claims& claims, Stage1View& view) {
    MembersByContext members = members_by_context(ir.functions);
    view.contexts.reserve(ir.contexts.size());
    for (const auto& [name, context] : ir.contexts) {
        auto functions = members_of(members, name);
        view.contexts.push_back(plan_context(name, context, group_names(name), functions));
        if (auto claimed = claim_context(claims, view.contexts.back(), name, functions); !claimed)
            return claimed;
    }
    return {};
}

Result<void> plan_calls(const ir::ZolvaIR& ir, Claims& claims, Stage1View& view) {
    for (const auto& function : ir.functions) {
        if (!has_call_module(function)) continue;
        view.calls.push_back(plan_call(function, call_names(function.camel)));
        if (auto claimed = claim_call(claims, view.calls.back(), function); !claimed) return claimed;
    }
    return {};
}

// Every name stage 1 gives out is checked before anything is written.
Result<Stage1View> plan(const ir::ZolvaIR& ir, const config::Config& config) {
    Stage1View view;
    auto declarations = plan_declarations(ir);
    if (!declarations) return pass_on(declarations);
    view.declarations = std::move(*declarations);
    Claims claims = claims_for(ir);
    if (auto claimed = claim_type_names(ir, claims); !claimed) return pass_on(claimed);
    if (auto planned = plan_contexts(ir, claims, view); !planned) return pass_on(planned);
    if (auto planned = plan_calls(ir, claims, view); !planned) return pass_on(planned);
    view.default_type = ir.types.contains("default");
    view.adapters = adapters_in(config.targets);
    return view;
}

// ── Rendering ──

void render_members(std::string& out, const std::vector<MemberLine>& lines) {
    for (const auto& line : lines)
        render_into(out, kMember,
                    {{"Name", line.name}, {"Mark", line.optional ? "?" : ""}, {"Type", line.type}});
}

void render_declaration_body(std::string& out, const Declaration& declaration) {
    auto members = [&](std::string& text) { render_members(text, declaration.members); };
    if (!declaration.is_interface)
        render_into(
            out, kTypeAlias,
            {{"Export", declaration.export_prefix}, {"Name", declaration.name}, {"Type", declaration.type}});
    else if (declaration.members.empty())
        render_into(out, kEmptyInterface,
                    {{"Export", declaration.export_prefix}, {"Name", declaration.name}});
    else
        render_into(
            out, kInterface,
            {{"Export", declaration.export_prefix}, {"Name", declaration.name}, {"Members", members}});
}

std::string render_types(const Stage1View& view) {
    auto declarations = [&](std::string& out) {
        if (view.declarations.empty()) render_into(out, kNoTypes, {});
        for (const auto& declaration : view.declarations) {
            render_declaration(out, declaration);
            out += '\n';  // each declaration is followed by an empty line
        }
    };
    return emit::render(kTypesModule, {{"Banner", kBanner}, {"Declarations", declarations}});
}

std::string render_context(const ContextModule& module) {
    auto type_imports = [&](std::string& out) { render_import_block(out, {&module.type_imports, 1}); };
    auto members = [&](std::string& out) { render_members(out, module.members); };
    auto params = [&](std::string& out) { render_members(out, module.params); };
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
                                         {"Name", module.name}});
}

std::string render_call(const CallModule& module) {
    auto type_imports = [&](std::string& out) { render_import_block(out, {&module.type_imports, 1}); };
    return emit::render(kCallModule, {{"Banner", kBanner},
                                      {"TypeImports", type_imports},
                                      {"Call", module.names.call},
                                      {"Parameters", module.parameters},
                                      {"Output", module.output},
                                      {"Name", module.name},
                                      {"Arguments", module.arguments}});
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
    auto default_type = [&](std::string& out) {
        if (view.default_type) render_into(out, kIndexDefaultType, {});
    };
    auto contexts = [&](std::string& out) {
        render_index_part(out, kIndexPartOpening, view.contexts,
                          [](std::string& text, const ContextModule& module) {
                              render_into(text, kIndexContext,
                                          {{"Fetch", module.names.fetch},
                                           {"Data", module.names.data},
                                           {"Params", module.names.params},
                                           {"Path", module.module}});
                          });
    };
    auto calls = [&](std::string& out) {
        render_index_part(
            out, kIndexPartOpening, view.calls, [](std::string& text, const CallModule& module) {
                render_into(text, kIndexCall, {{"Call", module.names.call}, {"Path", module.module}});
            });
    };
    auto adapters = [&](std::string& out) {
        render_index_part(out, kAdapterHeading, view.adapters,
                          [](std::string& text, std::string_view adapter) {
                              render_into(text, kAdapterExport, {{"Adapter", adapter}});
                          });
    };
    return emit::render(kIndexModule, {{"Banner", kBanner},
                                       {"DefaultType", default_type},
                                       {"Contexts", contexts},
                                       {"Calls", calls},
                                       {"Adapters", adapters}});
}

std::vector<EmittedFile> render(const Stage1View& view) {
    std::vector<EmittedFile> files;
    files.reserve(view.contexts.size() + view.calls.size() + 2);
    files.push_back({"types.ts", render_types(view)});
    for (const auto& module : view.contexts) files.push_back({module.path, render_context(module)});
    for (const auto& module : view.calls) files.push_back({module.path, render_call(module)});
    files.push_back({"index.ts", render_index(view)});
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
        return render(*view);
    }
};

}  // namespace

Declaration plan_declaration(std::string_view name, const ir::NamedType& type, const TypeRenames& renames) {
    Declaration declaration = declared_as(name, renames);
    if (const auto* body = std::get_if<ir::body::Struct>(&type.value)) {
        declaration.is_interface = true;
        declaration.members = field_lines(*body, renames);
    } else {
        declaration.type = declared_type(type, renames);
    }
    return declaration;
}

void render_declaration(std::string& out, const Declaration& declaration) {
    auto body = [&](std::string& text) { render_declaration_body(text, declaration); };
    auto export_under_name = [&](std::string& text) {
        if (!declaration.exported_as.empty())
            render_into(text, kExportUnderName,
                        {{"Local", declaration.name}, {"Name", declaration.exported_as}});
    };
    render_into(out, kDeclaration, {{"Body", body}, {"ExportUnderName", export_under_name}});
}

std::unique_ptr<CodegenTarget> make_stage1() { return std::make_unique<Stage1>(); }

}  // namespace zolva::emit::typescript
