#include <fnmatch.h>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "emit/claims.hpp"
#include "emit/target.hpp"

namespace zolva::emit {

using Factory = std::unique_ptr<CodegenTarget> (*)();

std::unique_ptr<CodegenTarget> target_by_name(std::string_view name) {
    // Each emitter joins this table, one line each, when its unit exists.
    static const std::vector<std::pair<std::string_view, Factory>> kTargets{
        {"stage1", typescript::make_stage1},
        {"react", typescript::make_react_adapter},
        {"vue", typescript::make_vue_adapter},
        {"svelte", typescript::make_svelte_adapter},
        {"channels", typescript::make_channels_target},
        {"python", python::make_python_client},
        {"rust", rust::make_rust_crate},
    };
    for (const auto& [target_name, factory] : kTargets)
        if (target_name == name) return factory();
    return nullptr;
}

namespace {

// FNM_PATHNAME keeps "*" inside one component. The pattern and the text must not hold a NUL byte.
bool matches(std::string_view pattern, std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return false;
    return ::fnmatch(std::string(pattern).c_str(), std::string(text).c_str(), FNM_PATHNAME) == 0;
}

// The pattern's first `count` components, or nothing when it has no more than that.
std::optional<std::string_view> leading_components(std::string_view pattern, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        end = pattern.find('/', i == 0 ? 0 : end + 1);
        if (end == std::string_view::npos) return std::nullopt;
    }
    return pattern.substr(0, end);
}

}  // namespace

bool is_owned_path(std::span<const std::string_view> patterns, std::string_view path) {
    return std::ranges::any_of(patterns, [path](std::string_view pattern) { return matches(pattern, path); });
}

bool may_hold_owned_paths(std::span<const std::string_view> patterns, std::string_view folder) {
    const auto depth = static_cast<std::size_t>(std::ranges::count(folder, '/')) + 1;
    return std::ranges::any_of(patterns, [&](std::string_view pattern) {
        auto leading = leading_components(pattern, depth);
        return leading && matches(*leading, folder);
    });
}

Result<void> claim_index_exports(const ir::ZolvaIR& ir, std::span<const std::string> targets) {
    std::unordered_map<std::string, std::string_view> exporters;  // identifier -> target
    for (const std::string& name : targets) {
        auto target = target_by_name(name);
        if (!target) continue;
        for (std::string& identifier : target->index_exports(ir)) {
            auto [at, fresh] = exporters.try_emplace(identifier, target->name());
            if (!fresh && at->second != target->name())
                return fail(item("target", at->second) + " and " + item("target", target->name()) +
                            " both export " + quote(identifier) +
                            " in index.ts; give each its own output folder (one run each, with -o)");
        }
    }
    return {};
}

}  // namespace zolva::emit
