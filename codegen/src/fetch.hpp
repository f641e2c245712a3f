#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config.hpp"
#include "error.hpp"
#include "ir.hpp"

namespace zolva::fetch {

struct ResolvedCommand {
    std::string program;
    std::vector<std::string> leading_args;
};

Result<ResolvedCommand> resolve_command(const std::optional<std::vector<std::string>>& command,
                                        const std::optional<std::string>& python);

// Runs the backend's export command from `config.source` and reads its output as the IR. The export is
// ended at once when `stop_fd` becomes readable (-1: only its own end or its timeout ends it).
Result<ir::ZolvaIR> fetch_schema(const config::Config& config, const std::filesystem::path& base_dir,
                                 int stop_fd = -1);

Result<ir::ZolvaIR> parse_ir_from_str(std::string_view text);

}  // namespace zolva::fetch
