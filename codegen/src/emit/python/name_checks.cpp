#include "emit/python/name_checks.hpp"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emit/claims.hpp"
#include "emit/python/naming.hpp"
#include "emit/python/requests.hpp"
#include "emit/python/shapes.hpp"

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

// The second item of a scope that takes a name, as the claims report it; `scope` is made only for the
// message.
template <typename Scope>
Result<void> take(ScopeNames& names, std::string_view name, const Item& item, const Scope& scope) {
    if (const Item* holder = names.take(name, item))
        return std::unexpected(collision_error(*holder, item, scope(), name));
    return {};
}

// What the checks of the types read: the records, and the refs of a shape, reused from shape to shape.
struct TypeChecks {
    const PackagePlan& plan;
    std::vector<std::string_view> refs;
};

Result<void> check_class_name(const TypePlan& type) {
    return check_legal_name(type.names.pascal, {"type", type.name});
}

// Every type a shape names needs a class name Python accepts; it is reported here, at its first naming.
Result<void> check_refs(TypeChecks& checks, const ir::TypeShape& shape) {
    checks.refs.clear();
    collect_refs(shape, checks.refs);
    for (auto ref : checks.refs) {
        auto found = checks.plan.index.find(ref);
        auto legal = found != checks.plan.index.end()
                         ? check_class_name(checks.plan.types[found->second])
                         : check_legal_name(python_class_name(ref), {"type", ref});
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

// A class's fields are checked among themselves.
Result<void> check_fields(TypeChecks& checks, const TypePlan& type) {
    ScopeNames fields;
    for (const FieldName& field : type.names.fields) {
        const Item field_item{"field", field.field.name, "type", type.name};
        if (auto refs = check_refs(checks, field.field.shape); !refs) return refs;
        if (auto choices = check_choices(field.field.shape, field_item); !choices) return choices;
        if (auto legal = check_legal_name(field.ident, field_item); !legal) return legal;
        auto scope = [&] { return "class " + type.names.pascal; };
        if (auto taken = take(fields, field.ident, field_item, scope); !taken) return taken;
    }
    return {};
}

// What a `List`, `Enum` or `Alias` block writes must be something Python can declare.
Result<void> check_value(TypeChecks& checks, const TypePlan& type) {
    const Item type_item{"type", type.name};
    if (const auto* shape = import_time_shape(type.type)) {
        if (auto refs = check_refs(checks, *shape); !refs) return refs;
        if (auto choices = check_choices(*shape, type_item); !choices) return choices;
    }
    if (const auto* e = std::get_if<ir::body::Enum>(&type.type.value); e && e->values.empty())
        return fail(describe(type_item) + " is an enumeration without values, which Python cannot declare");
    return {};
}

Result<void> check_type(Claims& claims, TypeChecks& checks, const TypePlan& type) {
    if (auto legal = check_class_name(type); !legal) return legal;
    if (auto claimed = claim_identifier(claims, kTypesScope, type.names.pascal, {"type", type.name});
        !claimed)
        return claimed;
    if (std::holds_alternative<ir::body::Struct>(type.type.value)) return check_fields(checks, type);
    return check_value(checks, type);
}

Result<void> check_types(Claims& claims, const PackagePlan& plan, const HeadView& head) {
    if (auto claimed = claim_head(claims, kTypesScope, head); !claimed) return claimed;
    TypeChecks checks{plan, {}};
    for (const TypePlan& type : plan.types)
        if (auto checked = check_type(claims, checks, type); !checked) return checked;
    return {};
}

// Every type is claimed in client.py, imported or not: the package exports the types beside the data
// classes.
Result<void> claim_client_module(Claims& claims, const PackagePlan& plan, const HeadView& head) {
    if (auto claimed = claim_head(claims, kClientModuleScope, head); !claimed) return claimed;
    if (auto reserved = reserve(claims, kClientModuleScope, "generated class",
                                std::array<std::string_view, 1>{kClientClass});
        !reserved)
        return reserved;
    for (const TypePlan& type : plan.types)
        if (auto claimed =
                claim_identifier(claims, kClientModuleScope, type.names.pascal, {"type", type.name});
            !claimed)
            return claimed;
    return reserve(claims, client_scope(), "generated method", kClientMethods);
}

Result<void> claim_method(Claims& claims, const std::string& method, const Item& owner_item) {
    if (auto legal = check_legal_name(method, owner_item); !legal) return legal;
    return claim_identifier(claims, client_scope(), method, owner_item);
}

Result<void> claim_group(Claims& claims, const ClientGroupNames& names, const Item& group_item) {
    if (auto fetch = claim_method(claims, names.fetch, group_item); !fetch) return fetch;
    if (auto subscribe = claim_method(claims, names.subscribe, group_item); !subscribe) return subscribe;
    if (auto legal = check_legal_name(names.data, group_item); !legal) return legal;
    return claim_identifier(claims, kClientModuleScope, names.data, group_item);
}

// What the two methods bind besides their parameters: the subscribe method's own parameters and function,
// then the module's function that drops the parameters left out, which only some groups call.
void take_bound_names(ScopeNames& names, const ir::ZolvaContext& group) {
    for (std::string_view parameter : kSubscribeParameters)
        names.take(parameter, {"generated parameter", parameter});
    names.take(kSubscribeDelivery, {"generated function", kSubscribeDelivery});
    if (leaves_out_params(group)) names.take(kPassedParams, {"generated function", kPassedParams});
}

// The parameters share the scope of the two methods, which bind names of their own.
Result<void> check_params(const GroupPlan& group) {
    ScopeNames names;
    take_bound_names(names, group.group);
    for (const ParamName& param : group.names.params) {
        const Item param_item{"parameter", param.name, "context group", group.name};
        if (auto legal = check_legal_name(param.ident, param_item); !legal) return legal;
        auto scope = [&] { return "method " + group.names.subscribe; };
        if (auto taken = take(names, param.ident, param_item, scope); !taken) return taken;
    }
    return {};
}

// A data class's members are checked among themselves.
Result<void> check_members(const GroupPlan& group) {
    ScopeNames names;
    for (const MemberName& member : group.names.members) {
        const Item member_item{"function", member.function.name};
        if (auto legal = check_legal_name(member.ident, member_item); !legal) return legal;
        auto scope = [&] { return "class " + group.names.data; };
        if (auto taken = take(names, member.ident, member_item, scope); !taken) return taken;
    }
    return {};
}

Result<void> check_group(Claims& claims, const GroupPlan& group) {
    if (auto claimed = claim_group(claims, group.names, {"context group", group.name}); !claimed)
        return claimed;
    if (auto params = check_params(group); !params) return params;
    return check_members(group);
}

}  // namespace

Result<void> check_names(const PackagePlan& plan, const HeadView& types_head, const HeadView& client_head) {
    Claims claims;
    if (auto types = check_types(claims, plan, types_head); !types) return types;
    if (auto claimed = claim_client_module(claims, plan, client_head); !claimed) return claimed;
    for (const GroupPlan& group : plan.groups)
        if (auto checked = check_group(claims, group); !checked) return checked;
    for (const CallPlan& call : plan.calls)
        if (auto claimed = claim_method(claims, call.names.method, {"function", call.function.name});
            !claimed)
            return claimed;
    return {};
}

}  // namespace zolva::emit::python
