#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config.hpp"
#include "ir.hpp"

namespace zolva::emit {

namespace typescript {
struct AdapterSelection;
}  // namespace typescript

struct EmittedFile {
    std::string path;  // relative to the output directory, "/" between components
    std::string contents;
};

class CodegenTarget {
public:
    virtual ~CodegenTarget() = default;
    virtual std::string_view name() const = 0;
    // The paths this target writes, relative to its output folder, "*" standing for any part of one
    // component: a prune removes nothing else.
    virtual std::span<const std::string_view> owned_paths() const = 0;
    // The identifiers of its own that the stage 1 index re-exports from this target's module, formed from
    // the adapters' selection of the model.
    virtual std::vector<std::string> index_exports(const typescript::AdapterSelection&) const { return {}; }
    // Fails when the model's names cannot be written for this target: two items would share a file or an
    // identifier, or a name gives no legal identifier.
    virtual Result<std::vector<EmittedFile>> emit(const ir::ZolvaIR& ir,
                                                  const config::Config& config) const = 0;
};

using Factory = std::unique_ptr<CodegenTarget> (*)();

// Which configuration key names the folder a target writes into.
enum class OutputFolder { Main, Python, Rust };

// One line of the registry: a target, the targets a run of it implies, its folder, its factory.
struct TargetEntry {
    std::string_view name;
    std::string_view implies_first;          // put at the front of the list when it is missing
    std::string_view implies_with_channels;  // appended when missing and the model has channels
    OutputFolder folder;
    Factory factory;
};

// The registry, in the order the stage 1 index re-exports the adapters.
std::span<const TargetEntry> registered_targets();
// One of the seven target names exactly, or null.
const TargetEntry* find_target(std::string_view name);
std::unique_ptr<CodegenTarget> target_by_name(std::string_view name);

// The target list with what its targets imply: stage 1 before the adapters, the channels after React.
std::vector<std::string> complete_targets(std::vector<std::string> targets, bool has_channels);
// The framework adapters (the targets that imply stage 1) the target list names, in the order the
// index re-exports them, each once.
std::vector<std::string_view> adapters_in(std::span<const std::string> targets);

// Whether a path relative to a target's output folder matches one of its owned paths.
bool is_owned_path(std::span<const std::string_view> patterns, std::string_view path);
// Whether a folder relative to the output folder may hold owned paths: some pattern reaches below it.
bool may_hold_owned_paths(std::span<const std::string_view> patterns, std::string_view folder);
// Whether the start of a file carries the generator's banner in one of its first three lines.
bool carries_banner(std::string_view head);

// Fails when two targets of the list export one identifier through the stage 1 index, which then
// cannot compile: the names the index re-exports are one scope.
Result<void> claim_index_exports(const ir::ZolvaIR& ir, std::span<const std::string> targets);

// The factories of the emitters, one per target unit, in the namespace of its language.
namespace typescript {
std::unique_ptr<CodegenTarget> make_stage1();
std::unique_ptr<CodegenTarget> make_react_adapter();
std::unique_ptr<CodegenTarget> make_vue_adapter();
std::unique_ptr<CodegenTarget> make_svelte_adapter();
std::unique_ptr<CodegenTarget> make_channels_target();
}  // namespace typescript
namespace python {
std::unique_ptr<CodegenTarget> make_python_client();
}  // namespace python
namespace rust {
std::unique_ptr<CodegenTarget> make_rust_crate();
}  // namespace rust

}  // namespace zolva::emit
