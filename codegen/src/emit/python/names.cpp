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

// Whether Python accepts each type's class name, in model order: a type is named far more often than
// declared.
std::vector<bool> legal_classes(const std::vector<TypeNames>& names) {
    std::vector<bool> legal;
    legal.reserve(names.size());
    for (const TypeNames& type : names) legal.push_back(is_python_identifier(type.pascal));
    return legal;
}

// What the checks read or reuse from item to item: the types' class names and whether Python accepts
// them, and the refs of a shape.
struct Scratch {
    const NameIndex& index;
    const std::vector<TypeNames>& names;
    std::vector<bool> legal;
    std::vector<std::string_view> refs;
};

Result<void> check_class_name(const Scratch& scratch, std::size_t type, const Item& type_item) {
    if (scratch.legal[type]) return {};
    return std::unexpected(illegal_name(type_item, scratch.names[type].pascal));
}

// Every type a shape names needs a class name Python accepts; it is reported here, at its first naming.
Result<void> check_refs(Scratch& scratch, const ir::TypeShape& shape) {
    scratch.refs.clear();
    collect_refs(shape, scratch.refs);
    for (auto ref : scratch.refs) {
        const Item type_item{"type", ref};
        auto found = scratch.index.find(ref);
        auto legal = found != scratch.index.end() ? check_class_name(scratch, found->second, type_item)
                                                  : check_legal_name(python_class_name(ref), type_item);
        if (!legal) return legal;
    }
    return {};
}

// An enumeration or union without members admits no value, and neither Python nor pydantic can say so.
Result<void> check_choices(const ir::TypeShape& shape, const Item& holder) {
    if (any_shape(shape, is_empty_choice))
        return fail(describe(holder) +
                    " holds an enumeration or union without members, which Python cannot declare");
    return {};
}

// A class's fields are checked among themselves, in a table of their own.
Result<void> check_fields(Scratch& scratch, const ir::body::Struct& body, std::string_view type,
                          const TypeNames& names) {
    Claims claims;
    std::string scope = "class " + names.pascal;
    auto ident = names.fields.begin();
    for (const auto& field : body.fields) {
        Item field_item{"field", field.name, "type", type};
        if (auto refs = check_refs(scratch, field.shape); !refs) return refs;
        if (auto choices = check_choices(field.shape, field_item); !choices) return choices;
        if (auto legal = check_legal_name(*ident, field_item); !legal) return legal;
        if (auto claimed = claim_identifier(claims, scope, *ident++, field_item); !claimed) return claimed;
    }
    return {};
}

// What a `List`, `Enum` or `Alias` block writes must be something Python can declare.
Result<void> check_value(Scratch& scratch, const Item& type_item, const ir::NamedType& type) {
    if (const auto* shape = import_time_shape(type)) {
        if (auto refs = check_refs(scratch, *shape); !refs) return refs;
        if (auto choices = check_choices(*shape, type_item); !choices) return choices;
    }
    if (const auto* e = std::get_if<ir::body::Enum>(&type.value); e && e->values.empty())
        return fail(describe(type_item) + " is an enumeration without values, which Python cannot declare");
    return {};
}

Result<void> check_type(Claims& claims, Scratch& scratch, std::size_t index, const std::string& name,
                        const ir::NamedType& type) {
    const Item type_item{"type", name};
    const TypeNames& names = scratch.names[index];
    if (auto legal = check_class_name(scratch, index, type_item); !legal) return legal;
    if (auto claimed = claim_identifier(claims, kTypesScope, names.pascal, type_item); !claimed)
        return claimed;
    if (const auto* body = std::get_if<ir::body::Struct>(&type.value))
        return check_fields(scratch, *body, name, names);
    return check_value(scratch, type_item, type);
}

