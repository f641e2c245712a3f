#include "emit/rust/crate.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "emit/banner.hpp"
#include "emit/claims.hpp"
#include "emit/members.hpp"
#include "emit/render.hpp"
#include "emit/rust/naming.hpp"
#include "emit/rust/types.hpp"
#include "emit/rust/uses.hpp"
#include "emit/selection.hpp"
#include "emit/target.hpp"

namespace zolva::emit::rust {

namespace {

constexpr std::string_view kCargoToml = R"toml(
[package]
name = "{{Crate}}"
version = "0.1.0"
edition = "2021"

[dependencies]
zolva-rust = {{Kernel}}
serde = { version = "1", features = ["derive"] }
serde_json = "1"
tokio = { version = "1", features = ["rt", "macros"] }
)toml";

constexpr std::string_view kContextModule = R"rs(
// {{Banner}}

{{Uses}}
#[derive(Debug, Clone, Serialize, Deserialize)]
pub struct {{Data}} {
    {{DataMembers}}
}

#[derive(Debug, Clone, Serialize, Deserialize)]
pub struct {{Params}} {
    {{ParamMembers}}
}

pub async fn {{Fetch}}(
    client: &ZolvaClient,
    params: &{{Params}},
) -> Result<{{Data}}, ZolvaError> {
    let params_value = serde_json::to_value(params)
        .map_err(|e| ZolvaError::transport(format!("encode {{FormatName}} context parameters: {e}")))?;
    let raw = client.fetch_context("{{Name}}", &params_value).await?;
    serde_json::from_value(raw)
        .map_err(|e| ZolvaError::transport(format!("decode {{FormatName}} context: {e}")))
}
)rs";

constexpr std::string_view kCallModule = R"rs(
// {{Banner}}

{{Uses}}
pub async fn {{Call}}(client: &ZolvaClient{{Args}}) -> Result<{{Output}}, ZolvaError> {
    {{ArgsValue}}
    let raw = client.call("{{Name}}", args_value).await?;
    serde_json::from_value(raw)
        .map_err(|e| ZolvaError::transport(format!("decode {{FormatName}} result: {e}")))
}
)rs";

constexpr std::string_view kArgsParam = ", args: &{{Input}}";

constexpr std::string_view kModFile = R"rs(
// {{Banner}}

{{Modules}}
)rs";

constexpr std::string_view kLib = R"rs(
// {{Banner}}

pub mod types;
{{Modules}}

pub use zolva_rust::{ZolvaClient, ZolvaConfig, ZolvaError};
)rs";

constexpr std::string_view kModLine = R"rs(
pub mod {{Module}};
)rs";

// The JSON a call sends, by what the function takes.
constexpr std::string_view kTypedArgs = R"rs(
let args_value = serde_json::to_value(args)
    .map_err(|e| ZolvaError::transport(format!("encode {{FormatName}} arguments: {e}")))?;)rs";
// A function that takes an input without naming its type passes the caller's JSON value on.
constexpr std::string_view kUntypedArgs = "let args_value = args.clone();";
constexpr std::string_view kNoArgs = "let args_value = Value::Object(Default::default());";

// The prelude names the module templates write besides those of `StdNames`.
constexpr std::string_view kResultName = "Result";
constexpr std::string_view kDefaultName = "Default";

constexpr StdNames kPlainNames;

// A list that keeps the first occurrence of each text.
struct UniqueList {
    std::vector<std::string> items;
    std::unordered_set<std::string> seen;

    // Whether the item is new.
    bool add(std::string item) {
        if (!seen.insert(item).second) return false;
        items.push_back(std::move(item));
        return true;
    }
};

// The group and function names appear in string literals and format strings, escaped for each.
struct ContextView {
    GroupNames names;
    std::vector<UseLine> uses;
    std::vector<RustField> data_members;
    std::vector<RustField> param_members;
    std::string name;
    std::string format_name;
};

enum class Args { None, Untyped, Typed };

