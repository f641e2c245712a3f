#pragma once

#include <sys/types.h>

#include <chrono>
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

// The built zolva-generate started and left running, its two output streams read as they come.
class Started {
public:
    Started(const std::vector<std::string>& args, const std::filesystem::path& cwd);
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    ~Started();  // kills the program if it still runs

    pid_t pid() const { return pid_; }
    // Waits until standard error holds `line` as a whole line `count` times, for at most `limit`.
    bool wait_for_line(std::string_view line, std::size_t count = 1,
                       std::chrono::milliseconds limit = std::chrono::seconds(20));
    // How often standard error holds `line` as a whole line so far.
    std::size_t count_lines(std::string_view line) const;
    void signal(int number) const;
    // Waits for the end and gives what the program left.
    Outcome finish();
    // The same, but the program is killed should it not end within `limit`.
    Outcome finish_within(std::chrono::milliseconds limit);

private:
    void read_available(int timeout_ms);
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    Outcome outcome_;
};

using testing::TempDir;

using testing::files_under;
using testing::lines_of;
using testing::read_text;
using testing::write_text;

}  // namespace zolva::e2e
