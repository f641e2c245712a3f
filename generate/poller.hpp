#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "file_descriptor.hpp"
#include "watch_ignore.hpp"

namespace zolva_generate {

// Appends `path` unless `paths` holds it already.
void append_once(std::vector<std::filesystem::path>& paths, std::filesystem::path path);

// The entries of the open folder `fd` (at `path`) that `ignore` keeps, sorted by name. A folder that
// holds a virtual environment keeps none, unless it is a watched folder itself (`top`).
struct Entries {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};
Entries read_entries(int fd, const std::string& path, bool top, const IgnoreRules& ignore);

// Looks for changes by reading metadata. Each look reads every folder's own times and the entries of
// the folders whose times changed (an entry added, removed or renamed changes them). An edit in place
// changes only the file's own times and size: files are read in turns, at most kFilesPerLook in one
// look, so that a large tree costs no more than that many files (in a tree of 22,500 files, each is
// read every fifth look). It keeps names and numbers, not a path per file.
class Poller {
public:
    static constexpr std::size_t kFilesPerLook = 5000;

    explicit Poller(IgnoreRules ignore) : ignore_(std::move(ignore)) {}

    // A file, or a folder with everything below it that `ignore` does not leave out. A path that is
    // `waited_for` is looked at while it is missing; another one is dropped once it is gone.
    void add(const std::filesystem::path& path, bool waited_for);
    bool empty() const { return roots_.empty(); }

    // Looks at every path again and appends each one that changed since the last look, once; whether
    // anything changed.
    bool look(std::vector<std::filesystem::path>& changed);

    // How many folders a look reads, a watched file counting for its folder.
    std::size_t folders() const;
    // The waited-for paths that do not exist now, appended.
    void add_missing(std::vector<std::filesystem::path>& missing) const;

    struct Stamp {
        std::uint64_t inode = 0;
        std::int64_t modified = 0;  // nanoseconds
        std::int64_t changed = 0;
        std::int64_t size = 0;
        bool folder = false;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    struct File {
        std::string name;
        Stamp stamp;
    };
    struct Folder {
        std::string name;
        std::string path;
        Stamp stamp;
        bool recent = false;          // changed so lately that a later change may carry the same time
        std::vector<File> files;      // by name
        std::vector<Folder> folders;  // by name
    };

private:
    struct Root {
        std::filesystem::path path;
        bool waited_for = false;
        std::optional<Stamp> stamp;  // absent while missing
        std::optional<Folder> tree;
    };
    // One look: what it found, and which files are read in this turn (those whose place in the order
    // of the look is `turn` modulo `turns`).
    struct Look {
        std::vector<std::filesystem::path>& changed;
        std::size_t turns;
        std::size_t turn;
        std::size_t files = 0;  // seen so far
    };

    bool look_at_root(Root& root, Look& look);
    bool look_at_folder(Folder& folder, bool top, Look& look);
    Folder read_folder(std::string name, std::string path, bool top);
    bool refresh(Folder& folder, bool top, Look* look);
    bool look_at_files(Folder& folder, bool top, zolva::FileDescriptor& fd, Look& look);

    IgnoreRules ignore_;
    std::vector<Root> roots_;
    std::size_t files_ = 0;
    std::size_t turns_ = 1;
    std::size_t looks_ = 0;
};

}  // namespace zolva_generate