struct CallView {
    CallNames names;
    std::vector<UseLine> uses;
    Args args;
    std::string input;  // the argument's type, unless it takes none
    std::string output;
    std::string name;
    std::string format_name;
};

// A folder of modules: its `mod.rs` lists the stems, sorted byte-wise, and `lib.rs` declares the folder.
struct ModFolder {
    std::string_view name;
    std::vector<std::string> stems;
};

// Folders are listed only when they hold modules: the contexts folder, then mutations and functions.
struct CrateView {
    std::string crate_name;
    std::string kernel;
    TypesView types;
    std::vector<ContextView> contexts;
    std::optional<ModFolder> context_folder;
    std::vector<CallView> calls;
    std::vector<ModFolder> call_folders;
};

// The names a module has in scope from its `use` lines and the prelude: a model called so is written by
// its path, never imported.
using ModuleNames = std::vector<std::string_view>;

ModuleNames names_in_scope(const std::vector<UseLine>& uses,
                           std::initializer_list<std::string_view> prelude) {
    ModuleNames names(prelude);
    for (const auto& use : uses) names.insert(names.end(), use.names.begin(), use.names.end());
    return names;
}

struct KernelEntry {
    std::string operator()(const config::kernel::Path& kernel) const {
        return "{ path = " + toml_string(kernel.path) + " }";
    }
    std::string operator()(const config::kernel::Version& kernel) const {
        return "{ version = " + toml_string(kernel.version) + " }";
    }
    std::string operator()(const config::kernel::Git& kernel) const {
        std::vector<std::string> parts{"git = " + toml_string(kernel.git)};
        if (kernel.tag) parts.push_back("tag = " + toml_string(*kernel.tag));
        if (kernel.rev) parts.push_back("rev = " + toml_string(*kernel.rev));
        if (kernel.branch) parts.push_back("branch = " + toml_string(*kernel.branch));
        return "{ " + join(parts, ", ") + " }";
    }
};

std::string kernel_entry(const std::optional<config::RustKernelSpec>& kernel) {
    if (!kernel) return R"({ version = "0.1" })";
    return std::visit(KernelEntry{}, *kernel);
}

// A model named like something in the module's scope is written by its path; any other is imported.
// Returns whether the model was imported for the first time.
bool add_model(std::string& ty, const ModuleNames& in_scope, UniqueList& imports) {
    if (std::find(in_scope.begin(), in_scope.end(), ty) != in_scope.end()) {
        ty = model_path(ty);
        return false;
    }
    return imports.add(ty);
}

Result<void> check_identifier(std::string_view identifier, const Item& owner) {
    if (is_rust_identifier(identifier)) return {};
    return std::unexpected(illegal_name(owner, identifier));
}

Result<std::string> model_ident(std::string_view type_name, const Item& user) {
    std::string ident = rust_type_ident(type_name);
    if (auto checked = check_identifier(ident, user); !checked) return pass_on(checked);
    return ident;
}

Result<void> check_stem(std::string_view stem, const Item& owner) {
    if (is_module_stem(stem)) return {};
    return std::unexpected(illegal_name(owner, stem));
}

ModuleNames context_names_in_scope(const std::vector<UseLine>& uses, const ir::ZolvaContext& group,
                                   std::span<const ir::ZolvaFunction* const> members) {
    ModuleNames names = names_in_scope(uses, {kResultName});
    bool option =
        std::any_of(members.begin(), members.end(), [](const auto* f) { return f->output_nullable; });
    bool string = false;
    for (const auto& [param_name, param] : group.params) {
        option = option || !param.required;
        string = string || param.type.kind == ir::Primitive::String;
    }
    if (option) names.push_back(kPlainNames.option);
    if (string) names.push_back(kPlainNames.string);
    return names;
}

