#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "emit/banner.hpp"
#include "emit/claims.hpp"
#include "emit/render.hpp"
#include "emit/target.hpp"
#include "emit/typescript/imports.hpp"
#include "emit/typescript/naming.hpp"
#include "emit/typescript/stage1.hpp"

namespace zolva::emit::typescript {

namespace {

// The last declaration ends with the line break above the registry's heading.
constexpr std::string_view kTypesModule = R"ts(
// {{Banner}}

{{Declarations}}
// ── Channel Registry ──────────────────────────────────────────────────────

export const CHANNELS = {
    {{Entries}}
} as const
)ts";

// Without declarations an empty line stands above the registry's heading.
constexpr std::string_view kNoDeclarations = "\n";

// Key, Name and Pascal arrive as finished TypeScript text, so the template adds no quotes.
// TypeNames expands to as many lines as the channel has type slots.
constexpr std::string_view kRegistryEntry = R"ts(
{{Key}}: {
    name: {{Name}},
    pascalName: {{Pascal}},
    hasParams: {{HasParams}},
    hasReactMessage: {{HasReact}},
    hasDjangoMessage: {{HasDjango}},
    {{TypeNames}}
},
)ts";

// Filled once for each slot that is present, so an absent slot leaves no property behind, only a
// false flag in the entry.
constexpr std::string_view kRegistryTypeName = R"ts(
{{Key}}: {{Type}},
)ts";

// The 'use client' directive has to stay above the imports: after another statement it would be an
// ordinary expression. Comments may stand before or after it.
constexpr std::string_view kHooksModule = R"ts(
'use client'

// {{Banner}}

import { useChannel, type ChannelSubscription } from 'zolva/channels'

{{TypesImport}}
// ── Channel Hooks ─────────────────────────────────────────────────────────

{{Hooks}}
)ts";

// The doc line is filled at the left margin: a channel's name may hold line breaks, which stay as they are.
constexpr std::string_view kHook = R"ts(
/**
{{Doc}}
 */
export function {{Hook}}({{ParamDecl}}): ChannelSubscription<{{ParamsType}}, {{DjangoType}}, {{ReactType}}> {
    return useChannel({{Name}}, {{ParamsArg}})
}

)ts";

// The leading " * " is part of this text because the template's doc line holds nothing but the
// placeholder.
constexpr std::string_view kHookDoc = " * Hook for the ";
constexpr std::string_view kHookDocEnd = " channel.";

// The raw names and the channel's own names as string literals; the type texts under the hooks module's
// local names.
struct ChannelView {
    // The three raw names are quoted literals for the registry and are empty when the slot is
    // absent, so the has_ flags, not the text, decide what is written.
    std::string raw_params;
    std::string raw_react;
    std::string raw_django;
    // Unlike the raw names, these are never left blank for an absent slot: a fallback type takes
    // its place, since the hook's return type needs all three arguments.
    std::string params_type;
    std::string react_type;
    std::string django_type;
    std::string name;
    std::string pascal_literal;  // the Pascal name, a string literal
    std::string key;             // the registry's property name
    std::string comment;         // the name inside the hook's comment
    std::string hook;
    bool has_params = false;
    bool has_react = false;
    bool has_django = false;
};

// A type the channels module declares, as the model holds it.
using DeclaredType = std::pair<std::string_view, const ir::NamedType*>;

struct ChannelsView {
    std::vector<DeclarationView> declarations;
    std::vector<ChannelView> channels;
    Import types_import;  // into the hooks module
};

// ── Planning ──

// What the hooks module uses besides the types it imports; "Record" only where a channel has no params.
constexpr std::array<std::string_view, 3> kHooksModuleNames{"useChannel", "ChannelSubscription", "Record"};

// "Record" has to stay last in the array, because leaving it out means taking the first two. One
// channel without params is enough to reserve it for the whole module; then a model type of that
// name cannot be used under it unchanged.
std::span<const std::string_view> hooks_module_names(const std::vector<ir::ZolvaChannel>& channels) {
    bool record = std::any_of(channels.begin(), channels.end(), [](const auto& c) { return !c.params; });
    return std::span<const std::string_view>(kHooksModuleNames).first(record ? 3 : 2);
}

