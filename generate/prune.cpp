// Pruning walks each output folder through descriptors, as the writing does: a link below it is never
// followed, and a file is removed relative to the folder it was found in.
#include <fcntl.h>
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

bool carries_banner(int folder, const char* name) {
    FileDescriptor file{::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.get() < 0) return false;
    char buffer[4096];
    const ssize_t count = read_up_to(file.get(), buffer, sizeof buffer);
    if (count <= 0) return false;
    return zolva::emit::carries_banner(std::string_view(buffer, static_cast<std::size_t>(count)));
}

struct Walk {
    const OutputTree& tree;
    OutputFolder& owned;
    std::vector<std::string> stale;
};

// The files below the folder at `relative` that its targets own and the run did not write; only the
// subfolders that an owned path reaches into are read.
Result<void> collect_stale(Walk& walk, const std::string& relative) {
    const Subfolder& here = walk.owned.find(relative);
    if (here.fd.get() < 0) return {};
    const int folder = here.fd.get();
    const FolderId id = here.id;
    Result<void> walked;
    const int failure = walk.owned.read_entries(relative, [&](const char* name, EntryKind kind) {
        const std::string below = relative.empty() ? std::string(name) : relative + "/" + name;
        if (!walked) return;
        if (kind == EntryKind::Folder && zolva::emit::may_hold_owned_paths(walk.owned.patterns, below))
            walked = collect_stale(walk, below);
        else if (kind == EntryKind::File && zolva::emit::is_owned_path(walk.owned.patterns, below) &&
                 !walk.tree.written.contains(file_key(id, name)) && carries_banner(folder, name))
            walk.stale.push_back(below);
    });
    if (failure != 0) return std::unexpected(zolva::os_error(failure));
    return walked;
}

// Removes the folders between a removed file and its output folder that are empty now.
void remove_emptied_folders(OutputFolder& owned, std::string_view removed) {
    for (std::string_view dir = parent_of(removed); !dir.empty(); dir = parent_of(dir)) {
        const int parent = owned.find(parent_of(dir)).fd.get();
        const std::string name(leaf_of(dir));
        if (parent < 0 || ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) return;
    }
}

Result<void> remove_file(OutputFolder& owned, std::string_view relative) {
    const int parent = owned.find(parent_of(relative)).fd.get();
    const std::string name(leaf_of(relative));
    if (parent < 0 || ::unlinkat(parent, name.c_str(), 0) != 0) {
        if (errno == ENOENT) return {};
        return fail(zolva::os_error(errno), "remove " + joined_path(owned.path().native(), relative));
    }
    remove_emptied_folders(owned, relative);
    return {};
}

Result<void> prune_folder(OutputTree& tree, OutputFolder& owned, std::ostream& log) {
    Walk walk{tree, owned, {}};
    if (auto walked = collect_stale(walk, ""); !walked)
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
    for (OutputFolder& folder : tree.folders)
        if (folder.is_open() && !folder.patterns.empty())
            if (auto pruned = prune_folder(tree, folder, log); !pruned) return pruned;
    return {};
}

}  // namespace zolva_generate
