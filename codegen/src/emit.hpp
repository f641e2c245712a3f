#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config.hpp"
#include "ir.hpp"

namespace zolva::emit {

struct EmittedFile {
    std::string path;  // relative to the output directory, "/" between components
    std::string contents;
};

class CodegenTarget {
public:
    virtual ~CodegenTarget() = default;
    virtual std::string_view name() const = 0;
    // Fails when the model's names cannot be written for this target: two items would share a file or an
    // identifier, or a name gives no legal identifier.
    virtual Result<std::vector<EmittedFile>> emit(const ir::ZolvaIR& ir,
                                                  const config::Config& config) const = 0;
};

// One of the seven target names exactly, or null.
std::unique_ptr<CodegenTarget> target_by_name(std::string_view name);

// The factories of the emitters, one per target unit.
std::unique_ptr<CodegenTarget> make_stage1();
std::unique_ptr<CodegenTarget> make_react_adapter();
std::unique_ptr<CodegenTarget> make_vue_adapter();
std::unique_ptr<CodegenTarget> make_svelte_adapter();
std::unique_ptr<CodegenTarget> make_channels_target();
std::unique_ptr<CodegenTarget> make_python_client();
std::unique_ptr<CodegenTarget> make_rust_crate();

}  // namespace zolva::emit