// The data struct's members, one per member function; returns the models the module imports.
Result<std::vector<std::string>> plan_data_members(ContextView& view,
                                                   std::span<const ir::ZolvaFunction* const> members,
                                                   const ModuleNames& in_scope, const Item& group_item,
                                                   Claims& claims) {
    UniqueList imports;
    Claims member_names;  // the struct's members are checked among themselves
    std::string scope = "struct " + view.names.data;
    for (const auto* function : members) {
        const Item member_item{"function", function->name, group_item.kind, group_item.name};
        auto ty = model_ident(function->output, member_item);
        if (!ty) return pass_on(ty);
        if (add_model(*ty, in_scope, imports))
            if (auto claimed = claim_identifier(claims, view.names.path, *ty, {"type", function->output});
                !claimed)
                return pass_on(claimed);
        if (function->output_nullable) *ty = option_of(kPlainNames, *ty);
        RustField field = make_rust_field(function->name, std::move(*ty));
        if (auto claimed = claim_member(member_names, field, scope, member_item); !claimed)
            return pass_on(claimed);
        view.data_members.push_back(std::move(field));
    }
    return std::move(imports.items);
}

Result<void> plan_param_members(ContextView& view, const ir::ZolvaContext& group, const Item& group_item) {
    Claims param_names;
    std::string scope = "struct " + view.names.params;
    for (const auto& [param_name, param] : group.params) {
        std::string ty = primitive_text(param.type, kPlainNames);
        if (!param.required) ty = option_of(kPlainNames, ty);
        RustField field = make_rust_field(param_name, std::move(ty));
        if (!param.required) field.is_none = is_none_path(kPlainNames);
        const Item param_item{"parameter", param_name, group_item.kind, group_item.name};
        if (auto claimed = claim_member(param_names, field, scope, param_item); !claimed) return claimed;
        view.param_members.push_back(std::move(field));
    }
    return {};
}

// The module's own names: its file, its structs and its fetch function.
Result<void> claim_context_names(const GroupNames& names, std::string_view stem, const Item& group_item,
                                 Claims& claims) {
    if (auto checked = check_stem(stem, group_item); !checked) return checked;
    if (auto claimed = claim_file(claims, names.path, group_item); !claimed) return claimed;
    if (auto checked = check_identifier(names.fetch, group_item); !checked) return checked;
    for (const std::string* ident : {&names.data, &names.params}) {
        if (auto checked = check_identifier(*ident, group_item); !checked) return checked;
        if (auto claimed = claim_identifier(claims, names.path, *ident, group_item); !claimed) return claimed;
    }
    return {};
}

Result<ContextView> plan_context(const std::string& name, std::string_view stem,
                                 const ir::ZolvaContext& group,
                                 std::span<const ir::ZolvaFunction* const> members, Claims& claims) {
    ContextView view{group_names(name, stem), {serde_use(), kernel_use()}, {}, {},
                     rust_string_text(name),  rust_format_text(name)};
    const Item group_item{"context group", name};
    if (auto claimed = claim_context_names(view.names, stem, group_item, claims); !claimed)
        return pass_on(claimed);
    ModuleNames in_scope = context_names_in_scope(view.uses, group, members);
    auto models = plan_data_members(view, members, in_scope, group_item, claims);
    if (!models) return pass_on(models);
    if (auto planned = plan_param_members(view, group, group_item); !planned) return pass_on(planned);
    if (!models->empty()) view.uses.push_back(models_use(std::move(*models)));
    return view;
}

Args args_of(const ir::ZolvaFunction& function) {
    if (!ir::takes_input(function)) return Args::None;
    return ir::named_input(function) ? Args::Typed : Args::Untyped;
}

// Every argument but a typed input is written as a JSON value.
std::vector<UseLine> call_uses(Args args) {
    std::vector<UseLine> uses;
    if (args != Args::Typed) uses.push_back(value_use());
    uses.push_back(kernel_use());
    return uses;
}

ModuleNames call_names_in_scope(const CallView& view, const ir::ZolvaFunction& function) {
    ModuleNames names = names_in_scope(view.uses, {kResultName});
    if (view.args == Args::None) names.push_back(kDefaultName);
    if (function.output_nullable) names.push_back(kPlainNames.option);
    return names;
}

