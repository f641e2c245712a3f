#include "poller.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "file_descriptor.hpp"

namespace zolva_generate {

namespace fs = std::filesystem;

namespace {

// A folder time this close to now may be shared by a change still to come, since file systems keep
// times as coarse as their clock: milliseconds here, seconds on some.
constexpr std::int64_t kRecentNanoseconds = 2'000'000'000;

std::int64_t nanoseconds(const timespec& time) {
    return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

Poller::Stamp stamp_of(const struct stat& metadata) {
    return {metadata.st_ino, nanoseconds(metadata.st_mtim), nanoseconds(metadata.st_ctim), metadata.st_size,
            S_ISDIR(metadata.st_mode)};
}

// An entry of the open folder `fd`, a link not followed; an empty stamp once it is gone.
Poller::Stamp stamp_at(int fd, const char* name) {
    struct stat metadata;
    if (::fstatat(fd, name, &metadata, AT_SYMLINK_NOFOLLOW) != 0) return {};
    return stamp_of(metadata);
}

zolva::FileDescriptor open_folder(const std::string& path, bool top) {
    return zolva::FileDescriptor{
        ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW))};
}

bool recent(const Poller::Stamp& stamp) {
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return stamp.modified > nanoseconds(now) - kRecentNanoseconds;
}

}  // namespace

Entries read_entries(int fd, const std::string& path, bool top, const IgnoreRules& ignore) {
    Entries names;
    DIR* dir = ::fdopendir(::dup(fd));
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const bool folder =
            entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && stamp_at(fd, entry->d_name).folder);
        const fs::path full = fs::path(path) / name;
        if (folder ? ignored_folder(ignore, full) : ignored(ignore, full)) continue;
        (folder ? names.folders : names.files).emplace_back(name);
    }
    ::closedir(dir);
    std::ranges::sort(names.files);
    std::ranges::sort(names.folders);
    if (!top && std::ranges::binary_search(names.files, "pyvenv.cfg")) return {};
    return names;
}

namespace {

// Brings `known` (sorted by name) in line with `names` (sorted): keeps the records of the names that
// stayed and makes one for each new name. What came and went is appended to `changed` when given.
// Whether anything came or went.
template <typename Record, typename Make>
bool merge(std::vector<Record>& known, const std::vector<std::string>& names, const std::string& folder,
           const Make& make, std::vector<fs::path>* changed) {
    bool any = false;
    auto report = [&](const std::string& name) {
        any = true;
        if (changed) append_once(*changed, fs::path(folder) / name);
    };
    std::vector<Record> merged;
    merged.reserve(names.size());
    auto old = known.begin();
    for (const std::string& name : names) {
        for (; old != known.end() && old->name < name; ++old) report(old->name);
        if (old != known.end() && old->name == name) {
            merged.push_back(std::move(*old++));
            continue;
        }
        merged.push_back(make(name));
        report(name);
    }
    for (; old != known.end(); ++old) report(old->name);
    known = std::move(merged);
    return any;
}

std::size_t count_folders(const Poller::Folder& folder) {
    std::size_t count = 1;
    for (const Poller::Folder& below : folder.folders) count += count_folders(below);
    return count;
}

std::size_t count_files(const Poller::Folder& folder) {
    std::size_t count = folder.files.size();
    for (const Poller::Folder& below : folder.folders) count += count_files(below);
    return count;
}

std::size_t turns_for(std::size_t files) {
    return std::max<std::size_t>(1, (files + Poller::kFilesPerLook - 1) / Poller::kFilesPerLook);
}

}  // namespace

void append_once(std::vector<fs::path>& paths, fs::path path) {
    if (std::ranges::find(paths, path) == paths.end()) paths.push_back(std::move(path));
}

void Poller::add(const fs::path& path, bool waited_for) {
    Root root{folder_form(path), waited_for, std::nullopt, std::nullopt};
    struct stat metadata;
    if (::stat(root.path.c_str(), &metadata) == 0) {
        root.stamp = stamp_of(metadata);
        if (root.stamp->folder)
            root.tree = read_folder(root.path.filename().string(), root.path.string(), true);
    }
    files_ += root.tree ? count_files(*root.tree) : 1;
    turns_ = turns_for(files_);
    roots_.push_back(std::move(root));
}

