/*
 * Brings a target's files to disk, or in check mode only counts and logs what would change, and
 * afterwards removes stale generated files. `write_emitted_files` goes through the files in order,
 * takes each one's disk state from a `ComparePool` and lets `handle_file` act on it. The
 * `OutputTree` carries the counts, the known directories and the written paths from one target to
 * the next. `prune_stale_files` treats an owned file missing from the written paths as stale, so
 * it must run after all targets are written and their folders recorded with `add_owned_paths`.
 */
#include "output.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "compare_pool.hpp"
#include "emit/banner.hpp"
#include "file_descriptor.hpp"

namespace zolva_generate {

namespace fs = std::filesystem;
using zolva::fail;
using zolva::FileDescriptor;
using zolva::pass_on;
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

// 0 or the error number. The system would cut a path short at a NUL byte and act on another one.
int make_directory(const std::string& dir) {
    if (has_nul(dir)) return EINVAL;
    if (::mkdir(dir.c_str(), 0777) == 0) return 0;
    // Saved at once because the `stat` below may overwrite errno. That call follows links, so an
    // existing link to a directory is accepted as one.
    const int failure = errno;
    struct stat metadata;
    if (failure != EEXIST || ::stat(dir.c_str(), &metadata) != 0) return failure;
    return S_ISDIR(metadata.st_mode) ? 0 : ENOTDIR;
}

// 0 or the error number.
int write_whole_file(const std::string& path, std::string_view contents) {
    if (has_nul(path)) return EINVAL;
    FileDescriptor file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
    if (file.get() < 0) return errno;
    while (!contents.empty()) {
        // One call may take only part of the text; the loop continues with the rest, and repeats a
        // call that a signal interrupted.
        ssize_t written = ::write(file.get(), contents.data(), contents.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    // Some file systems report a failed write only on closing, so the result of the close counts
    // too.
    return file.close();
}

Result<void> write_file(OutputTree& tree, const std::string& joined, std::string_view contents,
                        OnDisk state) {
    // Not opening the file keeps its modification time, so tools that go by it see no change.
    if (state == OnDisk::Same) return {};
    if (const std::string_view parent = parent_of(joined); !parent.empty()) {
        if (const int failure = tree.directories.make(parent); failure != 0)
            return fail(zolva::os_error(failure), "mkdir " + std::string(parent));
    }
    if (const int failure = write_whole_file(joined, contents); failure != 0)
        return fail(zolva::os_error(failure), "write " + joined);
    return {};
}

// In check mode a path met earlier in the run is compared with what the run meant for it then.
OnDisk check_file(OutputTree& tree, const std::string& joined, std::string contents, OnDisk on_disk) {
    // Imitates a run that really writes: if the disk holds "A" and two targets both mean "B" for
    // one path, the first counts as a change and the second as Same, because "B" would be there by
    // then.
    auto earlier = tree.check_contents.find(joined);
    const OnDisk state = earlier == tree.check_contents.end() ? on_disk
                         : earlier->second == contents        ? OnDisk::Same
                                                              : OnDisk::Different;
    tree.check_contents.insert_or_assign(joined, std::move(contents));
    return state;
}

// Expects Missing or Different; Same would read as an update.
std::string_view check_verb(OnDisk state) {
    return state == OnDisk::Missing ? "[zolva] would create " : "[zolva] would update ";
}

Result<void> handle_file(OutputTree& tree, std::string_view target, zolva::emit::EmittedFile& file,
                         const std::string& output_dir, OnDisk on_disk, std::string& lines) {
    // The pool applies the same test and marks a refused path Different without opening it, so
    // that state is not used here.
    if (auto allowed = check_emitted_path(file.path); !allowed) return allowed;
    std::string joined = joined_path(output_dir, file.path);
    ++tree.files;
    if (tree.check) {
        // The text is moved into the tree for later comparisons, so `file.contents` must not be
        // read after this.
        if (const OnDisk state = check_file(tree, joined, std::move(file.contents), on_disk);
            state != OnDisk::Same) {
            ++tree.changed;
            lines.append(check_verb(state)).append(target).append(" -> ").append(file.path).append("\n");
        }
    } else {
        if (auto written = write_file(tree, joined, file.contents, on_disk); !written) return written;
        lines.append("[zolva] ").append(target).append(" -> ").append(file.path).append("\n");
    }
    // Kept in normal form because `stale_files` looks paths up that way: "out/./a.ts" is stored as
    // "out/a.ts". Another spelling would make a fresh file look stale. `joined` is moved from
    // here, so this stays the last use.
    if (tree.prune) tree.written.insert(fs::path(std::move(joined)).lexically_normal().native());
    return {};
}

// Looks for the banner in the first three lines, within the first 4096 bytes. A file that is
// empty, unreadable or a symbolic link gives false and is therefore kept.
bool carries_banner(const fs::path& path) {
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (file.get() < 0) return false;
    char buffer[4096];
    const ssize_t count = read_up_to(file.get(), buffer, sizeof buffer);
    if (count <= 0) return false;
    std::string_view head(buffer, static_cast<std::size_t>(count));
    // Ends up just past the third line. For "a\nb" it goes to 2 and then to 4, one beyond the
    // text, which `substr` cuts back.
    std::size_t end = 0;
    for (int line = 0; line < 3 && end < head.size(); ++line)
        end = std::min(head.find('\n', end), head.size()) + 1;
    return head.substr(0, end).find(zolva::emit::kBanner) != std::string_view::npos;
}

// The generated files below the folder that its targets own and the run did not write, in path order.
// Only the subfolders that an owned path reaches into are read.
Result<std::vector<fs::path>> stale_files(const OutputTree& tree, const OwnedFolder& owned) {
    std::vector<fs::path> stale;
    std::error_code code;
    // A missing output folder, or one that is itself a symbolic link, yields an empty list and no
    // error.
    if (!fs::is_directory(fs::symlink_status(owned.folder, code))) return stale;
    for (auto it = fs::recursive_directory_iterator(owned.folder, code); !code && it != fs::end(it);
         it.increment(code)) {
        const fs::path path = it->path().lexically_normal();
        const std::string relative = path.lexically_relative(owned.folder).generic_string();
        // Must come before the next two tests, which follow links: a linked folder or file is left
        // alone.
        if (it->is_symlink(code)) continue;
        if (it->is_directory(code)) {
            if (!zolva::emit::may_hold_owned_paths(owned.patterns, relative)) it.disable_recursion_pending();
            continue;
        }
        // The file is opened for its banner only after the tests on its type and path have passed.
        if (it->is_regular_file(code) && zolva::emit::is_owned_path(owned.patterns, relative) &&
            !tree.written.contains(path.native()) && carries_banner(path))
            stale.push_back(path);
    }
    if (code) return fail(zolva::os_error(code), "read " + owned.folder.string());
    // Directory iteration has no fixed order; sorting keeps the log the same from run to run.
    std::ranges::sort(stale);
    return stale;
}

// Removes the folders between a removed file and its output folder that are empty now.
void remove_emptied_folders(const fs::path& removed, const fs::path& folder) {
    std::error_code code;
    // Climbs until a folder is not empty or the output folder is reached. The length test covers a
    // folder spelled "out/", which never equals the parent "out" but is longer, so the climb stops
    // there as well.
    for (fs::path dir = removed.parent_path(); dir != folder && dir.native().size() > folder.native().size();
         dir = dir.parent_path())
        if (!fs::is_empty(dir, code) || code || !fs::remove(dir, code)) return;
}

Result<void> prune_folder(OutputTree& tree, const OwnedFolder& owned, std::ostream& log) {
    const fs::path& folder = owned.folder;
    // The list is complete before the first removal, so nothing is deleted under a running
    // directory iteration.
    auto stale = stale_files(tree, owned);
    if (!stale) return pass_on(stale);
    for (const fs::path& path : *stale) {
        const std::string shown = path.lexically_relative(folder).generic_string();
        // Stale files enter both counts, so a check's "changed of files" includes the removals.
        ++tree.files;
        ++tree.changed;
        if (tree.check) {
            log_line(log, "[zolva] would remove " + shown + "\n");
            continue;
        }
        std::error_code code;
        // A false result without an error code means the file was already gone, which is accepted.
        if (!fs::remove(path, code) && code) return fail(zolva::os_error(code), "remove " + path.string());
        remove_emptied_folders(path, folder);
        log_line(log, "[zolva] removed " + shown + "\n");
    }
    return {};
}

}  // namespace

std::string_view parent_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    // Skips a run of slashes: for "a//b" the last slash is at 2 and the last other character at 0,
    // which gives "a".
    const std::size_t end = path.find_last_not_of('/', slash);
    return end == std::string_view::npos ? path.substr(0, 1) : path.substr(0, end + 1);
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

int DirectoryMaker::make(std::string_view dir) {
    if (known_.contains(dir)) return 0;
    const std::string path(dir);
    // Tries the deepest directory first and climbs only when an ancestor is missing. With just
    // "out" present, "out/a/b" fails with ENOENT, "out/a" is made, and "out/a/b" is tried again.
    // The `parent != dir` test ends the recursion at "/", which is its own parent.
    int failure = make_directory(path);
    const std::string_view parent = parent_of(dir);
    if (failure == ENOENT && !parent.empty() && parent != dir) {
        failure = make(parent);
        if (failure == 0) failure = make_directory(path);
    }
    // Failures are not remembered, so a later file in the same directory tries again.
    if (failure == 0) known_.insert(path);
    return failure;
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

Result<void> write_emitted_files(OutputTree& tree, std::string_view target,
                                 std::vector<zolva::emit::EmittedFile> files, const fs::path& output_dir,
                                 std::ostream& log) {
    std::string lines;  // the lines of files handled and not yet logged
    Result<void> handled;
    // The pool's threads read `files` in place, so the vector must not grow or move while the pool
    // exists.
    ComparePool pool(files, output_dir.native());
    for (std::size_t i = 0; i < files.size(); ++i) {
        handled = handle_file(tree, target, files[i], output_dir.native(), pool.state(i), lines);
        // Leaves the loop instead of returning, so that the lines of files already handled are
        // still logged.
        if (!handled) break;
        // Allowed only now: the file's state is known, so no pool thread reads this entry again.
        files[i] = {};
        if (lines.size() >= kLogBatch) log_line(log, std::exchange(lines, {}));
    }
    if (!lines.empty()) log_line(log, lines);
    return handled;
}

Result<void> write_emitted_files(std::string_view target, std::vector<zolva::emit::EmittedFile> files,
                                 const fs::path& output_dir, std::ostream& log) {
    // A fresh tree has check and prune off, so this overload writes, and remembers nothing between
    // calls.
    OutputTree tree;
    return write_emitted_files(tree, target, std::move(files), output_dir, log);
}

void add_owned_paths(OutputTree& tree, const fs::path& output_dir,
                     std::span<const std::string_view> patterns) {
    // Normal form lets targets that spell the same folder differently share one entry. The
    // patterns are stored as views, so the text behind them must outlive the tree.
    const fs::path folder = output_dir.lexically_normal();
    auto known = std::ranges::find(tree.folders, folder, &OwnedFolder::folder);
    if (known == tree.folders.end()) known = tree.folders.insert(known, OwnedFolder{folder, {}});
    known->patterns.insert(known->patterns.end(), patterns.begin(), patterns.end());
}

Result<void> prune_stale_files(OutputTree& tree, std::ostream& log) {
    for (const OwnedFolder& folder : tree.folders)
        if (auto pruned = prune_folder(tree, folder, log); !pruned) return pruned;
    return {};
}

void log_line(std::ostream& log, const std::string& line) {
    log.write(line.data(), static_cast<std::streamsize>(line.size()));
    log.flush();
}

}  // namespace zolva_generate