std::string raw_literal(const std::optional<std::string>& name) { return name ? single_quoted(*name) : ""; }

// Only a name from the model goes through the local naming; the fallback is already TypeScript
// text and is copied as it is.
std::string type_text(const std::optional<std::string>& name, std::string_view fallback,
                      std::span<const std::string_view> module_names) {
    return name ? local_type_name(*name, module_names) : std::string(fallback);
}

// The values are matched to ChannelView's fields by position. Most are strings, so swapping two of
// them, or reordering the fields, still compiles but puts text in the wrong place.
ChannelView make_channel_view(const ir::ZolvaChannel& channel,
                              std::span<const std::string_view> module_names) {
    return {raw_literal(channel.params),
            raw_literal(channel.react_message),
            raw_literal(channel.django_message),
            type_text(channel.params, "Record<string, never>", module_names),
            type_text(channel.react_message, "never", module_names),
            type_text(channel.django_message, "never", module_names),
            single_quoted(channel.name),
            single_quoted(channel.pascal_name),
            property_name(channel.name),
            comment_text(channel.name),
            channel_hook_name(channel.pascal_name),
            channel.params.has_value(),
            channel.react_message.has_value(),
            channel.django_message.has_value()};
}

// Every type name the channels give, in order of first naming: params, React message, Django message.
std::vector<std::string_view> named_types(const std::vector<ir::ZolvaChannel>& channels) {
    // The views point into the channels' own strings. If one channel has params P and React
    // message M, and the next has params P and Django message N, the result is P, M, N.
    std::vector<std::string_view> names;
    std::unordered_set<std::string_view> seen;
    for (const auto& channel : channels)
        for (const auto* slot : {&channel.params, &channel.react_message, &channel.django_message})
            if (*slot && seen.insert(**slot).second) names.push_back(**slot);
    return names;
}

// Walks a shape down to its named references. Lists, optionals and unions are entered recursively,
// while primitives and inline enumerations name nothing. Repeated names are kept, because
// declared_types drops them later. The calls can be const and still append, since the vector is
// held by reference.
struct RefCollector {
    std::vector<std::string_view>& refs;
    void operator()(const ir::shape::Primitive&) const {}
    void operator()(const ir::shape::Ref& r) const { refs.push_back(r.name); }
    void operator()(const ir::shape::List& l) const { std::visit(*this, l.element->value); }
    void operator()(const ir::shape::Optional& o) const { std::visit(*this, o.inner->value); }
    void operator()(const ir::shape::Enum&) const {}
    void operator()(const ir::shape::Union& u) const {
        for (const auto& member : u.members) std::visit(*this, member.value);
    }
};

// Looks one level deep: it lists the names a type mentions but does not follow them. A body that
// is not a struct, list or alias gives an empty result.
std::vector<std::string_view> referenced_names(const ir::NamedType& type) {
    std::vector<std::string_view> refs;
    RefCollector collect{refs};
    if (const auto* body = std::get_if<ir::body::Struct>(&type.value))
        for (const auto& field : body->fields) std::visit(collect, field.shape.value);
    else if (const auto* list = std::get_if<ir::body::List>(&type.value))
        std::visit(collect, list->element.value);
    else if (const auto* alias = std::get_if<ir::body::Alias>(&type.value))
        std::visit(collect, alias->target.value);
    return refs;
}

