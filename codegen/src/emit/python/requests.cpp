#include "emit/python/requests.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "emit/python/naming.hpp"
#include "emit/python/shapes.hpp"

namespace zolva::emit::python {

namespace {

// The types whose values hold a type of `held`, directly or through the types they name. `uses` pairs
// each type with a type whose body names it, sorted.
std::vector<bool> holding(const std::vector<std::pair<std::size_t, std::size_t>>& uses,
                          std::vector<bool> held) {
    // A type is pushed only when its flag is set, so it enters once at most and types that name
    // each other still end. With uses (0,1) and (1,2) and only 0 held, 0 marks 1, then 1 marks 2.
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < held.size(); ++i)
        if (held[i]) pending.push_back(i);
    while (!pending.empty()) {
        std::size_t type = pending.back();
        pending.pop_back();
        auto users = std::ranges::equal_range(uses, type, {}, &std::pair<std::size_t, std::size_t>::first);
        for (const auto& [named, user] : users)
            if (!held[user]) {
                held[user] = true;
                pending.push_back(user);
            }
    }
    return held;
}

// A declared `List`, `Enum` or `Alias` type. An undeclared name is none: the emitter may be called on a
// model whose references were not checked.
bool is_plain_type(const std::vector<TypePlan>& types, std::size_t type) {
    return type != kUndeclared && !is_struct(types[type].type);
}

void append_adapter(std::string& out, std::string_view type) {
    out.append("TypeAdapter[").append(type).append("](").append(type).append(")");
}

// A request sends only the fields the caller set, at every level, keyed by wire names. An undeclared
// input holds neither.
std::string_view dump_options(const Dumped& dumped, std::size_t type) {
    if (type == kUndeclared) return "";
    if (dumped.models[type])
        return dumped.renamed[type] ? "exclude_unset=True, by_alias=True" : "exclude_unset=True";
    return dumped.renamed[type] ? "by_alias=True" : "";
}

}  // namespace

Dumped dumped_inputs(const std::vector<TypePlan>& types, const NameIndex& index) {
    std::vector<std::pair<std::size_t, std::size_t>> uses;  // (named type, user)
    std::vector<bool> structs, renamed;
    std::vector<std::string_view> refs;
    for (std::size_t user = 0; user < types.size(); ++user) {
        refs.clear();
        collect_body_refs(types[user].type, refs);
        for (auto ref : refs)
            if (auto found = index.find(ref); found != index.end()) uses.emplace_back(found->second, user);
        structs.push_back(is_struct(types[user].type));
        renamed.push_back(types[user].names.renamed);
    }
    std::ranges::sort(uses);
    return {holding(uses, std::move(structs)), holding(uses, std::move(renamed))};
}

FunctionTypes function_types(const ir::ZolvaFunction& function, const NameIndex& index) {
    const std::string* input = ir::named_input(function);
    return {input ? type_place(index, *input) : kUndeclared, type_place(index, function.output)};
}

bool needs_adapter(const std::vector<TypePlan>& types, const FunctionTypes& typed) {
    return is_plain_type(types, typed.input) || is_plain_type(types, typed.output);
}

std::string call_args(const std::vector<TypePlan>& types, const Dumped& dumped,
                      const ir::ZolvaFunction& function, const FunctionTypes& typed,
                      const std::string& input) {
    if (!ir::takes_input(function)) return "{}";
    if (!ir::named_input(function)) return "args";
    std::string_view options = dump_options(dumped, typed.input);
    std::string args;
    if (is_plain_type(types, typed.input)) {
        append_adapter(args, input);
        args.append(".dump_python(args");
        if (!options.empty()) args.append(", ").append(options);
        args.append(")");
    } else {
        args.append("args.model_dump(").append(options).append(")");
    }
    return args;
}

bool leaves_out_params(const ir::ZolvaContext& context) {
    return std::ranges::any_of(context.params, [](const auto& entry) { return !entry.second.required; });
}

std::string return_expr(const std::vector<TypePlan>& types, const ir::ZolvaFunction& function,
                        const FunctionTypes& typed, const std::string& out) {
    std::string made;
    if (is_plain_type(types, typed.output)) {
        append_adapter(made, out);
        made.append(".validate_python(raw)");
    } else {
        made.append(out).append("(**raw)");
    }
    if (function.output_nullable) made.append(" if raw is not None else None");
    return made;
}

}  // namespace zolva::emit::python
