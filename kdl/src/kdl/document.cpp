/*
 * Searches a node's entries from the back, so the last duplicate wins; arguments, having no name,
 * are passed over.
 */
#include "kdl/document.hpp"

namespace kdl {

const Entry* property(const Node& node, std::string_view name) {
    for (auto it = node.entries.rbegin(); it != node.entries.rend(); ++it) {
        if (it->name && *it->name == name) return &*it;
    }
    return nullptr;
}

}  // namespace kdl
