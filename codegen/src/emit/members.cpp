/*
 * Groups functions by the context they name and looks a group up; the map holds pointers into the
 * caller's vector, which must outlive it and must not reallocate meanwhile.
 */
#include "emit/members.hpp"

namespace zolva::emit {

MembersByContext members_by_context(const std::vector<ir::ZolvaFunction>& functions) {
    MembersByContext members;
    for (const auto& function : functions)
        if (function.context) members[*function.context].push_back(&function);
    return members;
}

std::span<const ir::ZolvaFunction* const> members_of(const MembersByContext& members,
                                                     std::string_view group) {
    auto found = members.find(group);
    if (found == members.end()) return {};
    return found->second;
}

}  // namespace zolva::emit
