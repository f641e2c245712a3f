#include "output.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "check.hpp"
#include "compare_pool.hpp"

namespace zolva_generate {

namespace fs = std::filesystem;
using zolva::fail;
using zolva::Result;

namespace {

// Progress lines of one target are written in batches of about this many bytes, each batch only
// after all its files are handled.
constexpr std::size_t kLogBatch = 16384;

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Compares whole components: "a/../b" is caught, while "a..b/c" passes. At the last component
// `end` is the path's size, so `start` moves beyond it and the loop ends.
bool has_parent_component(std::string_view path) {
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// The process and a random number: two runs at once never pick one name.
std::string new_run_id() {
    unsigned int random = 0;
    if (::getentropy(&random, sizeof random) != 0) random = 0;
    char text[32];
    const int size = std::snprintf(text, sizeof text, "%d-%08x", static_cast<int>(::getpid()), random);
    return std::string(text, static_cast<std::size_t>(size));
}

// The folder named by `path`, opened on first use. A folder named by two paths (one through a link, say)
// is one record.
OutputFolder& name_folder(OutputTree& tree, const fs::path& path) {
    const fs::path normal = path.lexically_normal();
    for (const auto& [name, folder] : tree.folder_names)
        if (name == normal) return *folder;
    OutputFolder* named =
        &tree.folders.emplace_back(normal, tree.check ? FolderUse::Check : FolderUse::Write, tree.run_id);
    named->open();
    for (OutputFolder& earlier : tree.folders)
        if (&earlier != named && named->is_open() && earlier.is_open() && earlier.id() == named->id()) {
            tree.folders.pop_back();
            named = &earlier;
            break;
        }
    tree.folder_names.emplace_back(normal, named);
    return *named;
}

// A generated path below its output folder, joined only for a message or a missing folder's key.
struct FilePlace {
    std::string_view output_dir;
    std::string_view path;
    std::string joined() const { return joined_path(output_dir, path); }
};

std::string key_of(const Subfolder& folder, const FilePlace& place) {
    return folder.fd.get() < 0 ? file_key({}, place.joined()) : file_key(folder.id, leaf_of(place.path));
}

// Where a target's files go, settled before any is compared or written.
struct Spots {
    std::vector<FileSpot> compared;         // where each file is compared with the disk
    std::vector<const Subfolder*> parents;  // its folder's entry; null for a refused path
};

std::string temporary_name(const OutputTree& tree, std::size_t number) {
    return std::string(kTemporaryPrefix) + tree.run_id + "-" + std::to_string(number);
}

// The name a changed file has until it is in place: its own in a folder the run made, else its temporary
// file's.
std::string disk_name(const OutputTree& tree, std::string_view path, std::size_t number,
                      bool in_made_folder) {
    return in_made_folder ? std::string(leaf_of(path)) : temporary_name(tree, number);
}

void remove_temporary(const OutputTree& tree, const PendingFile& file) {
    if (file.live)
        ::unlinkat(file.folder, disk_name(tree, file.path, file.number, file.in_made_folder).c_str(), 0);
}

std::size_t pending_hash(FolderId id, std::string_view name) {
    return std::hash<std::string_view>{}(name) ^ (std::hash<ino_t>{}(id.inode) * 31 + id.device);
}

void drop_pending(OutputTree& tree, FolderId id, std::string_view name) {
    const auto [first, last] = tree.pending_at.equal_range(pending_hash(id, name));
    for (auto earlier = first; earlier != last; ++earlier)
        if (PendingFile& file = tree.pending[earlier->second];
            file.live && file.id == id && leaf_of(file.path) == name) {
            remove_temporary(tree, file);
            file.live = false;
        }
}

void add_pending(OutputTree& tree, PendingFile file) {
    tree.pending_at.emplace(pending_hash(file.id, leaf_of(file.path)), tree.pending.size());
    tree.pending.push_back(std::move(file));
}

// Where each file goes; a refused path is never looked at. Unless checking, the missing folders are made
// here, before any file is written, and what earlier targets meant for the same paths is dropped: each
// path of the target either gets its text now or keeps what the disk has.
Spots find_spots(OutputTree& tree, OutputFolder& folder, std::span<const zolva::emit::EmittedFile> files) {
    Spots spots{std::vector<FileSpot>(files.size()), std::vector<const Subfolder*>(files.size())};
    std::optional<std::string_view> last_parent;
    const Subfolder* found = nullptr;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& path = files[i].path;
        if (!check_emitted_path(path)) continue;
        // A target's files come folder by folder.
        if (const std::string_view parent = parent_of(path); parent != last_parent) {
            if (!tree.check) (void)folder.make(parent);
            found = &folder.find(parent);
            folder.sweep(parent);
            last_parent = parent;
        }
        const std::string_view name = leaf_of(path);
        if (!tree.check) drop_pending(tree, found->id, name);
        // What an earlier target wrote into a folder the run made is not on the disk yet.
        spots.compared[i] = {found->made ? -1 : found->fd.get(), name};
        spots.parents[i] = found;
    }
    return spots;
}

// The report of a folder on a file's way that the run cannot use: what stands in its place, or the error
// of making or opening it.
zolva::Error unreachable(const Subfolder& parent, int failure, const std::string& output_dir,
                         const FilePlace& place) {
    if (!parent.special.empty()) return refusal(parent.special, joined_path(output_dir, parent.blocked_at));
    return zolva::wrap(zolva::os_error(failure), "mkdir " + std::string(parent_of(place.joined())));
}

// The state a file's place allows, or the refusal of what stands on its way. In check mode a folder
// that cannot be reached, or one in the file's place, counts as a difference.
Result<OnDisk> reachable_state(const OutputTree& tree, const Subfolder& parent, const std::string& output_dir,
                               FileSpot spot, OnDisk on_disk, const FilePlace& place) {
    if (!parent.special.empty()) return std::unexpected(unreachable(parent, 0, output_dir, place));
    if (on_disk == OnDisk::Special) {
        struct stat metadata;
        const bool seen = ::fstatat(spot.folder, spot.name.data(), &metadata, AT_SYMLINK_NOFOLLOW) == 0;
        return std::unexpected(
            refusal(seen ? special_kind(metadata.st_mode) : "special file", place.joined()));
    }
    if (tree.check) return parent.failure != 0 || on_disk == OnDisk::Folder ? OnDisk::Different : on_disk;
    if (parent.failure != 0) return std::unexpected(unreachable(parent, parent.failure, output_dir, place));
    if (on_disk == OnDisk::Folder) return fail(zolva::os_error(EISDIR), "write " + place.joined());
    return on_disk;
}

// Writes each changed file as soon as its state is known, on the comparing threads: to a temporary file
// beside its path, or by its own name into a folder the run made. The writer then only puts the outcomes
// in order.
class AheadWrites {
public:
    AheadWrites(OutputTree& tree, std::span<const zolva::emit::EmittedFile> files, const Spots& spots)
        : tree_(tree),
          files_(files),
          parents_(spots.parents),
          first_number_(tree.numbered),
          outcomes_(files.size(), kNotWritten) {
        tree.numbered += files.size();
    }

