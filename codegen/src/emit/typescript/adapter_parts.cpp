#include "emit/typescript/adapter_parts.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "emit/claims.hpp"
#include "emit/selection.hpp"

namespace zolva::emit::typescript {

namespace {

std::vector<const CallRecord*> affecting_first(std::span<const CallRecord> calls) {
    std::vector<const CallRecord*> written;
    written.reserve(calls.size());
    for (bool affecting : {true, false})
        for (const CallRecord& call : calls)
            if (is_mutation(call.function) == affecting) written.push_back(&call);
    return written;
}

// The name is legal, but the module declares it already; only the backend can give the item another.
Result<void> check_own_parts(const ExportedName& name, std::span<const OwnPart> own_parts) {
    const auto own = std::ranges::find(own_parts, std::string_view(name.identifier), &OwnPart::identifier);
    if (own == own_parts.end()) return {};
    return std::unexpected(with_hint(make_error(describe(name.item) + " becomes " + quote(name.identifier) +
                                                ", which is the name of " + std::string(own->part)),
                                     "rename the " + std::string(name.item.kind) + " in the backend"));
}

}  // namespace

AdapterSelection select_adapter_parts(const ir::ZolvaIR& ir) {
    AdapterSelection selection;
    selection.members = members_by_context(ir.functions);
    selection.groups = group_plans(ir, selection.members, [](const std::string& name, const auto&, auto) {
        return adapter_group_names(name);
    });
    selection.calls =
        call_plans(ir, [](const ir::ZolvaFunction& function) { return call_names(function.camel); });
    selection.written_calls = affecting_first(selection.calls);
    return selection;
}

bool has_params(const ir::ZolvaContext& context) { return !context.params.empty(); }

bool always(const std::string&, const ir::ZolvaContext&) { return true; }

bool with_params(const std::string&, const ir::ZolvaContext& context) { return has_params(context); }

std::string index_module(config::ImportExtension extension) {
    return module_specifier("./index.ts", extension);
}

Import index_import(std::span<const GroupRecord> groups, ParamsTypeUse params_type,
                    std::span<const CallRecord* const> calls, std::string module) {
    Import import{std::move(module), {}};
    import.names.reserve(groups.size() * 3 + calls.size());
    for (const GroupRecord& group : groups) {
        import.names.push_back(group.names.fetch);
        import.names.push_back("type " + group.names.data);
        if (params_type(group.name, group.group)) import.names.push_back("type " + group.names.params);
    }
    for (const CallRecord* call : calls) import.names.push_back(call->names.call);
    return import;
}

std::string_view param_expression(bool has_params) { return has_params ? "params" : "{} as any"; }

void append_member_output_imports(const ir::ZolvaIR& ir, Import& import,
                                  std::span<const std::string_view> module_names) {
    std::vector<std::string_view> outputs;
    std::unordered_set<std::string_view> taken;
    for (const auto& function : ir.functions)
        if (function.context && taken.insert(function.output).second) outputs.push_back(function.output);
    import.names.reserve(import.names.size() + outputs.size());
    for (std::string_view output : outputs)
        import.names.push_back("type " + type_import(output, module_names));
}

std::vector<std::string> identifiers_of(const std::vector<ExportedName>& names) {
    std::vector<std::string> identifiers;
    identifiers.reserve(names.size());
    for (const auto& name : names) identifiers.push_back(name.identifier);
    return identifiers;
}

Result<void> claim_adapter_exports(const ir::ZolvaIR& ir, std::string_view module,
                                   std::span<const std::string_view> fixed_exports,
                                   const std::vector<ExportedName>& names,
                                   std::span<const std::string_view> module_names,
                                   std::span<const OwnPart> own_parts) {
    Claims claims;
    claims.identifiers.reserve(fixed_exports.size() + ir.types.size() + names.size());
    for (std::string_view fixed : fixed_exports)
        if (auto claimed = claim_identifier(claims, "index.ts", fixed, {module}); !claimed) return claimed;
    for (const auto& [name, type] : ir.types)
        if (auto claimed = claim_identifier(claims, "index.ts", name, {"type", name}); !claimed)
            return claimed;
    for (const auto& name : names) {
        if (auto own = check_own_parts(name, own_parts); !own) return own;
        if (auto legal = check_identifier(name.identifier, name.item, module_names); !legal) return legal;
        if (auto claimed = claim_identifier(claims, "index.ts", name.identifier, name.item); !claimed)
            return claimed;
    }
    return {};
}

}  // namespace zolva::emit::typescript
