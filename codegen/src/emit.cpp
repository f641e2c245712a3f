#include "emit.hpp"

#include <utility>
#include <vector>

namespace zolva::emit {

using Factory = std::unique_ptr<CodegenTarget> (*)();

std::unique_ptr<CodegenTarget> target_by_name(std::string_view name) {
    // Each emitter joins this table, one line each, when its unit exists.
    static const std::vector<std::pair<std::string_view, Factory>> kTargets{
    };
    for (const auto& [target_name, factory] : kTargets)
        if (target_name == name) return factory();
    return nullptr;
}

}  // namespace zolva::emit
