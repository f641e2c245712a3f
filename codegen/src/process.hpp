#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "error.hpp"

namespace zolva::process {

// Runs a program with an argument list (never a shell) in `cwd`, with `env` set on top of the inherited
// environment and an empty standard input; returns its standard output, or fails naming it by `label`.
Result<std::string> run_subprocess(const std::string& program, const std::vector<std::string>& args,
                                   const std::filesystem::path& cwd,
                                   const std::map<std::string, std::string>& env, const std::string& label);

}  // namespace zolva::process