    void write(std::size_t index, OnDisk state) {
        const Subfolder* parent = parents_[index];
        if (tree_.check || parent == nullptr || parent->fd.get() < 0 || !parent->special.empty() ||
            (state != OnDisk::Missing && state != OnDisk::Different))
            return;
        const std::string name = name_on_disk(index);
        struct stat replaced;
        const bool replacing =
            state == OnDisk::Different &&
            ::fstatat(parent->fd.get(), name_of(index).data(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(replaced.st_mode);
        outcomes_[index] = tree_.disk.write_new_file(parent->fd.get(), name, files_[index].contents,
                                                     replacing ? &replaced : nullptr);
        if (outcomes_[index] != 0) ::unlinkat(parent->fd.get(), name.c_str(), 0);
    }

    // 0 once the file is written, or the error number of writing it.
    int outcome(std::size_t index) const { return outcomes_[index]; }
    std::size_t number(std::size_t index) const { return first_number_ + index; }

    // Removes the files written after the writer stopped at a failure; the comparing threads have ended.
    void remove_after(std::size_t failed) const {
        for (std::size_t i = failed + 1; i < files_.size(); ++i)
            if (outcomes_[i] == 0) ::unlinkat(parents_[i]->fd.get(), name_on_disk(i).c_str(), 0);
    }

private:
    static constexpr int kNotWritten = -1;

    std::string_view name_of(std::size_t index) const { return leaf_of(files_[index].path); }
    std::string name_on_disk(std::size_t index) const {
        return disk_name(tree_, files_[index].path, number(index), parents_[index]->made);
    }

    OutputTree& tree_;
    std::span<const zolva::emit::EmittedFile> files_;
    std::span<const Subfolder* const> parents_;
    std::size_t first_number_;
    std::vector<int> outcomes_;  // per file: kNotWritten, 0 or the error number
};

// Puts a written file in the tree's record: the failure of writing it, or its temporary file's place.
Result<void> record_written(OutputTree& tree, OutputFolder& folder, const Subfolder& parent,
                            const zolva::emit::EmittedFile& file, const FilePlace& place,
                            const AheadWrites& ahead, std::size_t index) {
    const int outcome = ahead.outcome(index);
    ZOLVA_CHECK(outcome >= 0);
    if (outcome != 0) return fail(zolva::os_error(outcome), "write " + place.joined());
    add_pending(tree, {parent.fd.get(), parent.id, file.path, ahead.number(index), &folder, parent.made});
    return {};
}

// In check mode a path met earlier in the run is compared with what the run meant for it then.
OnDisk check_file(OutputTree& tree, const std::string& key, std::string contents, OnDisk on_disk) {
    auto earlier = tree.check_contents.find(key);
    const OnDisk state = earlier == tree.check_contents.end() ? on_disk
                         : earlier->second == contents        ? OnDisk::Same
                                                              : OnDisk::Different;
    tree.check_contents.insert_or_assign(key, std::move(contents));
    return state;
}

// Expects Missing or Different; Same would read as an update.
std::string_view check_verb(OnDisk state) {
    return state == OnDisk::Missing ? "[zolva] would create " : "[zolva] would update ";
}

Result<void> handle_file(OutputTree& tree, OutputFolder& folder, std::string_view target,
                         zolva::emit::EmittedFile& file, const std::string& output_dir,
                         const Subfolder* parent, FileSpot spot, OnDisk on_disk, const AheadWrites& ahead,
                         std::size_t index, std::string& lines) {
    if (parent == nullptr) return check_emitted_path(file.path);  // refused when its spot was sought
    const FilePlace place{output_dir, file.path};
    auto state = reachable_state(tree, *parent, output_dir, spot, on_disk, place);
    if (!state) return zolva::pass_on(state);
    ++tree.files;
    if (tree.check) {
        std::string key = key_of(*parent, place);
        if (const OnDisk checked = check_file(tree, key, std::move(file.contents), *state);
            checked != OnDisk::Same) {
            ++tree.changed;
            lines.append(check_verb(checked)).append(target).append(" -> ").append(file.path).append("\n");
        }
        if (tree.prune) tree.written.insert(std::move(key));
        return {};
    }
    if (*state != OnDisk::Same)
        if (auto written = record_written(tree, folder, *parent, file, place, ahead, index); !written)
            return written;
    lines.append("[zolva] ").append(target).append(" -> ").append(file.path).append("\n");
    if (tree.prune) tree.written.insert(key_of(*parent, place));
    return {};
}

}  // namespace

OutputTree::OutputTree(bool check, bool prune, DiskWrites& disk)
    : check(check), prune(prune), disk(disk), run_id(new_run_id()) {}

OutputTree::~OutputTree() {
    for (const PendingFile& file : pending) remove_temporary(*this, file);
    for (OutputFolder& folder : folders) folder.remove_made_folders();
}

std::string file_key(FolderId folder, std::string_view name) {
    std::string key(sizeof folder.device + sizeof folder.inode, '\0');
    std::memcpy(key.data(), &folder.device, sizeof folder.device);
    std::memcpy(key.data() + sizeof folder.device, &folder.inode, sizeof folder.inode);
    return key.append(name);
}

std::string joined_path(std::string_view dir, std::string_view relative) {
    std::string joined;
    joined.reserve(dir.size() + 1 + relative.size());
    joined.append(dir);
    // With an empty directory an added "/" would turn a relative path into one below the root.
    if (!joined.empty() && joined.back() != '/') joined += '/';
    return joined.append(relative);
}

ssize_t read_up_to(int fd, char* buffer, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        // A read may return fewer bytes than asked for before the end of the file, so one call is
        // not enough to compare or search a piece.
        const ssize_t count = ::read(fd, buffer + filled, size - filled);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return -1;
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    return static_cast<ssize_t>(filled);
}

Result<void> check_emitted_path(std::string_view path) {
    if (has_nul(path))
        return fail("refusing to write a generated path that contains a NUL byte: " + zolva::quote(path));
    // With an empty output directory a leading "/" would survive the join and make the path
    // absolute.
    if (path.starts_with('/') || has_parent_component(path))
        return fail("refusing to write outside the output directory: " + zolva::quote(path));
    return {};
}

void open_output_folders(OutputTree& tree, std::span<const fs::path> paths, std::ostream& log) {
    std::vector<OutputFolder*> opened;
    for (const fs::path& path : paths)
        if (OutputFolder& folder = name_folder(tree, path); folder.is_open()) opened.push_back(&folder);
    std::ranges::sort(opened, {}, &OutputFolder::id);
    for (OutputFolder* folder : opened) folder->lock(log);
}

Result<void> write_emitted_files(OutputTree& tree, std::string_view target,
                                 std::vector<zolva::emit::EmittedFile> files, const fs::path& output_dir,
                                 std::ostream& log) {
    OutputFolder& folder = name_folder(tree, output_dir);
    folder.lock(log);
    const Spots spots = find_spots(tree, folder, files);
    AheadWrites ahead(tree, files, spots);
    std::string lines;  // the lines of files handled and not yet logged
    Result<void> handled;
    std::size_t i = 0;
    {
        ComparePool pool(files, spots.compared,
                         [&ahead](std::size_t index, OnDisk state) { ahead.write(index, state); });
        for (; i < files.size(); ++i) {
            handled = handle_file(tree, folder, target, files[i], output_dir.native(), spots.parents[i],
                                  spots.compared[i], pool.state(i), ahead, i, lines);
            if (!handled) break;
            files[i] = {};
            if (lines.size() >= kLogBatch) log_line(log, std::exchange(lines, {}));
        }
    }
    if (!handled) ahead.remove_after(i);
    if (!lines.empty()) log_line(log, lines);
    return handled;
}

Result<void> write_emitted_files(std::string_view target, std::vector<zolva::emit::EmittedFile> files,
                                 const fs::path& output_dir, std::ostream& log) {
    OutputTree tree;
    if (auto written = write_emitted_files(tree, target, std::move(files), output_dir, log); !written)
        return written;
    return commit(tree);
}

Result<void> commit(OutputTree& tree) {
    for (PendingFile& file : tree.pending) {
        if (!file.live || file.in_made_folder) continue;
        const std::string temporary = temporary_name(tree, file.number);
        if (const int failure = tree.disk.rename(file.folder, temporary, std::string(leaf_of(file.path)));
            failure != 0)
            return fail(zolva::os_error(failure),
                        "write " + joined_path(file.owner->path().native(), file.path));
        file.live = false;
    }
    for (OutputFolder& folder : tree.folders)
        if (auto placed = folder.place_made_folders(tree.disk); !placed) return placed;
    tree.pending.clear();
    tree.pending_at.clear();
    for (OutputFolder& folder : tree.folders) folder.keep_made_folders();
    return {};
}

void add_owned_paths(OutputTree& tree, const fs::path& output_dir,
                     std::span<const std::string_view> patterns) {
    std::vector<std::string_view>& owned = name_folder(tree, output_dir).patterns;
    owned.insert(owned.end(), patterns.begin(), patterns.end());
}

void log_line(std::ostream& log, const std::string& line) {
    log.write(line.data(), static_cast<std::streamsize>(line.size()));
    log.flush();
}

}  // namespace zolva_generate