bool Poller::look(std::vector<fs::path>& changed) {
    Look look{changed, turns_, looks_++ % turns_, 0};
    bool any = false;
    for (Root& root : roots_) any |= look_at_root(root, look);
    std::erase_if(roots_, [](const Root& root) { return !root.waited_for && !root.stamp; });
    files_ = look.files;
    turns_ = turns_for(files_);
    return any;
}

std::size_t Poller::folders() const {
    std::size_t count = 0;
    for (const Root& root : roots_) count += root.tree ? count_folders(*root.tree) : 1;
    return count;
}

void Poller::add_missing(std::vector<fs::path>& missing) const {
    for (const Root& root : roots_)
        if (root.waited_for && !root.stamp) missing.push_back(root.path);
}

// A watched path that comes, goes or turns from a file into a folder or back counts as itself.
bool Poller::look_at_root(Root& root, Look& look) {
    struct stat metadata;
    if (::stat(root.path.c_str(), &metadata) != 0) {
        if (!root.stamp) return false;
        root.stamp.reset();
        root.tree.reset();
        append_once(look.changed, root.path);
        return true;
    }
    const Stamp stamp = stamp_of(metadata);
    if (root.stamp && root.stamp->folder == stamp.folder) {
        if (root.tree) return look_at_folder(*root.tree, true, look);
        if (stamp == *root.stamp) return false;
        root.stamp = stamp;
    } else {
        root.stamp = stamp;
        root.tree.reset();
        if (stamp.folder) root.tree = read_folder(root.path.filename().string(), root.path.string(), true);
    }
    append_once(look.changed, root.path);
    return true;
}

bool Poller::look_at_folder(Folder& folder, bool top, Look& look) {
    bool any = refresh(folder, top, &look);
    for (Folder& below : folder.folders) any |= look_at_folder(below, false, look);
    return any;
}

Poller::Folder Poller::read_folder(std::string name, std::string path, bool top) {
    Folder folder{std::move(name), std::move(path), {}, false, {}, {}};
    refresh(folder, top, nullptr);
    return folder;
}

// The folder's own times and, when they changed (or on the first read, without `look`), its entries;
// then the files whose turn it is. The folder is closed before the folders below it are read, so that
// a deep tree holds one descriptor at a time.
bool Poller::refresh(Folder& folder, bool top, Look* look) {
    struct stat metadata;
    const int found = top ? ::stat(folder.path.c_str(), &metadata) : ::lstat(folder.path.c_str(), &metadata);
    // A folder that is gone is seen by the look at the folder above it, or at the watched path.
    if (found != 0 || !S_ISDIR(metadata.st_mode)) return false;
    const Stamp stamp = stamp_of(metadata);
    const bool entries_changed = !look || stamp != folder.stamp || folder.recent;
    std::vector<fs::path>* changed = look ? &look->changed : nullptr;
    zolva::FileDescriptor fd;
    bool any = false;
    Entries names;
    if (entries_changed) {
        fd = open_folder(folder.path, top);
        if (fd.get() < 0) return false;
        folder.stamp = stamp;
        folder.recent = recent(stamp);
        names = read_entries(fd.get(), folder.path, top, ignore_);
        auto make_file = [&fd](const std::string& name) {
            return File{name, stamp_at(fd.get(), name.c_str())};
        };
        any = merge(folder.files, names.files, folder.path, make_file, changed);
    }
    if (look) any |= look_at_files(folder, top, fd, *look);
    fd.reset();
    if (!entries_changed) return any;
    auto make_folder = [this, &folder](const std::string& name) {
        return read_folder(name, folder.path + "/" + name, false);
    };
    return merge(folder.folders, names.folders, folder.path, make_folder, changed) || any;
}

// The files whose turn it is: those whose place in the look's order is `turn` modulo `turns`.
bool Poller::look_at_files(Folder& folder, bool top, zolva::FileDescriptor& fd, Look& look) {
    const std::size_t begin = look.files;
    look.files += folder.files.size();
    std::size_t at = begin + (look.turn + look.turns - begin % look.turns) % look.turns;
    if (at >= look.files) return false;
    if (fd.get() < 0) fd = open_folder(folder.path, top);
    if (fd.get() < 0) return false;
    bool any = false;
    for (; at < look.files; at += look.turns) {
        File& file = folder.files[at - begin];
        const Stamp now = stamp_at(fd.get(), file.name.c_str());
        if (now == file.stamp) continue;
        file.stamp = now;
        any = true;
        append_once(look.changed, fs::path(folder.path) / file.name);
    }
    return any;
}

}  // namespace zolva_generate
