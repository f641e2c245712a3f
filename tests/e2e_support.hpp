#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "temp_dir.hpp"
#include "text_files.hpp"

namespace zolva::e2e {

// What a finished program left: its exit status (128 + the signal number when a signal ended it),
// everything it wrote on its two output streams, and its peak resident memory.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    long peak_kib = 0;
};

// Runs `program` with `args` (no shell) in `cwd` (the current directory when empty), with `extra_env`
// set on top of the inherited environment and an empty standard input, and waits for it.
Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& cwd = {},
                    const std::map<std::string, std::string>& extra_env = {});

// Runs the built zolva-generate.
Outcome run_generate(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                     const std::map<std::string, std::string>& extra_env = {});

using testing::TempDir;

using testing::files_under;
using testing::lines_of;
using testing::read_text;
using testing::write_text;

}  // namespace zolva::e2e
