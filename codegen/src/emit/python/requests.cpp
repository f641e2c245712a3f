#include "emit/python/requests.hpp"

#include <unordered_map>
#include <vector>

#include "emit/python/naming.hpp"
#include "emit/python/shapes.hpp"
#include "emit/render.hpp"
#include "emit/selection.hpp"

namespace zolva::emit::python {

namespace {

// The types whose values hold a struct that passes `test`, directly or through the types they name.
NameSet holding(const ir::NameMap<ir::NamedType>& types, bool (*test)(const ir::NamedType&)) {
    std::unordered_map<std::string_view, std::vector<std::string_view>> users;
    std::vector<std::string_view> pending;
    for (const auto& [name, type] : types) {
        for (auto ref : body_refs(type)) users[ref].push_back(name);
        if (test(type)) pending.push_back(name);
    }
    NameSet held(pending.begin(), pending.end());
    while (!pending.empty()) {
        auto found = users.find(pending.back());
        pending.pop_back();
        if (found == users.end()) continue;
        for (auto user : found->second)
            if (held.insert(user).second) pending.push_back(user);
    }
    return held;
}

// A declared `List`, `Enum` or `Alias` type. An undeclared name is none: the emitter may be called on a
// model whose references were not checked.
bool is_plain_type(const ir::NameMap<ir::NamedType>& types, const std::string& name) {
    auto found = types.find(name);
    return found != types.end() && !is_struct(found->second);
}

std::string adapter(std::string_view type) {
    return "TypeAdapter[" + std::string(type) + "](" + std::string(type) + ")";
}

// A request sends only the fields the caller set, at every level, keyed by wire names.
std::string dump_options(const Dumped& dumped, const std::string& input) {
    std::vector<std::string> options;
    if (dumped.models.contains(input)) options.emplace_back("exclude_unset=True");
    if (dumped.renamed.contains(input)) options.emplace_back("by_alias=True");
    return join(options, ", ");
}

}  // namespace

Dumped dumped_inputs(const ir::NameMap<ir::NamedType>& types) {
    return {holding(types, is_struct), holding(types, has_renamed_field)};
}

bool needs_adapter(const ir::NameMap<ir::NamedType>& types, const ir::ZolvaFunction& function) {
    const std::string* input = ir::named_input(function);
    bool plain_input = input && is_plain_type(types, *input);
    return has_call_module(function) && (plain_input || is_plain_type(types, function.output));
}

std::string call_args(const ir::NameMap<ir::NamedType>& types, const Dumped& dumped,
                      const ir::ZolvaFunction& function, const std::string& input) {
    if (!ir::takes_input(function)) return "{}";
    const std::string* named = ir::named_input(function);
    if (!named) return "args";
    std::string options = dump_options(dumped, *named);
    if (is_plain_type(types, *named))
        return adapter(input) + ".dump_python(args" + (options.empty() ? "" : ", " + options) + ")";
    return "args.model_dump(" + options + ")";
}

std::string return_expr(const ir::NameMap<ir::NamedType>& types, const ir::ZolvaFunction& function,
                        const std::string& out) {
    std::string made =
        is_plain_type(types, function.output) ? adapter(out) + ".validate_python(raw)" : out + "(**raw)";
    if (function.output_nullable) made += " if raw is not None else None";
    return made;
}

}  // namespace zolva::emit::python