Result<void> check_types(Claims& claims, Scratch& scratch, const ir::NameMap<ir::NamedType>& types,
                         const HeadView& head) {
    if (auto claimed = claim_head(claims, kTypesScope, head); !claimed) return claimed;
    std::size_t index = 0;
    for (const auto& [name, type] : types)
        if (auto checked = check_type(claims, scratch, index++, name, type); !checked) return checked;
    return {};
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
Result<void> check_params(const std::string& group, const ir::ZolvaContext& context,
                          const ContextNames& names) {
    Claims claims;
    std::string scope = "method " + names.group.subscribe;
    if (auto reserved = reserve(claims, scope, "generated parameter", kSubscribeParameters); !reserved)
        return reserved;
    if (auto reserved =
            reserve(claims, scope, "generated function", std::array<std::string_view, 1>{kSubscribeDelivery});
        !reserved)
        return reserved;
    auto ident = names.params.begin();
    for (const auto& [name, param] : context.params) {
        const Item param_item{"parameter", name, "context group", group};
        if (auto legal = check_legal_name(*ident, param_item); !legal) return legal;
        if (auto claimed = claim_identifier(claims, scope, *ident++, param_item); !claimed) return claimed;
    }
    return {};
}

// A data class's members are checked among themselves, in a table of their own.
Result<void> check_members(std::span<const ir::ZolvaFunction* const> members, const ContextNames& names) {
    Claims claims;
    std::string scope = "class " + names.group.data;
    auto ident = names.members.begin();
    for (const ir::ZolvaFunction* function : members) {
        const Item function_item{"function", function->name};
        if (auto legal = check_legal_name(*ident, function_item); !legal) return legal;
        if (auto claimed = claim_identifier(claims, scope, *ident++, function_item); !claimed) return claimed;
    }
    return {};
}

Result<void> check_context(Claims& claims, const std::string& name, const ir::ZolvaContext& context,
                           std::span<const ir::ZolvaFunction* const> members, const ContextNames& names) {
    if (auto claimed = claim_group(claims, names.group, {"context group", name}); !claimed) return claimed;
    if (auto params = check_params(name, context, names); !params) return params;
    return check_members(members, names);
}

Result<void> check_calls(Claims& claims, const std::vector<ir::ZolvaFunction>& functions,
                         const std::vector<std::string>& methods) {
    auto method = methods.begin();
    for (const auto& function : functions) {
        if (!has_call_module(function)) continue;
        if (auto claimed = claim_method(claims, *method++, {"function", function.name}); !claimed)
            return claimed;
    }
    return {};
}

TypeNames type_names(const std::string& name, const ir::NamedType& type) {
    TypeNames names{python_class_name(name), {}};
    if (const auto* body = std::get_if<ir::body::Struct>(&type.value)) {
        names.fields.reserve(body->fields.size());
        for (const auto& field : body->fields) {
            names.fields.push_back(python_field_ident(field.name, is_optional(field)));
            names.renamed = names.renamed || names.fields.back() != field.name;
        }
    }
    return names;
}

ContextNames context_names(const std::string& name, const ir::ZolvaContext& context,
                           std::span<const ir::ZolvaFunction* const> members) {
    ContextNames names{group_names(name), {}, {}};
    names.params.reserve(context.params.size());
    for (const auto& entry : context.params) names.params.push_back(python_ident(entry.first));
    names.members.reserve(members.size());
    for (const ir::ZolvaFunction* function : members) {
        names.members.push_back(python_field_ident(function->name, false));
        names.renamed = names.renamed || names.members.back() != function->name;
    }
    return names;
}

}  // namespace

GroupMembers group_members(const ir::ZolvaIR& ir, const MembersByContext& members) {
    GroupMembers groups;
    groups.reserve(ir.contexts.size());
    for (const auto& entry : ir.contexts) groups.push_back(members_of(members, entry.first));
    return groups;
}

ModelNames form_names(const ir::ZolvaIR& ir, const GroupMembers& groups) {
    ModelNames names;
    names.types.reserve(ir.types.size());
    for (const auto& [name, type] : ir.types) names.types.push_back(type_names(name, type));
    names.contexts.reserve(ir.contexts.size());
    auto members = groups.begin();
    for (const auto& [name, context] : ir.contexts)
        names.contexts.push_back(context_names(name, context, *members++));
    for (const auto& function : ir.functions)
        if (has_call_module(function)) names.calls.push_back(call_method(function.name));
    return names;
}

Result<void> check_names(const ir::ZolvaIR& ir, const GroupMembers& groups, const NameIndex& index,
                         const ModelNames& names, const HeadView& types_head, const HeadView& client_head) {
    Claims claims = claims_for(ir);
    Scratch scratch{index, names.types, legal_classes(names.types), {}};
    if (auto types = check_types(claims, scratch, ir.types, types_head); !types) return types;
    if (auto claimed = claim_client_module(claims, ir.types, names.types, client_head); !claimed)
        return claimed;
    auto context_names = names.contexts.begin();
    auto members = groups.begin();
    for (const auto& [name, context] : ir.contexts)
        if (auto checked = check_context(claims, name, context, *members++, *context_names++); !checked)
            return checked;
    return check_calls(claims, ir.functions, names.calls);
}

}  // namespace zolva::emit::python
