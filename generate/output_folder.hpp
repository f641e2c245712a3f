#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <compare>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "disk_writes.hpp"
#include "error.hpp"
#include "file_descriptor.hpp"
#include "text_hash.hpp"

namespace zolva_generate {

// The identity of a folder on the disk, whatever path names it.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    friend auto operator<=>(const FolderId&, const FolderId&) = default;
};

// Temporary files of the run are hidden and carry this prefix, so that a later run knows the leftovers of
// an interrupted one.
inline constexpr std::string_view kTemporaryPrefix = ".zolva-tmp-";

// What a file of this type is called in a refusal ("symbolic link", "FIFO", …); empty for a regular file
// or a folder, which are no obstacle of that kind.
std::string_view special_kind(mode_t mode);

// The refusal to write through something that is neither a regular file nor a folder.
zolva::Error refusal(std::string_view kind, std::string_view path);

// What an entry of a folder is, looked at without following a link.
enum class EntryKind : unsigned char { File, Folder, Other };

// A folder below an output folder as the run found it: open, missing, or something else in its place.
struct Subfolder {
    zolva::FileDescriptor fd;  // not open while the folder is missing or cannot be reached
    FolderId id;
    int failure = 0;           // the error number of reaching it, as ENOTDIR where a file stands
    std::string_view special;  // what stands on the way when it is neither a file nor a folder
    std::string blocked_at;    // then the path of that thing, below the output folder
    bool swept = false;        // leftovers of interrupted runs removed
    bool made = false;         // by this run, and not in place yet: what is below it has its own names

    bool missing() const { return fd.get() < 0 && failure == 0 && special.empty(); }
};

// Whether a run writes into its folders or only compares with them (`--check`).
enum class FolderUse : unsigned char { Write, Check };

// One output folder of a run. The folder itself is found as the user named it, links included, once;
// below it nothing is followed: every folder on the way to a file is opened relative to its parent's
// descriptor, and a link or a special file there stops the way. A folder the run makes below one that
// exists is made under a temporary name and put in place whole by `place_made_folders`, so that a fresh
// tree costs one rename per folder instead of one per file; a failed run removes it again.
class OutputFolder {
public:
    // `run_id` tells the folders this run makes from those of any other run.
    OutputFolder(std::filesystem::path path, FolderUse use, std::string_view run_id);
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Makes the folder with its missing ancestors (not when checking) and opens it; the failure is kept
    // and stands for the folder's state.
    void open();
    bool is_open() const { return root().fd.get() >= 0; }
    int root_fd() const { return root().fd.get(); }
    FolderId id() const { return root().id; }
    const std::filesystem::path& path() const { return path_; }

    // Takes the folder's lock, shared when checking and exclusive otherwise, first saying so on `log` when
    // another run holds it. A file system without locks is written unlocked.
    void lock(std::ostream& log);

    // The folder at `relative` ("" for the output folder), found without making anything.
    const Subfolder& find(std::string_view relative);
    // Makes the missing folders on the way to `relative`, not in place yet; 0 or the error number.
    int make(std::string_view relative);
    // Removes the temporary files and folders of interrupted runs from a folder the run has reached, once.
    void sweep(std::string_view relative);
    // Calls `visit(name, kind)` for each entry of the folder at `relative` that was found; 0 or the
    // error number of reading it.
    int read_entries(std::string_view relative,
                     const std::function<void(const char* name, EntryKind kind)>& visit) const;

    // Renames the folders the run made into place, through `disk`; the first failure stops it.
    zolva::Result<void> place_made_folders(DiskWrites& disk);
    // Removes the folders the run made, with what the run wrote into them; then forgets them.
    void remove_made_folders();
    void keep_made_folders();

    std::vector<std::string_view> patterns;  // the paths the run's targets own here, with prune

private:
    Subfolder& root();
    const Subfolder& root() const;
    Subfolder reach(const Subfolder& parent, std::string_view relative, std::string_view name);
    int make_missing(std::string_view relative);

    // A folder made under a temporary name in a folder that exists.
    struct MadeFolder {
        int parent;  // descriptor
        std::string temporary_name;
        std::string relative;
    };

    std::filesystem::path path_;
    bool check_;
    std::string run_id_;
    std::unordered_map<std::string, Subfolder, zolva::TextHash, std::equal_to<>> subfolders_;
    std::vector<MadeFolder> made_;         // in order of making
    std::vector<std::string> made_above_;  // the output folder and its ancestors the run made
};

// Everything before the last component, without the slashes that end it: "" when there is no "/", "/"
// for a component right below the root.
std::string_view parent_of(std::string_view path);

// The last component.
std::string_view leaf_of(std::string_view path);

// Whether `name` is what a run calls a folder it has not put in place yet.
bool is_made_folder_name(std::string_view name);

}  // namespace zolva_generate
