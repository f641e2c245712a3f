#include "emit/rust/crate.hpp"

#include <tsl/ordered_set.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
#include "text_hash.hpp"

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

// Doubled braces mark the places `render_into` fills, while the single braces of `{e}` belong to
// Rust's `format!`. `{{FormatName}}` therefore stands inside `format!` strings and `{{Name}}` in
// the plain literal; swapped, a brace in a group name would be read as a format argument, or the
// name would be sent with its braces doubled.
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

// Starts with the comma because it follows the `client` parameter. For a call without input
// nothing is written here and the signature closes right after `client`.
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
// Sends an empty JSON object. Because of this line a module without input imports `Value` and
// counts `Default` among the names in scope.
constexpr std::string_view kNoArgs = "let args_value = Value::Object(Default::default());";

// The prelude names the module templates write besides those of `StdNames`.
constexpr std::string_view kResultName = "Result";
constexpr std::string_view kDefaultName = "Default";

// A module can write `Option` and `String` without a path because a model of the same name is not
// imported beside them; `add_model` writes that model by its path instead.
constexpr StdNames kPlainNames;

// The crate's records: one per context group and per call module, with their names.
using GroupPlan = emit::GroupPlan<GroupModuleNames>;
using CallPlan = emit::CallPlan<CallNames>;

// The group and function names appear in string literals and format strings, escaped for each.
struct ContextView {
    std::string_view data;
    std::string_view params;
    std::string_view fetch;
    std::vector<UseLine> uses;
    std::vector<RustField> data_members = {};
    std::vector<RustField> param_members = {};
    std::string name;
    std::string format_name;
};

// Decides the imports, the `args` parameter and the JSON line of a call module together, so that
// the three agree.
enum class Args { None, Untyped, Typed };

struct CallView {
    std::string_view call;
    std::vector<UseLine> uses;
    Args args;
    std::string input = {};  // the argument's type, unless it takes none
    std::string output = {};
    std::string name;
    std::string format_name;
};

// A folder of modules: its `mod.rs` lists the stems, sorted byte-wise, and `lib.rs` declares the folder.
struct ModFolder {
    // A view, not a copy: the folders here are named by string literals, which outlive the struct.
    std::string_view name;
    std::vector<std::string> stems;
};

// The folders `lib.rs` declares, only those that hold modules: the contexts folder, then mutations and
// functions.
struct LibView {
    // Empty when the IR has no context groups; `lib.rs` then gets no line for the folder.
    std::optional<ModFolder> context_folder;
    std::vector<ModFolder> call_folders;
};

// The crate's files in order. A large crate holds every file at once, so each is rendered into one reused
// buffer and kept at its exact size.
class CrateFiles {
public:
    explicit CrateFiles(std::size_t count) { files_.reserve(count); }

