#include <fnmatch.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "emit/banner.hpp"
#include "emit/claims.hpp"
#include "emit/target.hpp"
#include "emit/typescript/adapter_parts.hpp"

namespace zolva::emit {

// An empty name in the second or third column means that the target implies nothing there.
constexpr TargetEntry kTargets[]{
    {"stage1", "", "", OutputFolder::Main, typescript::make_stage1},
    {"react", "stage1", "channels", OutputFolder::Main, typescript::make_react_adapter},
    {"vue", "stage1", "", OutputFolder::Main, typescript::make_vue_adapter},
    {"svelte", "stage1", "", OutputFolder::Main, typescript::make_svelte_adapter},
    {"channels", "", "", OutputFolder::Main, typescript::make_channels_target},
    {"python", "", "", OutputFolder::Python, python::make_python_client},
    {"rust", "", "", OutputFolder::Rust, rust::make_rust_crate},
};

std::span<const TargetEntry> registered_targets() { return kTargets; }

const TargetEntry* find_target(std::string_view name) {
    for (const TargetEntry& entry : kTargets)
        if (entry.name == name) return &entry;
    return nullptr;
}

// Null for an unregistered name, so callers must check before use.
std::unique_ptr<CodegenTarget> target_by_name(std::string_view name) {
    const TargetEntry* entry = find_target(name);
    return entry ? entry->factory() : nullptr;
}

std::vector<std::string> complete_targets(std::vector<std::string> targets, bool has_channels) {
    // Looks at `targets` as it stands at each call, so a target added for one entry is not added
    // again for the next.
    auto listed = [&targets](std::string_view name) {
        return !name.empty() && std::ranges::find(targets, name) != targets.end();
    };
    // Prerequisites go to the front and so come before the target that needs them; the channel
    // targets below go to the end. With channels, {react} becomes {stage1, react, channels}.
    for (const TargetEntry& entry : kTargets)
        if (!entry.implies_first.empty() && listed(entry.name) && !listed(entry.implies_first))
            targets.insert(targets.begin(), std::string(entry.implies_first));
    for (const TargetEntry& entry : kTargets)
        if (has_channels && !entry.implies_with_channels.empty() && listed(entry.name) &&
            !listed(entry.implies_with_channels))
            targets.emplace_back(entry.implies_with_channels);
    return targets;
}

std::vector<std::string_view> adapters_in(std::span<const std::string> targets) {
    std::vector<std::string_view> adapters;
    for (const TargetEntry& entry : kTargets)
        if (entry.implies_first == "stage1" && std::ranges::find(targets, entry.name) != targets.end())
            adapters.push_back(entry.name);
    return adapters;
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
    // The folder `a/b` has one slash and so depth 2. Only patterns with a further component below
    // that depth can match something inside it.
    const auto depth = static_cast<std::size_t>(std::ranges::count(folder, '/')) + 1;
    return std::ranges::any_of(patterns, [&](std::string_view pattern) {
        auto leading = leading_components(pattern, depth);
        return leading && matches(*leading, folder);
    });
}

Result<void> claim_index_exports(const ir::ZolvaIR& ir, std::span<const std::string> targets) {
    // Only the adapters export through the index, and one alone meets no other.
    if (adapters_in(targets).size() < 2) return {};
    const typescript::AdapterSelection selection = typescript::select_adapter_parts(ir);
    // Each target's identifiers stay where they are while the later ones are added: the claims view them.
    std::deque<std::vector<std::string>> exports;
    std::unordered_map<std::string_view, std::string_view> exporters;  // identifier -> target
    for (const std::string& name : targets) {
        auto target = target_by_name(name);
        if (!target) continue;
        for (const std::string& identifier : exports.emplace_back(target->index_exports(selection))) {
            auto [at, fresh] = exporters.try_emplace(identifier, target->name());
            if (!fresh && at->second != target->name())
                return fail(describe({"target", at->second}) + " and " +
                            describe({"target", target->name()}) + " both export " + quote(identifier) +
                            " in index.ts; give each its own output folder (one run each, with -o)");
        }
    }
    return {};
}

bool carries_banner(std::string_view head) {
    std::size_t end = 0;
    for (int line = 0; line < 3 && end < head.size(); ++line)
        end = std::min(head.find('\n', end), head.size()) + 1;
    return head.substr(0, end).find(kBanner) != std::string_view::npos;
}

}  // namespace zolva::emit
