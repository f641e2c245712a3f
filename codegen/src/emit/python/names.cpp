#include "emit/python/names.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "emit/claims.hpp"
#include "emit/python/requests.hpp"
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

constexpr std::size_t kFirst = static_cast<std::size_t>(-1);

// The names of one class or method, in the order they are claimed, which are checked among themselves:
// per name, the place of the earliest name it repeats, or `kFirst`. A scope holds a handful of names, whose
// places are sorted for less than a table of their own costs.
struct Repeats {
    std::vector<std::string_view> names;
    std::vector<std::size_t> places;
    std::vector<std::size_t> earlier;
};

template <typename... Names>
void find_repeats(Repeats& repeats, const Names&... names) {
    repeats.names.clear();
    auto add = [&](const auto& list) {
        for (std::string_view name : list) repeats.names.push_back(name);
    };
    (add(names), ...);
    const std::size_t count = repeats.names.size();
    repeats.places.resize(count);
    for (std::size_t i = 0; i < count; ++i) repeats.places[i] = i;
    // Any order that brings equal names together serves, places rising within them so that the first of
    // a run is the earliest; lengths differ most often, and are compared first.
    std::ranges::sort(repeats.places, [&](std::size_t a, std::size_t b) {
        const std::string_view x = repeats.names[a], y = repeats.names[b];
        if (x.size() != y.size()) return x.size() < y.size();
        if (const int order = x.compare(y); order != 0) return order < 0;
        return a < b;
    });
    repeats.earlier.assign(count, kFirst);
    for (std::size_t k = 1; k < count; ++k) {
        const std::size_t before = repeats.places[k - 1], place = repeats.places[k];
        if (repeats.names[place] == repeats.names[before])
            repeats.earlier[place] = repeats.earlier[before] == kFirst ? before : repeats.earlier[before];
    }
}

// The fault of a name that an earlier item of its scope took, worded as the claims word it.
Result<void> repeated(std::string_view scope, std::string_view name, const Item& holder, const Item& item) {
    Claims claims;
    if (auto first = claim_identifier(claims, scope, name, holder); !first) return first;
    return claim_identifier(claims, scope, name, item);
}

// What the checks read or reuse from item to item: the types' class names and whether Python accepts
// them, the refs of a shape, and the repeats of a scope.
struct Scratch {
    const NameIndex& index;
    const std::vector<TypeNames>& names;
    std::vector<bool> legal;
    std::vector<std::string_view> refs;
    Repeats repeats;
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

// A class's fields are checked among themselves.
Result<void> check_fields(Scratch& scratch, const ir::body::Struct& body, std::string_view type,
                          const TypeNames& names) {
    find_repeats(scratch.repeats, names.fields);
    auto field_item = [&](std::size_t i) { return Item{"field", body.fields[i].name, "type", type}; };
    for (std::size_t i = 0; i < body.fields.size(); ++i) {
        const auto& field = body.fields[i];
        if (auto refs = check_refs(scratch, field.shape); !refs) return refs;
        if (auto choices = check_choices(field.shape, field_item(i)); !choices) return choices;
        if (auto legal = check_legal_name(names.fields[i], field_item(i)); !legal) return legal;
        if (std::size_t earlier = scratch.repeats.earlier[i]; earlier != kFirst)
            return repeated("class " + names.pascal, names.fields[i], field_item(earlier), field_item(i));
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

// What the two methods bind besides their parameters: the subscribe method's own parameters and function,
// then the module's function that drops the parameters left out, which only some groups call.
constexpr std::array<std::string_view, 5> kBoundNames{kSubscribeParameters[0], kSubscribeParameters[1],
                                                      kSubscribeParameters[2], kSubscribeDelivery,
                                                      kPassedParams};

std::span<const std::string_view> bound_names(const ir::ZolvaContext& context) {
    return std::span(kBoundNames)
        .first(leaves_out_params(context) ? kBoundNames.size() : kBoundNames.size() - 1);
}

// The parameters share the scope of the two methods, which bind names of their own.
Result<void> check_params(Repeats& repeats, const std::string& group, const ir::ZolvaContext& context,
                          const ContextNames& names) {
    const std::span<const std::string_view> bound = bound_names(context);
    find_repeats(repeats, bound, names.params);
    auto item = [&](std::size_t place) {
        if (place < kSubscribeParameters.size()) return Item{"generated parameter", bound[place]};
        if (place < bound.size()) return Item{"generated function", bound[place]};
        return Item{"parameter",
                    (context.params.begin() + static_cast<std::ptrdiff_t>(place - bound.size()))->first,
                    "context group", group};
    };
    for (std::size_t i = 0; i < names.params.size(); ++i) {
        const std::size_t place = bound.size() + i;
        if (auto legal = check_legal_name(names.params[i], item(place)); !legal) return legal;
        if (std::size_t earlier = repeats.earlier[place]; earlier != kFirst)
            return repeated("method " + names.group.subscribe, names.params[i], item(earlier), item(place));
    }
    return {};
}

// A data class's members are checked among themselves.
Result<void> check_members(Repeats& repeats, std::span<const ir::ZolvaFunction* const> members,
                           const ContextNames& names) {
    find_repeats(repeats, names.members);
    auto item = [&](std::size_t i) { return Item{"function", members[i]->name}; };
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (auto legal = check_legal_name(names.members[i], item(i)); !legal) return legal;
        if (std::size_t earlier = repeats.earlier[i]; earlier != kFirst)
            return repeated("class " + names.group.data, names.members[i], item(earlier), item(i));
    }
    return {};
}

Result<void> check_context(Claims& claims, Repeats& repeats, const std::string& name,
                           const ir::ZolvaContext& context, std::span<const ir::ZolvaFunction* const> members,
                           const ContextNames& names) {
    if (auto claimed = claim_group(claims, names.group, {"context group", name}); !claimed) return claimed;
    if (auto params = check_params(repeats, name, context, names); !params) return params;
    return check_members(repeats, members, names);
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
    Scratch scratch{index, names.types, legal_classes(names.types), {}, {}};
    if (auto types = check_types(claims, scratch, ir.types, types_head); !types) return types;
    if (auto claimed = claim_client_module(claims, ir.types, names.types, client_head); !claimed)
        return claimed;
    auto context_names = names.contexts.begin();
    auto members = groups.begin();
    for (const auto& [name, context] : ir.contexts)
        if (auto checked =
                check_context(claims, scratch.repeats, name, context, *members++, *context_names++);
            !checked)
            return checked;
    return check_calls(claims, ir.functions, names.calls);
}

}  // namespace zolva::emit::python
