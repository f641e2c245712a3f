#pragma once

#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "emit/members.hpp"
#include "ir.hpp"

namespace zolva::emit {

// What every target decides the same way about the model: which functions get a module of their own,
// where it goes, which fields may be left out.

// A function outside every group that is not a form; the others are group members or forms.
bool has_call_module(const ir::ZolvaFunction& function);
// A function that names the groups it changes.
bool is_mutation(const ir::ZolvaFunction& function);
// "mutations" or "functions": the folder of a function's call module.
std::string_view call_folder(const ir::ZolvaFunction& function);
// A field that may be absent: neither required nor defaulted.
bool is_optional(const ir::StructField& field);

// One record per item of the model that a target writes code for, made once: the item, what is looked
// up for it, and `names`, what the target names after it, formed by the target's naming. A target's
// claims, import lists and views read the records, in the model's order.

template <typename Names>
struct TypePlan {
    const std::string& name;
    const ir::NamedType& type;
    Names names;
};

template <typename Names>
struct GroupPlan {
    const std::string& name;
    const ir::ZolvaContext& group;
    std::span<const ir::ZolvaFunction* const> members;  // in document order
    Names names;
};

// A function that `has_call_module`.
template <typename Names>
struct CallPlan {
    const ir::ZolvaFunction& function;
    Names names;
};

// Per named type, in map order: `name_type(name, type)` gives its names.
template <typename NameType>
auto type_plans(const ir::ZolvaIR& ir, const NameType& name_type) {
    using Names = std::invoke_result_t<const NameType&, const std::string&, const ir::NamedType&>;
    std::vector<TypePlan<Names>> plans;
    plans.reserve(ir.types.size());
    for (const auto& [name, type] : ir.types) plans.push_back({name, type, name_type(name, type)});
    return plans;
}

// Per context group, in map order: `name_group(name, group, members)` gives its names. The spans view
// `members`.
template <typename NameGroup>
auto group_plans(const ir::ZolvaIR& ir, const MembersByContext& members, const NameGroup& name_group) {
    using Members = std::span<const ir::ZolvaFunction* const>;
    using Names =
        std::invoke_result_t<const NameGroup&, const std::string&, const ir::ZolvaContext&, Members>;
    std::vector<GroupPlan<Names>> plans;
    plans.reserve(ir.contexts.size());
    for (const auto& [name, group] : ir.contexts) {
        const Members group_members = members_of(members, name);
        plans.push_back({name, group, group_members, name_group(name, group, group_members)});
    }
    return plans;
}

// Per function that has a call module, in document order: `name_call(function)` gives its names.
template <typename NameCall>
auto call_plans(const ir::ZolvaIR& ir, const NameCall& name_call) {
    using Names = std::invoke_result_t<const NameCall&, const ir::ZolvaFunction&>;
    std::vector<CallPlan<Names>> plans;
    for (const ir::ZolvaFunction& function : ir.functions)
        if (has_call_module(function)) plans.push_back({function, name_call(function)});
    return plans;
}

}  // namespace zolva::emit
