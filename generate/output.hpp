#pragma once

#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "disk_writes.hpp"
#include "emit/target.hpp"
#include "error.hpp"
#include "output_folder.hpp"
#include "text_hash.hpp"

namespace zolva_generate {

// A changed file written to a temporary file beside it, to be renamed into place, or written by its own
// name into a folder that is not in place yet.
struct PendingFile {
    int folder = -1;  // the descriptor of its folder, which its OutputFolder holds open
    FolderId id;      // and that folder's identity
    std::string path;
    std::size_t number = 0;  // of its temporary file
    const OutputFolder* owner = nullptr;
    bool in_made_folder = false;  // written by its own name
    bool live = true;             // neither in place nor dropped yet
};

using TextSet = std::unordered_set<std::string, zolva::TextHash, std::equal_to<>>;
template <typename Value>
using TextMap = std::unordered_map<std::string, Value, zolva::TextHash, std::equal_to<>>;

// What one run does to its output folders. Each changed file is written to a hidden temporary file beside
// its path (or by its own name into a folder the run made, which is not in place yet), and `commit`
// renames them all into place once every target is written; a tree that goes without committing removes
// its temporary files and the folders it made, so that a failed run leaves every file as it was. A file whose
// bytes are already what the run writes is left alone; in check mode nothing is written and every difference
// is counted instead. Files are known by their folder's identity and name, whichever path leads there.
struct OutputTree {
    explicit OutputTree(bool check = false, bool prune = false, DiskWrites& disk = system_disk_writes());
    OutputTree(const OutputTree&) = delete;
    OutputTree& operator=(const OutputTree&) = delete;
    ~OutputTree();

    bool check;
    bool prune;
    DiskWrites& disk;
    std::deque<OutputFolder> folders;  // in order of first use
    std::vector<std::pair<std::filesystem::path, OutputFolder*>> folder_names;
    std::deque<PendingFile> pending;                               // in order of writing
    std::unordered_multimap<std::size_t, std::size_t> pending_at;  // hash of folder and name -> place
    TextMap<std::string> check_contents;                           // check mode: file -> text meant for it
    TextSet written;                                               // with prune: every file of this run
    std::size_t files = 0;
    std::size_t changed = 0;
    std::size_t numbered = 0;  // temporary files' numbers given out
    std::string run_id;        // in the temporary files' names
};

// The output directory and a relative path, with one "/" between them unless the directory is empty or
// ends in one.
std::string joined_path(std::string_view dir, std::string_view relative);

// Reads up to `size` bytes, fewer only at the end of the file; -1 on a read error.
ssize_t read_up_to(int fd, char* buffer, std::size_t size);

// Refuses a generated path that could land outside the output directory.
zolva::Result<void> check_emitted_path(std::string_view path);

// Opens the run's output folders (making them unless checking) and locks them, in one order that every
// run follows, so that two runs never wait for each other in a circle.
void open_output_folders(OutputTree& tree, std::span<const std::filesystem::path> paths, std::ostream& log);

// Writes one target's files below the output directory to their temporary files, logging each one; each
// file's text is released as soon as it is handled. The files are compared with the disk on a few threads
// ahead of the writing; a target's paths must be distinct.
zolva::Result<void> write_emitted_files(OutputTree& tree, std::string_view target,
                                        std::vector<zolva::emit::EmittedFile> files,
                                        const std::filesystem::path& output_dir, std::ostream& log);
// One target written and committed on its own.
zolva::Result<void> write_emitted_files(std::string_view target, std::vector<zolva::emit::EmittedFile> files,
                                        const std::filesystem::path& output_dir, std::ostream& log);

// Renames every written file and every folder the run made into place; the first failure stops it.
zolva::Result<void> commit(OutputTree& tree);

// Records that a target of the run owns `patterns` below `output_dir`.
void add_owned_paths(OutputTree& tree, const std::filesystem::path& output_dir,
                     std::span<const std::string_view> patterns);

// Removes the files below the run's output folders that one of its targets owns, that carry the
// generator's banner and that the run did not write, then the folders that became empty through it
// (never an output folder itself). Nothing below an output folder is followed.
zolva::Result<void> prune_stale_files(OutputTree& tree, std::ostream& log);

// The key of a file in the tree's tables: its folder's identity and its name (for a file whose folder is
// missing, no identity and its joined path).
std::string file_key(FolderId folder, std::string_view name);

// One write per line, so that each line reaches an unbuffered stream whole.
void log_line(std::ostream& log, const std::string& line);

}  // namespace zolva_generate