// The call module's output and input types. An input the function does not take is not imported.
Result<void> plan_call_types(CallView& view, const ir::ZolvaFunction& function, const Item& owner) {
    ModuleNames in_scope = call_names_in_scope(view, function);
    UniqueList imports;
    auto output = model_ident(function.output, owner);
    if (!output) return pass_on(output);
    add_model(*output, in_scope, imports);
    view.output = function.output_nullable ? option_of(kPlainNames, *output) : std::move(*output);
    if (view.args == Args::Untyped) view.input = kValueName;
    if (const std::string* named = ir::named_input(function)) {
        auto ident = model_ident(*named, owner);
        if (!ident) return pass_on(ident);
        view.input = std::move(*ident);
        add_model(view.input, in_scope, imports);
    }
    if (!imports.items.empty()) view.uses.push_back(models_use(std::move(imports.items)));
    return {};
}

Result<CallView> plan_call(const ir::ZolvaFunction& function, std::string_view stem, Claims& claims) {
    Args args = args_of(function);
    CallView view{call_names(function.name, call_folder(function), stem),
                  call_uses(args),
                  args,
                  {},
                  {},
                  rust_string_text(function.name),
                  rust_format_text(function.name)};
    const Item function_item{"function", function.name};
    if (auto checked = check_stem(stem, function_item); !checked) return pass_on(checked);
    if (auto claimed = claim_file(claims, view.names.path, function_item); !claimed) return pass_on(claimed);
    if (auto checked = check_identifier(view.names.call, function_item); !checked) return pass_on(checked);
    if (auto typed = plan_call_types(view, function, function_item); !typed) return pass_on(typed);
    return view;
}

Result<void> plan_contexts(CrateView& view, const ir::ZolvaIR& ir, Claims& claims) {
    MembersByContext members = members_by_context(ir.functions);
    ModFolder folder{"contexts", {}};
    view.contexts.reserve(ir.contexts.size());
    folder.stems.reserve(ir.contexts.size());
    for (const auto& [name, group] : ir.contexts) {
        std::string stem = module_stem(name);
        auto context = plan_context(name, stem, group, members_of(members, name), claims);
        if (!context) return pass_on(context);
        view.contexts.push_back(std::move(*context));
        folder.stems.push_back(std::move(stem));
    }
    std::ranges::sort(folder.stems);
    if (!folder.stems.empty()) view.context_folder = std::move(folder);
    return {};
}

Result<void> plan_calls(CrateView& view, const ir::ZolvaIR& ir, Claims& claims) {
    std::vector<ModFolder> folders{{"mutations", {}}, {"functions", {}}};
    view.calls.reserve(ir.functions.size());
    for (const auto& function : ir.functions) {
        if (!has_call_module(function)) continue;
        std::string stem = module_stem(function.camel);
        auto call = plan_call(function, stem, claims);
        if (!call) return pass_on(call);
        view.calls.push_back(std::move(*call));
        std::ranges::find(folders, call_folder(function), &ModFolder::name)->stems.push_back(std::move(stem));
    }
    std::erase_if(folders, [](const ModFolder& folder) { return folder.stems.empty(); });
    for (auto& folder : folders) std::ranges::sort(folder.stems);
    view.call_folders = std::move(folders);
    return {};
}

// The types file first: its failures are reported before those of the modules.
Result<CrateView> plan_crate(const ir::ZolvaIR& ir, const config::Config& config) {
    auto types = plan_types(ir);
    if (!types) return pass_on(types);
    CrateView view{config.rust_crate_name.value_or("zolva_client"),
                   kernel_entry(config.rust_kernel),
                   std::move(*types),
                   {},
                   {},
                   {},
                   {}};
    Claims claims = claims_for(ir);
    if (auto planned = plan_contexts(view, ir, claims); !planned) return pass_on(planned);
    if (auto planned = plan_calls(view, ir, claims); !planned) return pass_on(planned);
    return view;
}

