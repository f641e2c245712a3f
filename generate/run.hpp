#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "config.hpp"
#include "emit/target.hpp"
#include "error.hpp"
#include "ir.hpp"
#include "output.hpp"

namespace zolva_generate {

// The parsed command line.
struct Cli {
    std::filesystem::path config = "zolva.toml";
    std::optional<std::filesystem::path> output;
    std::optional<std::string> target;
    std::optional<std::filesystem::path> from_json;
    bool check = false;  // compare with the output tree, write nothing
    bool prune = false;
    bool watch = false;  // run again whenever an input changes
};

enum class Outcome { Complete, UpToDate, OutOfDate };

// The configuration with the command line's overrides applied, and the directory that every
// relative path of the run is taken from.
struct Setup {
    zolva::config::Config config;
    std::filesystem::path base_dir;
    bool config_found = true;  // false: the built-in configuration
};

// Reads the configuration file (or takes the built-in default when it is missing and the IR comes
// from a file), applies the overrides and fixes the base directory.
zolva::Result<Setup> load_setup(const Cli& cli);

// Splits at every comma and trims Unicode white space from each piece; empty pieces are kept.
std::vector<std::string> split_targets(std::string_view text);

// A whole file as UTF-8 text; the error is the bare cause, for the caller to put in context.
zolva::Result<std::string> read_text_file(const std::filesystem::path& path);

// One generation run, or with `check` one comparison of what it would write; progress lines go to `log`.
// `stop_fd`, a descriptor that SIGINT and SIGTERM make readable, ends the export at once; without one
// the run catches the two signals itself while the export runs.
zolva::Result<Outcome> run(const Cli& cli, std::ostream& log, int stop_fd = -1);

}  // namespace zolva_generate