    // `render` gets an empty buffer and appends to it; the stored copy has just the length of the
    // text. `path` is taken by value, so a path moved out of a view is already gone when `render`
    // reads that view.
    template <typename Render>
    void add(std::string path, const Render& render) {
        buffer_.clear();
        render(buffer_);
        files_.push_back({std::move(path), std::string(buffer_)});
    }
    // A file rendered into a string of its own, reserved to its size.
    void add_whole(std::string path, std::string contents) {
        files_.push_back({std::move(path), std::move(contents)});
    }
    // Leaves the collector without its files, so it is called once, at the end.
    std::vector<EmittedFile> take() { return std::move(files_); }

private:
    std::vector<EmittedFile> files_;
    std::string buffer_;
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

// Visitor with one overload for each form of kernel dependency, so a form added to the variant
// does not compile until it is handled here. A path `../k` gives `{ path = "../k" }`, where
// `toml_string` supplies the quotes.
struct KernelEntry {
    std::string operator()(const config::kernel::Path& kernel) const {
        return "{ path = " + toml_string(kernel.path) + " }";
    }
    std::string operator()(const config::kernel::Version& kernel) const {
        return "{ version = " + toml_string(kernel.version) + " }";
    }
    std::string operator()(const config::kernel::Git& kernel) const {
        // The optional keys follow `git` in a fixed order and unset ones are left out: a
        // repository `u` with tag `v1` gives `{ git = "u", tag = "v1" }`.
        std::vector<std::string> parts{"git = " + toml_string(kernel.git)};
        if (kernel.tag) parts.push_back("tag = " + toml_string(*kernel.tag));
        if (kernel.rev) parts.push_back("rev = " + toml_string(*kernel.rev));
        if (kernel.branch) parts.push_back("branch = " + toml_string(*kernel.branch));
        return "{ " + join(parts, ", ") + " }";
    }
};

std::string kernel_entry(const std::optional<config::RustKernelSpec>& kernel) {
    // Without a configured kernel the crate asks for version 0.1, which Cargo reads as any 0.1.x
    // release.
    if (!kernel) return R"({ version = "0.1" })";
    return std::visit(KernelEntry{}, *kernel);
}

// The models a module imports, each once, in the order it names them first.
using ModelImports = tsl::ordered_set<std::string, TextHash, std::equal_to<>>;

UseLine imported_models_use(const ModelImports& imports) {
    return models_use(std::vector<std::string>(imports.begin(), imports.end()));
}

// A model named like something in the module's scope is written by its path; any other is imported.
// Returns whether the model was imported for the first time.
bool add_model(std::string& ty, const ModuleNames& in_scope, ModelImports& imports) {
    if (std::find(in_scope.begin(), in_scope.end(), ty) != in_scope.end()) {
        ty = model_path(ty);
        return false;
    }
    return imports.insert(ty).second;
}

Result<void> check_identifier(std::string_view identifier, const Item& owner) {
    if (is_rust_identifier(identifier)) return {};
    return std::unexpected(illegal_name(owner, identifier));
}

// The check runs on the finished identifier, after casing and keyword escape. A name the
// conversion cannot repair ends here as an error that points to `user`, the item that refers to
// the type.
Result<std::string> model_ident(std::string_view type_name, const Item& user) {
    std::string ident = rust_type_ident(type_name);
    if (auto checked = check_identifier(ident, user); !checked) return pass_on(checked);
    return ident;
}

Result<void> check_stem(std::string_view stem, const Item& owner) {
    if (is_module_stem(stem)) return {};
    return std::unexpected(illegal_name(owner, stem));
}

// Lists a prelude name only when the module writes it. With no nullable output and no optional
// parameter, a model called `Option` stays out of the list and is imported plainly. `String`
// depends on the parameters alone, because the data members are models.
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
Result<ModelImports> plan_data_members(ContextView& view, const GroupPlan& group, const ModuleNames& in_scope,
                                       const Item& group_item, Claims& claims) {
    ModelImports imports;
    ScopeNames member_names;
    view.data_members.reserve(group.members.size());
    for (const auto* function : group.members) {
        const Item member_item{"function", function->name, group_item.kind, group_item.name};
        auto ty = model_ident(function->output, member_item);
        if (!ty) return pass_on(ty);
        if (add_model(*ty, in_scope, imports))
            if (auto claimed = claim_identifier(claims, group.names.path, *ty, {"type", function->output});
                !claimed)
                return pass_on(claimed);
        if (function->output_nullable) *ty = option_of(kPlainNames, *ty);
        RustField field = make_rust_field(function->name, std::move(*ty));
        if (auto claimed = claim_member(member_names, view.data, field, member_item); !claimed)
            return pass_on(claimed);
        view.data_members.push_back(std::move(field));
    }
    return imports;
}

Result<void> plan_param_members(ContextView& view, const ir::ZolvaContext& group, const Item& group_item) {
    ScopeNames param_names;
    view.param_members.reserve(group.params.size());
    for (const auto& [param_name, param] : group.params) {
        std::string ty(primitive_text(param.type, kPlainNames));
        if (!param.required) ty = option_of(kPlainNames, ty);
        RustField field = make_rust_field(param_name, std::move(ty));
        if (!param.required) field.is_none = is_none_path(kPlainNames);
        const Item param_item{"parameter", param_name, group_item.kind, group_item.name};
        if (auto claimed = claim_member(param_names, view.params, field, param_item); !claimed)
            return claimed;
        view.param_members.push_back(std::move(field));
    }
    return {};
}

// The module's own names: its file, its structs and its fetch function.
Result<void> claim_context_names(const GroupModuleNames& names, const Item& group_item, Claims& claims) {
    if (auto checked = check_stem(names.stem, group_item); !checked) return checked;
    if (auto claimed = claim_file(claims, names.path, group_item); !claimed) return claimed;
    if (auto checked = check_identifier(names.fetch, group_item); !checked) return checked;
    for (const std::string* ident : {&names.data, &names.params}) {
        if (auto checked = check_identifier(*ident, group_item); !checked) return checked;
        if (auto claimed = claim_identifier(claims, names.path, *ident, group_item); !claimed) return claimed;
    }
    return {};
}

Result<ContextView> plan_context(const GroupPlan& group, Claims& claims) {
    ContextView view{.data = group.names.data,
                     .params = group.names.params,
                     .fetch = group.names.fetch,
                     .uses = {serde_use(), kernel_use()},
                     .name = rust_string_text(group.name),
                     .format_name = rust_format_text(group.name)};
    const Item group_item{"context group", group.name};
    if (auto claimed = claim_context_names(group.names, group_item, claims); !claimed)
        return pass_on(claimed);
    ModuleNames in_scope = context_names_in_scope(view.uses, group.group, group.members);
    auto models = plan_data_members(view, group, in_scope, group_item, claims);
    if (!models) return pass_on(models);
    if (auto planned = plan_param_members(view, group.group, group_item); !planned) return pass_on(planned);
    if (!models->empty()) view.uses.push_back(imported_models_use(*models));
    return view;
}

Args args_of(const ir::ZolvaFunction& function) {
    // `takes_input` decides first; whether the input's type has a name matters only after that.
    if (!ir::takes_input(function)) return Args::None;
    return ir::named_input(function) ? Args::Typed : Args::Untyped;
}

// Every argument but a typed input is written as a JSON value.
std::vector<UseLine> call_uses(Args args) {
    // A typed call leaves `Value` out, which avoids an unused import and lets a model called
    // `Value` be imported plainly.
    std::vector<UseLine> uses;
    if (args != Args::Typed) uses.push_back(value_use());
    uses.push_back(kernel_use());
    return uses;
}

ModuleNames call_names_in_scope(const CallView& view, const ir::ZolvaFunction& function) {
    // Reads `view.uses` and `view.args`, so both must be set before this is called.
    ModuleNames names = names_in_scope(view.uses, {kResultName});
    if (view.args == Args::None) names.push_back(kDefaultName);
    if (function.output_nullable) names.push_back(kPlainNames.option);
    return names;
}

// The call module's output and input types. An input the function does not take is not imported.
Result<void> plan_call_types(CallView& view, const ir::ZolvaFunction& function, const Item& owner) {
    ModuleNames in_scope = call_names_in_scope(view, function);
    ModelImports imports;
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
    if (!imports.empty()) view.uses.push_back(imported_models_use(imports));
    return {};
}

Result<CallView> plan_call(const CallPlan& call, Claims& claims) {
    const ir::ZolvaFunction& function = call.function;
    const Args args = args_of(function);
    CallView view{.call = call.names.call,
                  .uses = call_uses(args),
                  .args = args,
                  .name = rust_string_text(function.name),
                  .format_name = rust_format_text(function.name)};
    const Item function_item{"function", function.name};
    if (auto checked = check_stem(call.names.stem, function_item); !checked) return pass_on(checked);
    if (auto claimed = claim_file(claims, call.names.path, function_item); !claimed) return pass_on(claimed);
    if (auto checked = check_identifier(call.names.call, function_item); !checked) return pass_on(checked);
    if (auto typed = plan_call_types(view, function, function_item); !typed) return pass_on(typed);
    return view;
}

void render_context(std::string& out, const ContextView& view) {
    auto uses = [&](std::string& text) { render_uses(text, view.uses); };
    auto data_members = [&](std::string& text) { render_fields(text, view.data_members); };
    auto param_members = [&](std::string& text) { render_fields(text, view.param_members); };
    render_into(out, kContextModule,
                {{"Banner", kBanner},
                 {"Uses", uses},
                 {"Data", view.data},
                 {"DataMembers", data_members},
                 {"Params", view.params},
                 {"ParamMembers", param_members},
                 {"Fetch", view.fetch},
                 {"FormatName", view.format_name},
                 {"Name", view.name}});
}

// There is no default case, so a compiler that checks switches can point here when `Args` gains a
// value. The typed form takes the format-string name, since its text stands inside `format!`.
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

void render_call(std::string& out, const CallView& view) {
    auto uses = [&](std::string& text) { render_uses(text, view.uses); };
    auto args = [&](std::string& text) {
        if (view.args != Args::None) render_into(text, kArgsParam, {{"Input", view.input}});
    };
    auto args_value = [&](std::string& text) { render_args_value(text, view); };
    render_into(out, kCallModule,
                {{"Banner", kBanner},
                 {"Uses", uses},
                 {"Call", view.call},
                 {"Args", args},
                 {"Output", view.output},
                 {"ArgsValue", args_value},
                 {"Name", view.name},
                 {"FormatName", view.format_name}});
}

// Keeps the order of `modules`; a caller that wants them sorted does so beforehand.
void render_mod_lines(std::string& out, const std::vector<std::string>& modules) {
    auto lines = [&](std::string& text) {
        for (const auto& module : modules) render_into(text, kModLine, {{"Module", module}});
    };
    render_into(out, kModFile, {{"Banner", kBanner}, {"Modules", lines}});
}

// The context folder comes first, then the call folders in the order `add_calls` returns them: an
// IR with groups but no mutations gives `contexts`, then `functions`.
void render_lib(std::string& out, const LibView& view) {
    auto modules = [&](std::string& text) {
        if (view.context_folder) render_into(text, kModLine, {{"Module", view.context_folder->name}});
        for (const auto& folder : view.call_folders) render_into(text, kModLine, {{"Module", folder.name}});
    };
    render_into(out, kLib, {{"Banner", kBanner}, {"Modules", modules}});
}

void add_mod_folder(CrateFiles& files, const ModFolder& folder) {
    files.add(mod_file_path(folder.name), [&](std::string& out) { render_mod_lines(out, folder.stems); });
}

// Each module's view is planned, rendered and dropped before the next.
Result<std::optional<ModFolder>> add_contexts(CrateFiles& files, const std::vector<GroupPlan>& groups,
                                              Claims& claims) {
    ModFolder folder{"contexts", {}};
    folder.stems.reserve(groups.size());
    for (const GroupPlan& group : groups) {
        auto context = plan_context(group, claims);
        if (!context) return pass_on(context);
        files.add(group.names.path, [&](std::string& out) { render_context(out, *context); });
        folder.stems.push_back(group.names.stem);
    }
    if (folder.stems.empty()) return std::nullopt;
    std::ranges::sort(folder.stems);
    add_mod_folder(files, folder);
    return folder;
}

Result<std::vector<ModFolder>> add_calls(CrateFiles& files, const std::vector<CallPlan>& calls,
                                         Claims& claims) {
    std::vector<ModFolder> folders{{"mutations", {}}, {"functions", {}}};
    for (const CallPlan& call : calls) {
        auto view = plan_call(call, claims);
        if (!view) return pass_on(view);
        files.add(call.names.path, [&](std::string& out) { render_call(out, *view); });
        std::ranges::find(folders, call.names.folder, &ModFolder::name)->stems.push_back(call.names.stem);
    }
    std::erase_if(folders, [](const ModFolder& folder) { return folder.stems.empty(); });
    for (auto& folder : folders) {
        std::ranges::sort(folder.stems);
        add_mod_folder(files, folder);
    }
    return folders;
}

// The types file first: its failures are reported before those of the modules.
Result<std::vector<EmittedFile>> emit_crate(const ir::ZolvaIR& ir, const config::Config& config) {
    CrateFiles files(ir.contexts.size() + ir.functions.size() + 6);
    files.add("Cargo.toml", [&](std::string& out) {
        const std::string_view crate =
            config.rust_crate_name ? std::string_view(*config.rust_crate_name) : "zolva_client";
        render_into(out, kCargoToml, {{"Crate", crate}, {"Kernel", kernel_entry(config.rust_kernel)}});
    });
    {
        auto types = plan_types(ir);
        if (!types) return pass_on(types);
        files.add_whole(std::string(kTypesPath), render_types(*types));
    }
    Claims claims;
    const MembersByContext members = members_by_context(ir.functions);
    const std::vector<GroupPlan> groups =
        group_plans(ir, members,
                    [](const std::string& name, const ir::ZolvaContext&,
                       std::span<const ir::ZolvaFunction* const>) { return group_names(name); });
    auto context_folder = add_contexts(files, groups, claims);
    if (!context_folder) return pass_on(context_folder);
    auto call_folders = add_calls(files, call_plans(ir, call_names), claims);
    if (!call_folders) return pass_on(call_folders);
    const LibView lib{std::move(*context_folder), std::move(*call_folders)};
    files.add("src/lib.rs", [&](std::string& out) { render_lib(out, lib); });
    return files.take();
}

// The globs also match the `mod.rs` files. `Cargo.toml` is emitted but not listed. The array has
// static storage, so the span returned by `owned_paths` does not depend on the target's lifetime.
constexpr std::string_view kOwnedPaths[]{"src/lib.rs", "src/types.rs", "src/contexts/*.rs",
                                         "src/functions/*.rs", "src/mutations/*.rs"};

// Holds no state: what a run shares lives inside `emit_crate`, so one instance can emit several
// crates.
class RustCrate final : public CodegenTarget {
public:
    std::string_view name() const override { return "rust"; }
    std::span<const std::string_view> owned_paths() const override { return kOwnedPaths; }
    Result<std::vector<EmittedFile>> emit(const ir::ZolvaIR& ir,
                                          const config::Config& config) const override {
        return emit_crate(ir, config);
    }
};

}  // namespace

// Gives the text of a `mod.rs` outside an emission, through the same template as the crate's own
// folders.
std::string render_mod_file(const std::vector<std::string>& modules) {
    std::string out;
    render_mod_lines(out, modules);
    return out;
}

// The class is local to this source, so other code obtains it through this factory.
std::unique_ptr<CodegenTarget> make_rust_crate() { return std::make_unique<RustCrate>(); }

}  // namespace zolva::emit::rust
