// Pruning walks each output folder through descriptors, as the writing does: a link below it is never
// followed, and a file is removed relative to the folder it was found in.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "emit/target.hpp"
#include "file_descriptor.hpp"
#include "output.hpp"

namespace zolva_generate {

namespace fs = std::filesystem;
using zolva::fail;
using zolva::FileDescriptor;
using zolva::Result;

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool carries_banner(int folder, const char* name) {
    FileDescriptor file{::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.get() < 0) return false;
    char buffer[4096];
    const ssize_t count = read_up_to(file.get(), buffer, sizeof buffer);
    if (count <= 0) return false;
    return zolva::emit::carries_banner(std::string_view(buffer, static_cast<std::size_t>(count)));
}

unsigned char type_at(int folder, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) return entry.d_type;
    struct stat metadata;
    if (::fstatat(folder, entry.d_name, &metadata, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
    return S_ISDIR(metadata.st_mode) ? DT_DIR : S_ISREG(metadata.st_mode) ? DT_REG : DT_UNKNOWN;
}

// The folder at `relative` below `root`, reached without following a link.
FileDescriptor open_below(int root, std::string_view relative) {
    FileDescriptor folder{::openat(root, ".", kFolderFlags)};
    for (std::size_t start = 0; folder.get() >= 0 && start < relative.size();) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string name(relative.substr(start, end - start));
        folder = FileDescriptor{::openat(folder.get(), name.c_str(), kFolderFlags)};
        start = end + 1;
    }
    return folder;
}

struct Walk {
    const OutputTree& tree;
    const OutputFolder& owned;
    std::vector<std::string> stale;
};

// The files below `folder` that its targets own and the run did not write; only the subfolders that an
// owned path reaches into are read.
Result<void> collect_stale(Walk& walk, int folder, const std::string& prefix) {
    DIR* entries = ::fdopendir(::openat(folder, ".", kFolderFlags));
    if (entries == nullptr) return std::unexpected(zolva::os_error(errno));
    struct stat metadata;
    const FolderId here =
        ::fstat(folder, &metadata) == 0 ? FolderId{metadata.st_dev, metadata.st_ino} : FolderId{};
    Result<void> walked;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        const std::string relative = prefix.empty() ? std::string(name) : prefix + "/" + std::string(name);
        const unsigned char type = type_at(folder, *entry);
        if (type == DT_DIR && zolva::emit::may_hold_owned_paths(walk.owned.patterns, relative)) {
            FileDescriptor below{::openat(folder, entry->d_name, kFolderFlags)};
            if (below.get() >= 0) walked = collect_stale(walk, below.get(), relative);
            if (!walked) break;
        } else if (type == DT_REG && zolva::emit::is_owned_path(walk.owned.patterns, relative) &&
                   !walk.tree.written.contains(file_key(here, name)) &&
                   carries_banner(folder, entry->d_name)) {
            walk.stale.push_back(relative);
        }
    }
    ::closedir(entries);
    return walked;
}

// Removes the folders between a removed file and its output folder that are empty now.
void remove_emptied_folders(int root, std::string_view removed) {
    for (std::string_view dir = parent_of(removed); !dir.empty(); dir = parent_of(dir)) {
        const FileDescriptor parent = open_below(root, parent_of(dir));
        const std::string name(leaf_of(dir));
        if (parent.get() < 0 || ::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) != 0) return;
    }
}

Result<void> remove_file(const OutputFolder& owned, std::string_view relative) {
    const FileDescriptor parent = open_below(owned.root_fd(), parent_of(relative));
    const std::string name(leaf_of(relative));
    if (parent.get() < 0 || ::unlinkat(parent.get(), name.c_str(), 0) != 0) {
        if (errno == ENOENT) return {};
        return fail(zolva::os_error(errno), "remove " + joined_path(owned.path().native(), relative));
    }
    remove_emptied_folders(owned.root_fd(), relative);
    return {};
}

Result<void> prune_folder(OutputTree& tree, const OutputFolder& owned, std::ostream& log) {
    Walk walk{tree, owned, {}};
    if (auto walked = collect_stale(walk, owned.root_fd(), ""); !walked)
        return fail(walked.error(), "read " + owned.path().string());
    std::ranges::sort(walk.stale,
                      [](const std::string& a, const std::string& b) { return fs::path(a) < fs::path(b); });
    for (const std::string& relative : walk.stale) {
        ++tree.files;
        ++tree.changed;
        if (tree.check) {
            log_line(log, "[zolva] would remove " + relative + "\n");
            continue;
        }
        if (auto removed = remove_file(owned, relative); !removed) return removed;
        log_line(log, "[zolva] removed " + relative + "\n");
    }
    return {};
}

}  // namespace

Result<void> prune_stale_files(OutputTree& tree, std::ostream& log) {
    for (const OutputFolder& folder : tree.folders)
        if (folder.is_open() && !folder.patterns.empty())
            if (auto pruned = prune_folder(tree, folder, log); !pruned) return pruned;
    return {};
}

}  // namespace zolva_generate
