#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"

namespace zolva::process {

// More standard output than any IR: past it the export fails rather than the memory running out.
inline constexpr std::size_t kMaxOutput = std::size_t{2} << 30;

// What may end an export before it ends by itself.
struct ExportLimits {
    std::optional<std::chrono::seconds> timeout;  // none: as long as it takes
    int stop_fd = -1;                             // readable when the export is to end at once
    std::size_t max_output = kMaxOutput;          // bytes of standard output
};

// Runs a program with an argument list (never a shell) in `cwd`, with `env` set on top of the inherited
// environment and an empty standard input, in a process group of its own; returns its standard output,
// or fails naming it by `label`. An export ended by `limits` is ended with its whole process group.
Result<std::string> run_subprocess(const std::string& program, const std::vector<std::string>& args,
                                   const std::filesystem::path& cwd,
                                   const std::map<std::string, std::string>& env, const std::string& label,
                                   const ExportLimits& limits = {});

}  // namespace zolva::process
