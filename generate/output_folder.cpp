/*
 * Keeps one output folder and the subfolders reached below it in a table, each entry holding an
 * open descriptor or the reason there is none, so that later work goes through descriptors instead
 * of whole paths. Links are followed on the way to the output folder itself but not below it. When
 * writing, missing folders are made under a temporary name at the top of each new chain, renamed
 * into place at the end, and then either forgotten as kept or removed again. The folder has to be
 * opened before it is locked, searched, filled or swept, since all of these start from the root
 * entry's descriptor.
 */
#include "output_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "output.hpp"

namespace zolva_generate {

using zolva::FileDescriptor;

namespace {

// O_NOFOLLOW guards only the last component of a path, which is enough because each name is opened
// by itself, relative to its parent's descriptor.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// 0 or the error number.
int make_directory(const std::string& dir, std::vector<std::string>& made) {
    // Only folders this call really created are recorded, so a later cleanup leaves alone those
    // that were there before.
    if (::mkdir(dir.c_str(), 0777) == 0) {
        made.push_back(dir);
        return 0;
    }
    const int failure = errno;
    struct stat metadata;
    // stat follows links, so a link to a folder counts as an existing folder, while a plain file
    // in the place gives ENOTDIR.
    if (failure != EEXIST || ::stat(dir.c_str(), &metadata) != 0) return failure;
    return S_ISDIR(metadata.st_mode) ? 0 : ENOTDIR;
}

// The folder the user named, with its missing ancestors; links on the way are followed.
int make_with_ancestors(const std::string& dir, std::vector<std::string>& made) {
    // c_str() would end at the NUL and a folder with a shorter name would be made.
    if (has_nul(dir)) return EINVAL;
    int failure = make_directory(dir, made);
    const std::string_view parent = parent_of(dir);
    // With only "a" there, "a/b/c" fails with ENOENT, "a/b" is made, then "a/b/c" is tried again,
    // so `made` lists parents before children. The parent of "/" is "/" itself, and comparing it
    // with `dir` ends the recursion.
    if (failure == ENOENT && !parent.empty() && parent != dir) {
        failure = make_with_ancestors(std::string(parent), made);
        if (failure == 0) failure = make_directory(dir, made);
    }
    return failure;
}

FolderId id_of(int fd) {
    struct stat metadata;
    if (::fstat(fd, &metadata) != 0) return {};
    return {metadata.st_dev, metadata.st_ino};
}

int failure_of(const Subfolder& folder) {
    if (folder.fd.get() >= 0) return 0;
    // An entry stopped by a special file carries no error number of its own and is reported as
    // ENOTDIR.
    return folder.failure != 0 ? folder.failure : ENOTDIR;
}

bool all_of_digits(std::string_view text, int (*is_digit)(int)) {
    // Empty text is refused, because all_of alone would accept it and let a name with no digits
    // through.
    return !text.empty() && std::ranges::all_of(text, [is_digit](char c) { return is_digit(c) != 0; });
}

EntryKind kind_of(int folder, const dirent& entry) {
    unsigned char type = entry.d_type;
    // Some file systems leave d_type unset. The entry is then looked at without following it, so a
    // link stays Other and is not entered as a folder.
    if (type == DT_UNKNOWN) {
        struct stat metadata;
        if (::fstatat(folder, entry.d_name, &metadata, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Other;
        type = S_ISREG(metadata.st_mode) ? DT_REG : S_ISDIR(metadata.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    return type == DT_REG ? EntryKind::File : type == DT_DIR ? EntryKind::Folder : EntryKind::Other;
}

using EntryVisit = std::function<void(const char* name, EntryKind kind)>;

// Calls `visit(name, kind)` for each entry of the folder `name` below `parent`, read through a descriptor
// of its own, so that reading moves no offset the run relies on; 0 or the error number.
int visit_entries(int parent, const char* name, const EntryVisit& visit) {
    // The stream takes over the new descriptor, and closedir releases both.
    DIR* entries = ::fdopendir(::openat(parent, name, kFolderFlags));
    if (entries == nullptr) return errno;
    const int folder = ::dirfd(entries);
    while (const dirent* item = ::readdir(entries)) {
        const std::string_view entry(item->d_name);
        if (entry != "." && entry != "..") visit(item->d_name, kind_of(folder, *item));
    }
    ::closedir(entries);
    return 0;
}

// Removes the folder `name` below `parent` with everything in it; nothing in it is followed.
void remove_tree(int parent, const char* name) {
    const FileDescriptor folder{::openat(parent, name, kFolderFlags)};
    if (folder.get() >= 0)
        (void)visit_entries(folder.get(), ".", [&folder](const char* entry, EntryKind kind) {
            // A link is not of kind Folder, so the link itself is unlinked and its target stays.
            // Folders are emptied first, as AT_REMOVEDIR removes only empty ones.
            if (kind == EntryKind::Folder)
                remove_tree(folder.get(), entry);
            else
                ::unlinkat(folder.get(), entry, 0);
        });
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

// Empty for regular files and folders, which callers read as "nothing special here".
std::string_view special_kind(mode_t mode) {
    if (S_ISLNK(mode)) return "symbolic link";
    if (S_ISFIFO(mode)) return "FIFO";
    if (S_ISCHR(mode)) return "character device";
    if (S_ISBLK(mode)) return "block device";
    if (S_ISSOCK(mode)) return "socket";
    return {};
}

zolva::Error refusal(std::string_view kind, std::string_view path) {
    return zolva::make_error("refusing to write through the " + std::string(kind) + " " + std::string(path));
}

// "a/b" and "a//b" give "a", "/a" gives "/", and "a" gives the empty path, which is the root's key
// in the subfolder table.
std::string_view parent_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    const std::size_t end = path.find_last_not_of('/', slash);
    return end == std::string_view::npos ? path.substr(0, 1) : path.substr(0, end + 1);
}

std::string_view leaf_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool is_made_folder_name(std::string_view name) {
    // ".zolva-tmp-" pid "-" 8 hexadecimal digits "-d" number
    if (!name.starts_with(kTemporaryPrefix)) return false;
    name.remove_prefix(kTemporaryPrefix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || !all_of_digits(name.substr(0, dash), ::isdigit)) return false;
    name.remove_prefix(dash + 1);
    // Eight hexadecimal digits and "-d" take 10 characters, so more than 10 means at least one
    // digit follows. "0a1b2c3d-d0" passes; the "0a1b2c3d-70" of a temporary file does not.
    return name.size() > 10 && all_of_digits(name.substr(0, 8), ::isxdigit) && name.substr(8, 2) == "-d" &&
           all_of_digits(name.substr(10), ::isdigit);
}

OutputFolder::OutputFolder(std::filesystem::path path, FolderUse use, std::string_view run_id)
    : path_(std::move(path)), check_(use == FolderUse::Check), run_id_(run_id) {
    // The empty path is the root's key. root() relies on this entry being there, and the recursion
    // in find() ends at it.
    subfolders_.emplace("", Subfolder{});
}

Subfolder& OutputFolder::root() { return subfolders_.find(std::string_view())->second; }
const Subfolder& OutputFolder::root() const { return subfolders_.find(std::string_view())->second; }

void OutputFolder::open() {
    Subfolder& folder = root();
    if (!check_) folder.failure = make_with_ancestors(path_.native(), made_above_);
    if (folder.failure != 0) return;
    folder.fd = FileDescriptor{::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    // In check mode the folder may be absent. ENOENT is not recorded as a failure, so the folder
    // counts as missing rather than unusable.
    if (folder.fd.get() >= 0)
        folder.id = id_of(folder.fd.get());
    else if (errno != ENOENT)
        folder.failure = errno;
}

void OutputFolder::lock(std::ostream& log) {
    if (!is_open()) return;
    const int fd = root().fd.get();
    const int mode = check_ ? LOCK_SH : LOCK_EX;
    // Trying without blocking first lets the waiting be announced. Checking runs share the lock, a
    // writing run holds it alone, and an error other than EWOULDBLOCK lets the run go on without
    // it.
    if (::flock(fd, mode | LOCK_NB) == 0 || errno != EWOULDBLOCK) return;
    log_line(log, "[zolva] Waiting for another run writing " + path_.string() + "\n");
    while (::flock(fd, mode) != 0 && errno == EINTR) {
    }
}

Subfolder OutputFolder::reach(const Subfolder& parent, std::string_view relative, std::string_view leaf) {
    Subfolder found;
    // Below an unusable folder nothing is opened. The cause is handed down unchanged, so a file
    // many levels deeper still names the place where the way was blocked.
    if (parent.fd.get() < 0) {
        found.failure = parent.failure;
        found.special = parent.special;
        found.blocked_at = parent.blocked_at;
        return found;
    }
    const std::string name(leaf);
    found.fd = FileDescriptor{::openat(parent.fd.get(), name.c_str(), kFolderFlags)};
    if (found.fd.get() >= 0) {
        found.id = id_of(found.fd.get());
        return found;
    }
    const int failure = errno;
    // No descriptor, no failure and no special kind together mean a missing folder, which make()
    // may still create.
    if (failure == ENOENT) return found;
    struct stat metadata;
    // The error of the open does not tell what is in the way, so the entry itself is examined. A
    // regular file is not special and keeps the open's error.
    if (::fstatat(parent.fd.get(), name.c_str(), &metadata, AT_SYMLINK_NOFOLLOW) == 0 &&
        !special_kind(metadata.st_mode).empty()) {
        found.special = special_kind(metadata.st_mode);
        found.blocked_at = relative;
        return found;
    }
    found.failure = failure;
    return found;
}

// Looks up parents first, "a" before "a/b", and remembers missing folders too, so a folder made
// later must replace its entry.
const Subfolder& OutputFolder::find(std::string_view relative) {
    if (auto known = subfolders_.find(relative); known != subfolders_.end()) return known->second;
    // A map's entries stay where they are while others are added.
    const Subfolder& parent = find(parent_of(relative));
    Subfolder found = reach(parent, relative, leaf_of(relative));
    return subfolders_.emplace(std::string(relative), std::move(found)).first->second;
}

int OutputFolder::make(std::string_view relative) {
    if (const Subfolder& found = find(relative); !found.missing()) return failure_of(found);
    // The root is made by open() alone; if it is missing here, that is an error.
    const int failure = relative.empty() ? ENOENT : make_missing(relative);
    // A file below a folder that could not be made is reported with the failure of making it.
    if (failure != 0) subfolders_.find(relative)->second.failure = failure;
    return failure;
}

// If "a" and "a/b" are both missing, "a" gets a temporary name and "b" is made inside it under its
// own name, so a single rename brings both into place.
int OutputFolder::make_missing(std::string_view relative) {
    const std::string_view parent_path = parent_of(relative);
    if (const int failure = make(parent_path); failure != 0) return failure;
    const Subfolder& parent = find(parent_path);
    // Below a folder that is not in place yet, everything has its own name already.
    const std::string name =
        parent.made ? std::string(leaf_of(relative))
                    : std::string(kTemporaryPrefix) + run_id_ + "-d" + std::to_string(made_.size());
    if (::mkdirat(parent.fd.get(), name.c_str(), 0777) != 0) return errno;
    Subfolder entry = reach(parent, relative, name);
    // Only the top of a new chain is recorded, since renaming or removing it takes everything
    // below along.
    if (!parent.made && entry.fd.get() >= 0) made_.push_back({parent.fd.get(), name, std::string(relative)});
    // A folder just made has no leftovers to sweep.
    entry.made = entry.swept = true;
    // find() in make() has already added this entry. It is overwritten in place, so references to
    // it stay valid.
    Subfolder& known = subfolders_.find(relative)->second;
    known = std::move(entry);
    return known.special.empty() ? failure_of(known) : ENOTDIR;
}

void OutputFolder::sweep(std::string_view relative) {
    auto entry = subfolders_.find(relative);
    if (check_ || entry == subfolders_.end() || entry->second.swept || entry->second.fd.get() < 0) return;
    // Marked at once because this run's own temporary files carry the same prefix, and sweeping
    // the folder again later would delete them.
    entry->second.swept = true;
    const int folder = entry->second.fd.get();
    (void)read_entries(relative, [folder](const char* name, EntryKind kind) {
        // For a file the prefix is enough, but a folder goes with all its content, so its whole
        // name must match the pattern.
        if (kind == EntryKind::File && std::string_view(name).starts_with(kTemporaryPrefix))
            ::unlinkat(folder, name, 0);
        else if (kind == EntryKind::Folder && is_made_folder_name(name))
            remove_tree(folder, name);
    });
}

int OutputFolder::read_entries(std::string_view relative, const EntryVisit& visit) const {
    const auto entry = subfolders_.find(relative);
    if (entry == subfolders_.end() || entry->second.fd.get() < 0) return ENOENT;
    return visit_entries(entry->second.fd.get(), ".", visit);
}

zolva::Result<void> OutputFolder::place_made_folders(DiskWrites& disk) {
    // The records stay after the renames. If a later step fails, cleanup finds no temporary name
    // for folders already renamed and leaves them in place.
    for (const MadeFolder& made : made_) {
        if (const int failure =
                disk.rename(made.parent, made.temporary_name, std::string(leaf_of(made.relative)));
            failure != 0)
            return zolva::fail(zolva::os_error(failure),
                               "mkdir " + joined_path(path_.native(), made.relative));
    }
    return {};
}

void OutputFolder::remove_made_folders() {
    for (const MadeFolder& made : made_) remove_tree(made.parent, made.temporary_name.c_str());
    // Ancestors were recorded parents first, so they are removed in reverse, after the made
    // folders inside them are gone. rmdir leaves a folder that is not empty.
    for (auto made = made_above_.rbegin(); made != made_above_.rend(); ++made) ::rmdir(made->c_str());
    keep_made_folders();
}

// Touches only the records, not the disk; afterwards remove_made_folders() has nothing to remove.
void OutputFolder::keep_made_folders() {
    made_.clear();
    made_above_.clear();
}

}  // namespace zolva_generate
