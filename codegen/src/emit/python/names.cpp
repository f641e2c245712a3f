#include "emit/python/names.hpp"

#include <string_view>
#include <utility>

#include "emit/claims.hpp"
#include "emit/python/shapes.hpp"
#include "emit/selection.hpp"

namespace zolva::emit::python {

namespace {

constexpr std::string_view kTypesScope = "types.py";
constexpr std::string_view kClientModuleScope = "client.py";

// Where the client's methods live.
std::string_view client_scope() {
    static const std::string scope = "class " + std::string(kClientClass);
    return scope;
}

// Claims names the generated code itself imports or defines, so that no IR item takes them.
template <typename Names>
Result<void> reserve(Claims& claims, std::string_view scope, std::string_view kind, const Names& names) {
    for (std::string_view name : names)
        if (auto claimed = claim_identifier(claims, scope, name, {kind, name}); !claimed) return claimed;
    return {};
}

// Claims what a module's head binds: the names it imports from elsewhere, and `__all__`. The model's own
// names, which listed imports hold, are claimed by the items they come from.
Result<void> claim_head(Claims& claims, std::string_view scope, const HeadView& head) {
    for (const auto& group : head.groups)
        for (const auto& import : group) {
            if (import.listed) continue;
            if (auto reserved = reserve(claims, scope, "import", import.names); !reserved) return reserved;
        }
    return reserve(claims, scope, "generated name", std::array<std::string_view, 1>{"__all__"});
}

// Every type a shape names needs a class name Python accepts; it is reported here, at its first naming.
Result<void> check_refs(const ir::TypeShape& shape) {
    std::vector<std::string_view> refs;
    collect_refs(shape, refs);
    for (auto ref : refs)
        if (auto legal = check_legal_name(python_class_name(ref), {"type", ref}); !legal) return legal;
    return {};
}

// An enumeration or union without members admits no value, and neither Python nor pydantic can say so.
Result<void> check_choices(const ir::TypeShape& shape, const Item& holder) {
    if (any_shape(shape, is_empty_choice))
        return fail(describe(holder) +
                    " holds an enumeration or union without members, which Python cannot declare");
    return {};
}

Result<std::string> field_name(const ir::StructField& field, const Item& field_item) {
    if (auto refs = check_refs(field.shape); !refs) return pass_on(refs);
    if (auto choices = check_choices(field.shape, field_item); !choices) return pass_on(choices);
    std::string ident = python_field_ident(field.name, is_optional(field));
    if (auto legal = check_legal_name(ident, field_item); !legal) return pass_on(legal);
    return ident;
}

// A class's fields are checked among themselves, in a table of their own.
Result<std::vector<std::string>> field_names(const ir::body::Struct& body, std::string_view type,
                                             const std::string& pascal) {
    Claims claims;
    std::string scope = "class " + pascal;
    std::vector<std::string> idents;
    idents.reserve(body.fields.size());
    for (const auto& field : body.fields) {
        Item field_item{"field", field.name, "type", type};
        auto ident = field_name(field, field_item);
        if (!ident) return pass_on(ident);
        if (auto claimed = claim_identifier(claims, scope, *ident, field_item); !claimed)
            return pass_on(claimed);
        idents.push_back(std::move(*ident));
    }
    return idents;
}

// What a `List`, `Enum` or `Alias` block writes must be something Python can declare.
Result<void> check_value(const Item& type_item, const ir::NamedType& type) {
    if (const auto* shape = import_time_shape(type)) {
        if (auto refs = check_refs(*shape); !refs) return refs;
        if (auto choices = check_choices(*shape, type_item); !choices) return choices;
    }
    if (const auto* e = std::get_if<ir::body::Enum>(&type.value); e && e->values.empty())
        return fail(describe(type_item) + " is an enumeration without values, which Python cannot declare");
    return {};
}

Result<TypeNames> type_names(Claims& claims, const std::string& name, const ir::NamedType& type) {
    const Item type_item{"type", name};
    TypeNames names{python_class_name(name), {}};
    if (auto legal = check_legal_name(names.pascal, type_item); !legal) return pass_on(legal);
    if (auto claimed = claim_identifier(claims, kTypesScope, names.pascal, type_item); !claimed)
        return pass_on(claimed);
    if (const auto* body = std::get_if<ir::body::Struct>(&type.value)) {
        auto fields = field_names(*body, name, names.pascal);
        if (!fields) return pass_on(fields);
        names.fields = std::move(*fields);
    } else if (auto value = check_value(type_item, type); !value) {
        return pass_on(value);
    }
    return names;
}

Result<std::vector<TypeNames>> all_type_names(Claims& claims, const ir::NameMap<ir::NamedType>& types,
                                              const HeadView& head) {
    if (auto claimed = claim_head(claims, kTypesScope, head); !claimed) return pass_on(claimed);
    std::vector<TypeNames> names;
    names.reserve(types.size());
    for (const auto& [name, type] : types) {
        auto type_result = type_names(claims, name, type);
        if (!type_result) return pass_on(type_result);
        names.push_back(std::move(*type_result));
    }
    return names;
}

// Every type is claimed in client.py, imported or not: the package exports the types beside the data
// classes.
Result<void> claim_client_module(Claims& claims, const ir::NameMap<ir::NamedType>& types,
                                 const std::vector<TypeNames>& type_names, const HeadView& head) {
    if (auto claimed = claim_head(claims, kClientModuleScope, head); !claimed) return claimed;
    if (auto reserved = reserve(claims, kClientModuleScope, "generated class",
                                std::array<std::string_view, 1>{kClientClass});
        !reserved)
        return reserved;
    auto type = types.begin();
    for (const TypeNames& names : type_names) {
        auto claimed = claim_identifier(claims, kClientModuleScope, names.pascal, {"type", (type++)->first});
        if (!claimed) return claimed;
    }
    return reserve(claims, client_scope(), "generated method", kClientMethods);
}

Result<void> claim_method(Claims& claims, const std::string& method, const Item& owner_item) {
    if (auto legal = check_legal_name(method, owner_item); !legal) return legal;
    return claim_identifier(claims, client_scope(), method, owner_item);
}

Result<void> claim_group(Claims& claims, const GroupNames& names, const Item& group_item) {
    if (auto fetch = claim_method(claims, names.fetch, group_item); !fetch) return fetch;
    if (auto subscribe = claim_method(claims, names.subscribe, group_item); !subscribe) return subscribe;
    if (auto legal = check_legal_name(names.data, group_item); !legal) return legal;
    return claim_identifier(claims, kClientModuleScope, names.data, group_item);
}

// The parameters share the scope of the two methods, which bind names of their own.
Result<std::vector<std::string>> param_names(const std::string& group, const ir::ZolvaContext& context,
                                             const std::string& subscribe) {
    Claims claims;
    std::string scope = "method " + subscribe;
    if (auto reserved = reserve(claims, scope, "generated parameter", kSubscribeParameters); !reserved)
        return pass_on(reserved);
    if (auto reserved =
            reserve(claims, scope, "generated function", std::array<std::string_view, 1>{kSubscribeDelivery});
        !reserved)
        return pass_on(reserved);
    std::vector<std::string> idents;
    idents.reserve(context.params.size());
    for (const auto& [name, param] : context.params) {
        const Item param_item{"parameter", name, "context group", group};
        std::string ident = python_ident(name);
        if (auto legal = check_legal_name(ident, param_item); !legal) return pass_on(legal);
        if (auto claimed = claim_identifier(claims, scope, ident, param_item); !claimed)
            return pass_on(claimed);
        idents.push_back(std::move(ident));
    }
    return idents;
}

// A data class's members are checked among themselves, in a table of their own.
Result<std::vector<std::string>> member_names(const std::string& data_class,
                                              std::span<const ir::ZolvaFunction* const> members) {
    Claims claims;
    std::string scope = "class " + data_class;
    std::vector<std::string> idents;
    idents.reserve(members.size());
    for (const ir::ZolvaFunction* function : members) {
        const Item function_item{"function", function->name};
        std::string ident = python_field_ident(function->name, false);
        if (auto legal = check_legal_name(ident, function_item); !legal) return pass_on(legal);
        if (auto claimed = claim_identifier(claims, scope, ident, function_item); !claimed)
            return pass_on(claimed);
        idents.push_back(std::move(ident));
    }
    return idents;
}

Result<ContextNames> context_names(Claims& claims, const std::string& name, const ir::ZolvaContext& context,
                                   const MembersByContext& members) {
    ContextNames names{group_names(name), {}, {}};
    if (auto claimed = claim_group(claims, names.group, {"context group", name}); !claimed)
        return pass_on(claimed);
    auto params = param_names(name, context, names.group.subscribe);
    if (!params) return pass_on(params);
    names.params = std::move(*params);
    auto member_idents = member_names(names.group.data, members_of(members, name));
    if (!member_idents) return pass_on(member_idents);
    names.members = std::move(*member_idents);
    return names;
}

Result<std::vector<std::string>> call_names(Claims& claims, const std::vector<ir::ZolvaFunction>& functions) {
    std::vector<std::string> methods;
    for (const auto& function : functions) {
        if (!has_call_module(function)) continue;
        std::string method = call_method(function.name);
        if (auto claimed = claim_method(claims, method, {"function", function.name}); !claimed)
            return pass_on(claimed);
        methods.push_back(std::move(method));
    }
    return methods;
}

}  // namespace

Result<ModelNames> plan_names(const ir::ZolvaIR& ir, const MembersByContext& members,
                              const HeadView& types_head, const HeadView& client_head) {
    Claims claims = claims_for(ir);
    ModelNames names;
    auto types = all_type_names(claims, ir.types, types_head);
    if (!types) return pass_on(types);
    names.types = std::move(*types);
    if (auto claimed = claim_client_module(claims, ir.types, names.types, client_head); !claimed)
        return pass_on(claimed);
    names.contexts.reserve(ir.contexts.size());
    for (const auto& [name, context] : ir.contexts) {
        auto context_result = context_names(claims, name, context, members);
        if (!context_result) return pass_on(context_result);
        names.contexts.push_back(std::move(*context_result));
    }
    auto calls = call_names(claims, ir.functions);
    if (!calls) return pass_on(calls);
    names.calls = std::move(*calls);
    return names;
}

}  // namespace zolva::emit::python
