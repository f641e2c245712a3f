#pragma once

#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ir.hpp"

namespace zolva::emit {

// For every group name a function names in its `context`: those functions, in document order.
using MembersByContext = std::unordered_map<std::string_view, std::vector<const ir::ZolvaFunction*>>;

MembersByContext members_by_context(const std::vector<ir::ZolvaFunction>& functions);

// The members of one group; empty when no function names it.
std::span<const ir::ZolvaFunction* const> members_of(const MembersByContext& members, std::string_view group);

}  // namespace zolva::emit
