#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "emit/target.hpp"
#include "error.hpp"
#include "text_hash.hpp"

namespace zolva_generate {

// Makes directories with their missing ancestors, each at most once: a directory made or found to
// exist is remembered, so that a file in a known directory costs no call at all.
class DirectoryMaker {
public:
    // 0 or the error number of the failure.
    int make(std::string_view dir);

private:
    std::unordered_set<std::string, zolva::TextHash, std::equal_to<>> known_;
};

// An output folder and the paths that the run's targets writing there own in it.
struct OwnedFolder {
    std::filesystem::path folder;
    std::vector<std::string_view> patterns;  // as `CodegenTarget::owned_paths` gives them
};

// What one run does to its output folders. A file whose bytes are already what the run writes is left
// alone; in check mode nothing is written and every difference is counted instead.
struct OutputTree {
    bool check = false;
    bool prune = false;
    std::vector<OwnedFolder> folders;                             // in order of first use
    std::unordered_map<std::string, std::string> check_contents;  // check mode: path -> text meant for it
    std::unordered_set<std::string> written;                      // with prune: every path of this run
    std::size_t files = 0;
    std::size_t changed = 0;
    DirectoryMaker directories;
};

// Everything before the last component, without the slashes that end it: "" when there is no "/", "/"
// for a component right below the root.
std::string_view parent_of(std::string_view path);

// The output directory and a relative path, with one "/" between them unless the directory is empty or
// ends in one.
std::string joined_path(std::string_view dir, std::string_view relative);

// Reads up to `size` bytes, fewer only at the end of the file; -1 on a read error.
ssize_t read_up_to(int fd, char* buffer, std::size_t size);

// Refuses a generated path that could land outside the output directory.
zolva::Result<void> check_emitted_path(std::string_view path);

// Writes one target's files below the output directory, logging each one; each file's text is released
// as soon as it is handled. The files are compared with the disk on a few threads ahead of the writing;
// a target's paths must be distinct.
zolva::Result<void> write_emitted_files(OutputTree& tree, std::string_view target,
                                        std::vector<zolva::emit::EmittedFile> files,
                                        const std::filesystem::path& output_dir, std::ostream& log);
zolva::Result<void> write_emitted_files(std::string_view target, std::vector<zolva::emit::EmittedFile> files,
                                        const std::filesystem::path& output_dir, std::ostream& log);

// Records that a target of the run owns `patterns` below `output_dir`.
void add_owned_paths(OutputTree& tree, const std::filesystem::path& output_dir,
                     std::span<const std::string_view> patterns);

// Removes the files below the run's output folders that one of its targets owns, that carry the
// generator's banner and that the run did not write, then the folders that became empty through it
// (never an output folder itself).
zolva::Result<void> prune_stale_files(OutputTree& tree, std::ostream& log);

// One write per line, so that each line reaches an unbuffered stream whole.
void log_line(std::ostream& log, const std::string& line);

}  // namespace zolva_generate