// The declared types the channels name, then every declared type those refer to, each once in order of
// discovery: the module imports nothing, so what it mentions it declares.
std::vector<DeclaredType> declared_types(const ir::ZolvaIR& ir, const std::vector<std::string_view>& names) {
    std::vector<DeclaredType> declared;
    std::unordered_set<std::string_view> seen;
    auto declare = [&](std::string_view name) {
        // A name without an entry in the type map is passed over. Both the set and the result keep
        // the map's own key, not the argument, so they do not depend on where the name came from.
        auto found = ir.types.find(std::string(name));
        if (found != ir.types.end() && seen.insert(found->first).second)
            declared.emplace_back(found->first, &found->second);
    };
    for (auto name : names) declare(name);
    // The list is also the work queue and grows while it is walked, so the loop must use an index:
    // a range-for would be left with invalid iterators once the vector reallocates. Starting from
    // A, where A refers to B and B to A and C, it becomes A, B, C. The seen set ends cycles.
    for (std::size_t i = 0; i < declared.size(); ++i)
        for (auto ref : referenced_names(*declared[i].second)) declare(ref);
    return declared;
}

Result<void> plan_declarations(const ir::ZolvaIR& ir, const std::vector<std::string_view>& names,
                               ChannelsView& view) {
    const std::vector<DeclaredType> declared = declared_types(ir, names);
    std::vector<std::string_view> declared_names;
    declared_names.reserve(declared.size());
    for (auto [name, type] : declared) declared_names.push_back(name);
    auto renames = declared_type_renames(declared_names, "channels.ts");
    if (!renames) return pass_on(renames);
    view.declarations.reserve(declared.size());
    for (auto [name, type] : declared) view.declarations.push_back(plan_declaration(name, *type, *renames));
    return {};
}

// Uses only the names the channels give directly; types reached through them are declared in the
// types module but not mentioned by a hook.
std::vector<std::string> hook_imports(const std::vector<std::string_view>& names,
                                      std::span<const std::string_view> module_names) {
    std::vector<std::string> imports;
    imports.reserve(names.size());
    for (auto name : names) imports.push_back(type_import(name, module_names));
    return imports;
}

// The registry's keys and the hooks' names, checked before anything is written.
Result<void> claim_channel_names(const std::vector<ir::ZolvaChannel>& channels) {
    // One set of claims serves two scopes: registry keys are claimed under CHANNELS and hook names
    // under the hooks file. Two channels with different names can still collide when their Pascal
    // names lead to the same hook.
    Claims claims;
    for (const auto& channel : channels) {
        const Item owner{"channel", channel.name};
        if (auto claimed = claim_identifier(claims, "CHANNELS", channel.name, owner); !claimed)
            return claimed;
        std::string hook = channel_hook_name(channel.pascal_name);
        // The hook is written bare after `export function`, so it must be a legal identifier. It
        // must also differ from useChannel and ChannelSubscription, the first two names of the
        // array, which the module imports.
        if (auto legal = check_identifier(hook, owner, std::span(kHooksModuleNames).first(2)); !legal)
            return legal;
        if (auto claimed = claim_identifier(claims, "channels.hooks.tsx", hook, owner); !claimed)
            return claimed;
    }
    return {};
}

Result<ChannelsView> plan(const ir::ZolvaIR& ir, config::ImportExtension extension) {
    if (auto claimed = claim_channel_names(ir.channels); !claimed) return pass_on(claimed);
    ChannelsView view;
    view.channels.reserve(ir.channels.size());
    auto module_names = hooks_module_names(ir.channels);
    for (const auto& channel : ir.channels) view.channels.push_back(make_channel_view(channel, module_names));
    std::vector<std::string_view> names = named_types(ir.channels);
    if (auto planned = plan_declarations(ir, names, view); !planned) return pass_on(planned);
    view.types_import = {module_specifier("./channels.ts", extension), hook_imports(names, module_names),
                         true};
    return view;
}

// ── Rendering ──

std::string_view flag(bool value) { return value ? "true" : "false"; }

// The registry's type names, of the slots the channel has.
void render_registry_type_names(std::string& out, const ChannelView& view) {
    // Each flag guards its raw name, which is empty when the slot is absent and would leave a
    // property without a value. A channel with only a React message gets the reactMessageType line
    // alone.
    if (view.has_params)
        render_into(out, kRegistryTypeName, {{"Key", "paramsType"}, {"Type", view.raw_params}});
    if (view.has_react)
        render_into(out, kRegistryTypeName, {{"Key", "reactMessageType"}, {"Type", view.raw_react}});
    if (view.has_django)
        render_into(out, kRegistryTypeName, {{"Key", "djangoMessageType"}, {"Type", view.raw_django}});
}

