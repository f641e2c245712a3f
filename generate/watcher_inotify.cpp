/*
 * Watches paths through inotify. Opening registers folders only: a whole tree for a watched
 * folder, the parent for a watched file. A wait polls the stop descriptor and the inotify
 * descriptor together, drains the pending events and maps each back to a path through the table of
 * watch descriptors. Once a relevant change is found, it keeps collecting until the paths have
 * been quiet long enough.
 */
#include <poll.h>
#include <sys/inotify.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "file_descriptor.hpp"
#include "watcher.hpp"

namespace zolva_generate {

namespace fs = std::filesystem;
using zolva::fail;
using zolva::pass_on;
using zolva::Result;

namespace {

constexpr uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                             IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// A watched folder: either everything in it counts (a watched folder or one below it) or only the
// watched files it holds. A file is watched through its folder, so that a save by rename is seen.
struct Folder {
    fs::path path;
    bool whole = false;
    // File names without their folder, compared with the name an event carries; they play no part
    // when `whole` is set.
    std::set<std::string> names;
};

enum class Ready { Stop, Events, Quiet };

}  // namespace

struct Watcher::State {
    zolva::FileDescriptor inotify;
    std::unordered_map<int, Folder> folders;  // by watch descriptor

    Result<int> add_folder(const fs::path& path) {
        // The kernel returns the same descriptor for a folder already watched, so two watched
        // files in one folder share an entry with two names, and a folder that is also watched as
        // a whole keeps its flag.
        const int wd = ::inotify_add_watch(inotify.get(), path.c_str(), kEvents);
        if (wd < 0) return fail(zolva::os_error(errno), "watch " + path.string());
        folders[wd].path = path;
        return wd;
    }

    // The folder and every folder below it; folders that vanish meanwhile are skipped.
    Result<void> add_tree(const fs::path& root) {
        auto wd = add_folder(root);
        if (!wd) return pass_on(wd);
        folders[*wd].whole = true;
        std::error_code code;
        // Error codes instead of exceptions let a folder that disappears during the walk end it
        // quietly. Only a failure to watch the root itself is reported.
        for (auto it = fs::recursive_directory_iterator(root, code); !code && it != fs::end(it);
             it.increment(code)) {
            // Symbolic links are left out, so the watch does not spread outside the tree or run
            // round a cycle.
            if (it->is_symlink(code) || !it->is_directory(code)) continue;
            if (auto below = add_folder(it->path()); below) folders[*below].whole = true;
        }
        return {};
    }

    Result<void> add(const fs::path& path) {
        std::error_code code;
        if (fs::is_directory(path, code)) return add_tree(path);
        // The file itself need not exist, but its folder must, or the registration fails.
        auto wd = add_folder(path.parent_path());
        if (!wd) return pass_on(wd);
        folders[*wd].names.insert(path.filename().string());
        return {};
    }

    // Reads the pending events; each change that concerns a watched path is appended once.
    Result<void> read_events(std::vector<fs::path>& changed) {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t count = ::read(inotify.get(), buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            // The descriptor is nonblocking, so EAGAIN marks the point where everything pending
            // has been read.
            if (count < 0 && errno == EAGAIN) return {};
            if (count <= 0) return fail(zolva::os_error(errno), "read the change notifications");
            for (ssize_t at = 0; at < count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Records vary in length, as `len` counts the name with its padding: a 16-byte
                // header with a `len` of 16 moves `at` on by 32.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                take_event(*event, changed);
            }
        }
    }

    void take_event(const inotify_event& event, std::vector<fs::path>& changed) {
        auto folder = folders.find(event.wd);
        if (folder == folders.end()) return;
        // The kernel has dropped this watch, for instance because the folder was deleted, and may
        // no longer report under its descriptor.
        if (event.mask & IN_IGNORED) {
            folders.erase(folder);
            return;
        }
        // An event about the folder itself has no name. It then passes the next test only for a
        // folder watched as a whole, and is reported as the folder's own path.
        const std::string name = event.len > 0 ? std::string(event.name) : std::string();
        if (!folder->second.whole && !folder->second.names.contains(name)) return;
        // Built before `add_tree` runs, because its insertions can rehash the map and invalidate
        // the `folder` iterator.
        fs::path path = name.empty() ? folder->second.path : folder->second.path / name;
        // A folder made below a watched one is watched from now on.
        if (folder->second.whole && (event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO)))
            (void)add_tree(path);
        if (std::ranges::find(changed, path) == changed.end()) changed.push_back(std::move(path));
    }

    // A timeout of -1 waits without limit. An interrupted poll starts again with the full timeout.
    Ready wait_ready(int stop_fd, int timeout_ms) {
        pollfd fds[2] = {{stop_fd, POLLIN, 0}, {inotify.get(), POLLIN, 0}};
        for (;;) {
            const int ready = ::poll(fds, 2, timeout_ms);
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) return Ready::Quiet;
            // Tested before the events, so that a stop request wins when both are ready.
            if (fds[0].revents != 0) return Ready::Stop;
            return Ready::Events;
        }
    }
};

Watcher::Watcher(std::unique_ptr<State> state) : state_(std::move(state)) {}
Watcher::Watcher(Watcher&&) noexcept = default;
Watcher& Watcher::operator=(Watcher&&) noexcept = default;
Watcher::~Watcher() = default;

Result<Watcher> Watcher::open(const std::vector<fs::path>& paths) {
    auto state = std::make_unique<State>();
    state->inotify = zolva::FileDescriptor{::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)};
    if (state->inotify.get() < 0) return fail(zolva::os_error(errno), "start watching for changes");
    for (const fs::path& path : paths)
        if (auto added = state->add(path); !added) return pass_on(added);
    return Watcher(std::move(state));
}

Result<Change> Watcher::wait(int stop_fd, std::chrono::milliseconds quiet) {
    Change change;
    // Events about unwatched neighbours of a watched file add no path, so one wakeup may not be
    // enough.
    while (change.paths.empty()) {
        if (state_->wait_ready(stop_fd, -1) == Ready::Stop) return Change{true, {}};
        if (auto read = state_->read_events(change.paths); !read) return pass_on(read);
    }
    // Each batch of events restarts the quiet period: with 150 ms of quiet and events at 0, 100
    // and 200 ms, the wait returns at about 350 ms. A stop in this phase discards the changes
    // collected so far.
    for (;;) {
        const Ready ready = state_->wait_ready(stop_fd, static_cast<int>(quiet.count()));
        if (ready == Ready::Stop) return Change{true, {}};
        if (ready == Ready::Quiet) return change;
        if (auto read = state_->read_events(change.paths); !read) return pass_on(read);
    }
}

}  // namespace zolva_generate
