#include "emit.hpp"

#include <utility>
#include <vector>

namespace zolva::emit {

using Factory = std::unique_ptr<CodegenTarget> (*)();

std::unique_ptr<CodegenTarget> target_by_name(std::string_view name) {
    // Each emitter joins this table, one line each, when its unit exists.
    static const std::vector<std::pair<std::string_view, Factory>> kTargets{
        {"stage1", make_stage1},
        {"react", make_react_adapter},
        {"vue", make_vue_adapter},
        {"svelte", make_svelte_adapter},
        {"channels", make_channels_target},
        {"python", make_python_client},
        {"rust", make_rust_crate},
    };
    for (const auto& [target_name, factory] : kTargets)
        if (target_name == name) return factory();
    return nullptr;
}

}  // namespace zolva::emit
