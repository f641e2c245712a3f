#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

#include "error.hpp"
#include "run.hpp"
#include "watch_ignore.hpp"

namespace zolva_generate {

// What a watching run looks at: the configuration file, then the IR file or the configuration's
// `watch` paths (resolved like every path of the run), and what it leaves out below them.
struct WatchList {
    std::vector<std::filesystem::path> paths;
    bool export_unwatched = false;  // the IR comes from the export command and `watch` names nothing
    IgnoreRules ignore;
};

// When the configuration cannot be read, the configuration file and what `previous` held.
WatchList watch_list(const Cli& cli, const WatchList& previous);

// Runs, then runs again after each change to the watched paths, until SIGINT or SIGTERM. A failed run
// is reported on `log` and the watching goes on; the error is the watching's own.
zolva::Result<void> watch(const Cli& cli, std::ostream& log);

}  // namespace zolva_generate