std::string render_context(const ContextView& view) {
    auto uses = [&](std::string& out) { render_uses(out, view.uses); };
    auto data_members = [&](std::string& out) { render_fields(out, view.data_members); };
    auto param_members = [&](std::string& out) { render_fields(out, view.param_members); };
    return render(kContextModule, {{"Banner", kBanner},
                                   {"Uses", uses},
                                   {"Data", view.names.data},
                                   {"DataMembers", data_members},
                                   {"Params", view.names.params},
                                   {"ParamMembers", param_members},
                                   {"Fetch", view.names.fetch},
                                   {"FormatName", view.format_name},
                                   {"Name", view.name}});
}

void render_args_value(std::string& out, const CallView& view) {
    switch (view.args) {
        case Args::None:
            render_into(out, kNoArgs, {});
            return;
        case Args::Untyped:
            render_into(out, kUntypedArgs, {});
            return;
        case Args::Typed:
            render_into(out, kTypedArgs, {{"FormatName", view.format_name}});
            return;
    }
}

std::string render_call(const CallView& view) {
    auto uses = [&](std::string& out) { render_uses(out, view.uses); };
    auto args = [&](std::string& out) {
        if (view.args != Args::None) render_into(out, kArgsParam, {{"Input", view.input}});
    };
    auto args_value = [&](std::string& out) { render_args_value(out, view); };
    return render(kCallModule, {{"Banner", kBanner},
                                {"Uses", uses},
                                {"Call", view.names.call},
                                {"Args", args},
                                {"Output", view.output},
                                {"ArgsValue", args_value},
                                {"Name", view.name},
                                {"FormatName", view.format_name}});
}

std::string render_lib(const CrateView& view) {
    auto modules = [&](std::string& out) {
        if (view.context_folder) render_into(out, kModLine, {{"Module", view.context_folder->name}});
        for (const auto& folder : view.call_folders) render_into(out, kModLine, {{"Module", folder.name}});
    };
    return render(kLib, {{"Banner", kBanner}, {"Modules", modules}});
}

EmittedFile render_mod_folder(const ModFolder& folder) {
    return {mod_file_path(folder.name), render_mod_file(folder.stems)};
}

std::vector<EmittedFile> render_crate(const CrateView& view) {
    std::vector<EmittedFile> files;
    files.reserve(view.contexts.size() + view.calls.size() + 6);
    files.push_back(
        {"Cargo.toml", render(kCargoToml, {{"Crate", view.crate_name}, {"Kernel", view.kernel}})});
    files.push_back({std::string(kTypesPath), render_types(view.types)});
    for (const auto& context : view.contexts) files.push_back({context.names.path, render_context(context)});
    if (view.context_folder) files.push_back(render_mod_folder(*view.context_folder));
    for (const auto& call : view.calls) files.push_back({call.names.path, render_call(call)});
    for (const auto& folder : view.call_folders) files.push_back(render_mod_folder(folder));
    files.push_back({"src/lib.rs", render_lib(view)});
    return files;
}

constexpr std::string_view kOwnedPaths[]{"src/lib.rs", "src/types.rs", "src/contexts/*.rs",
                                         "src/functions/*.rs", "src/mutations/*.rs"};

class RustCrate final : public CodegenTarget {
public:
    std::string_view name() const override { return "rust"; }
    std::span<const std::string_view> owned_paths() const override { return kOwnedPaths; }
    Result<std::vector<EmittedFile>> emit(const ir::ZolvaIR& ir,
                                          const config::Config& config) const override {
        auto view = plan_crate(ir, config);
        if (!view) return pass_on(view);
        return render_crate(*view);
    }
};

}  // namespace

std::string render_mod_file(const std::vector<std::string>& modules) {
    auto lines = [&](std::string& out) {
        for (const auto& module : modules) render_into(out, kModLine, {{"Module", module}});
    };
    return render(kModFile, {{"Banner", kBanner}, {"Modules", lines}});
}

std::unique_ptr<CodegenTarget> make_rust_crate() { return std::make_unique<RustCrate>(); }

}  // namespace zolva::emit::rust
