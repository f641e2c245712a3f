#include "emit/typescript/adapter_view.hpp"

#include <unordered_set>

#include "emit/casing.hpp"
#include "emit/claims.hpp"
#include "emit/render.hpp"
#include "emit/selection.hpp"
#include "emit/typescript/naming.hpp"

namespace zolva::emit::typescript {

namespace {

constexpr std::string_view kIndexImport = R"ts(
import { {{Imports}} } from './index'

)ts";

std::vector<CallRender> select_calls(const ir::ZolvaIR& ir) {
    std::vector<CallRender> calls;
    for (bool affecting : {true, false})
        for (const auto& function : ir.functions)
            if (has_call_module(function) && is_mutation(function) == affecting)
                calls.push_back({pascal_case(function.camel), ir::takes_input(function)});
    return calls;
}

}  // namespace

AdapterSelection select_adapter_parts(const ir::ZolvaIR& ir) {
    AdapterSelection selection;
    selection.calls = select_calls(ir);
    selection.members = members_by_context(ir.functions);
    selection.imports = index_imports(ir, selection.calls, true);
    return selection;
}

bool has_params(const ir::ZolvaContext& context) { return !context.params.empty(); }

std::vector<std::string> index_imports(const ir::ZolvaIR& ir, std::span<const CallRender> calls,
                                       bool every_params_type) {
    std::vector<std::string> imports;
    imports.reserve(ir.contexts.size() * 3 + calls.size());
    for (const auto& [name, context] : ir.contexts) {
        std::string pascal = pascal_case(name);
        imports.push_back("fetch" + pascal + "Context");
        imports.push_back("type " + pascal + "ContextData");
        if (every_params_type || has_params(context)) imports.push_back("type " + pascal + "ContextParams");
    }
    for (const auto& call : calls) imports.push_back("call" + call.pascal);
    return imports;
}

// The cast lets an empty object stand where the TypeScript signature expects parameters.
std::string_view param_expression(bool has_params) { return has_params ? "params" : "{} as any"; }

void append_member_output_imports(const ir::ZolvaIR& ir, std::vector<std::string>& imports,
                                  std::span<const std::string_view> module_names) {
    std::unordered_set<std::string_view> taken;
    for (const auto& function : ir.functions)
        if (function.context && taken.insert(function.output).second)
            imports.push_back("type " + type_import(function.output, module_names));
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
                                   std::span<const std::string_view> module_names) {
    Claims claims = claims_for(ir);
    for (std::string_view fixed : fixed_exports)
        if (auto claimed = claim_identifier(claims, "index.ts", fixed, module); !claimed) return claimed;
    for (const auto& [name, type] : ir.types)
        if (auto claimed = claim_identifier(claims, "index.ts", name, item("type", name)); !claimed)
            return claimed;
    for (const auto& name : names) {
        if (auto legal = check_identifier(name.identifier, name.item, module_names); !legal) return legal;
        if (auto claimed = claim_identifier(claims, "index.ts", name.identifier, name.item); !claimed)
            return claimed;
    }
    return {};
}

void render_index_import(std::string& out, const std::vector<std::string>& imports) {
    if (!imports.empty()) render_into(out, kIndexImport, {{"Imports", join(imports, ", ")}});
}

}  // namespace zolva::emit::typescript
