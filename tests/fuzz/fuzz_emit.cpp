#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config.hpp"
#include "emit/target.hpp"
#include "ir_reader.hpp"
#include "run.hpp"

namespace {

const zolva::config::Config& every_target() {
    static const zolva::config::Config config = [] {
        zolva::config::Config all = zolva::config::builtin_default_config();
        all.targets = {"stage1", "react", "vue", "svelte", "channels", "python", "rust"};
        return all;
    }();
    return config;
}

}  // namespace

// Every model the reader accepts goes through every emitter: each either refuses it or returns files
// whose paths the run would write inside the output directory.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto model = zolva::ir::parse_ir(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!model) return 0;
    for (const std::string& name : every_target().targets) {
        auto files = zolva::emit::target_by_name(name)->emit(*model, every_target());
        if (!files) continue;
        for (const zolva::emit::EmittedFile& file : *files)
            if (file.path.empty() || !zolva_generate::check_emitted_path(file.path)) std::abort();
    }
    return 0;
}