// The type names are passed as a callback that writes into the template's output, so their number
// can vary from none to three.
void render_registry_entry(std::string& out, const ChannelView& view) {
    auto type_names = [&](std::string& text) { render_registry_type_names(text, view); };
    render_into(out, kRegistryEntry,
                {{"Key", view.key},
                 {"Name", view.name},
                 {"Pascal", view.pascal_literal},
                 {"HasParams", flag(view.has_params)},
                 {"HasReact", flag(view.has_react)},
                 {"HasDjango", flag(view.has_django)},
                 {"TypeNames", type_names}});
}

// The declarations, with an empty line between two.
void render_declarations(std::string& out, const ChannelsView& view) {
    if (view.declarations.empty()) out += kNoDeclarations;
    join_into(out, view.declarations, "\n", [](std::string& text, const DeclarationView& declaration) {
        render_declaration(text, declaration);
    });
}

// The callbacks capture the view by reference and are used only within this render call.
std::string render_types_module(const ChannelsView& view) {
    auto declarations = [&](std::string& out) { render_declarations(out, view); };
    auto entries = [&](std::string& out) {
        for (const auto& channel : view.channels) render_registry_entry(out, channel);
    };
    return emit::render(kTypesModule,
                        {{"Banner", kBanner}, {"Declarations", declarations}, {"Entries", entries}});
}

// A channel without params gives a hook with no parameters, the type `Record<string, never>` and
// the argument `{}`; one with params type P gives `params: P` and passes `params` on. In the
// return type the Django message stands before the React message, the reverse of the order used in
// the registry.
void render_hook(std::string& out, const ChannelView& view) {
    std::string param_decl = view.has_params ? "params: " + view.params_type : "";
    std::string doc;
    doc.append(kHookDoc).append(view.comment).append(kHookDocEnd);
    render_into(out, kHook,
                {{"Doc", doc},
                 {"Hook", view.hook},
                 {"Name", view.name},
                 {"ParamDecl", param_decl},
                 {"ParamsType", view.params_type},
                 {"DjangoType", view.django_type},
                 {"ReactType", view.react_type},
                 {"ParamsArg", view.has_params ? "params" : "{}"}});
}

std::string render_hooks_module(const ChannelsView& view) {
    // The import block writer takes a range of imports, so the single import is passed as a range
    // of length one.
    auto types_import = [&](std::string& out) { render_import_block(out, {&view.types_import, 1}); };
    auto hooks = [&](std::string& out) {
        for (const auto& channel : view.channels) render_hook(out, channel);
    };
    return emit::render(kHooksModule, {{"Banner", kBanner}, {"TypesImport", types_import}, {"Hooks", hooks}});
}

// These must match the paths emit gives its files, because a prune removes nothing outside the
// owned paths. Both stay listed even when a model without channels yields no files.
constexpr std::string_view kOwnedPaths[]{"channels.ts", "channels.hooks.tsx"};

class ChannelsTarget final : public CodegenTarget {
public:
    std::string_view name() const override { return "channels"; }
    std::span<const std::string_view> owned_paths() const override { return kOwnedPaths; }
    Result<std::vector<EmittedFile>> emit(const ir::ZolvaIR& ir,
                                          const config::Config& config) const override {
        if (ir.channels.empty()) return {};
        auto view = plan(ir, config.import_extension);
        if (!view) return pass_on(view);
        std::vector<EmittedFile> files;
        files.reserve(2);
        files.push_back({"channels.ts", render_types_module(*view)});
        files.push_back({"channels.hooks.tsx", render_hooks_module(*view)});
        return files;
    }
};

}  // namespace

// The class is local to this unit, so this factory is the way for other code to create the target.
std::unique_ptr<CodegenTarget> make_channels_target() { return std::make_unique<ChannelsTarget>(); }

}  // namespace zolva::emit::typescript
