#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <expected>
#include <set>
#include <string>
#include <unordered_map>

#include "file_descriptor.hpp"
#include "poller.hpp"
#include "watcher.hpp"

namespace zolva_generate {

namespace fs = std::filesystem;
using zolva::fail;
using zolva::pass_on;
using zolva::Result;

namespace {

constexpr uint32_t kEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                             IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kEntryComes = IN_CREATE | IN_MOVED_TO;
constexpr uint32_t kEntryComesOrGoes = kEntryComes | IN_DELETE | IN_MOVED_FROM;

// A watched folder. Either everything in it counts (`whole`: a watched folder or one below it), or only
// the watched paths it holds (`names`): a file is watched through its folder, so that a save by rename
// is seen, and so is a watched folder, so that its going and coming back are seen. `awaited` names the
// next folder on the way to a watched path that is missing.
struct Folder {
    fs::path path;
    bool whole = false;
    bool top = false;  // a watched folder itself
    std::set<std::string> names;
    std::set<std::string> awaited;

    bool holds_watched_paths() const { return top || !names.empty() || !awaited.empty(); }
};

enum class Ready { Stop, Events, Quiet };

bool path_exists(const fs::path& path) {
    struct stat metadata;
    return ::stat(path.c_str(), &metadata) == 0;
}

bool is_folder(const fs::path& path) {
    struct stat metadata;
    return ::stat(path.c_str(), &metadata) == 0 && S_ISDIR(metadata.st_mode);
}

fs::path nearest_folder(fs::path path) {
    while (!is_folder(path) && path.has_relative_path()) path = path.parent_path();
    return path;
}

bool within(const fs::path& path, const fs::path& folder) {
    return std::ranges::mismatch(folder, path).in1 == folder.end();
}

bool gone(int error) { return error == ENOENT || error == ENOTDIR; }

int milliseconds_until(std::chrono::steady_clock::time_point when) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

struct Watcher::State {
    explicit State(IgnoreRules rules) : ignore(std::move(rules)), polled(ignore) {}

    IgnoreRules ignore;
    std::vector<fs::path> roots;
    zolva::FileDescriptor inotify;
    std::unordered_map<int, Folder> folders;  // by watch descriptor
    Poller polled;                            // what the change notification cannot hold
    Coverage coverage;
    bool rebuild_pending = false;
    bool counted = false;  // an event of the last read concerned a watched path

    // The folder's watch, or the error number; the system's limit of watches, once reached, is noted.
    std::expected<Folder*, int> place(const fs::path& path) {
        const int wd = ::inotify_add_watch(inotify.get(), path.c_str(), kEvents);
        if (wd < 0) {
            const int error = errno;
            if (error == ENOSPC || error == ENOMEM) coverage.limit = Limit::Watches;
            return std::unexpected(error);
        }
        Folder& folder = folders[wd];
        if (folder.path.empty()) folder.path = path;
        return &folder;
    }

    // The folder and every folder below it that the rules keep; what cannot be watched is looked at
    // every kPollInterval instead, and what vanishes meanwhile is skipped.
    void add_tree(const fs::path& root, bool top) {
        std::vector<fs::path> pending{root};
        while (!pending.empty()) {
            const fs::path path = std::move(pending.back());
            pending.pop_back();
            auto folder = place(path);
            if (!folder) {
                if (!gone(folder.error())) polled.add(path, false);
                continue;
            }
            (*folder)->whole = true;
            (*folder)->top |= top && path == root;
            zolva::FileDescriptor fd{::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
            if (fd.get() < 0) continue;
            for (const std::string& name :
                 read_entries(fd.get(), path.string(), top && path == root, ignore).folders)
                pending.push_back(path / name);
        }
    }

    // Watches the path's folder for it, and a folder with what is below it; while the folder is missing,
    // the nearest folder above it for the next folder on the way. A path whose folder cannot be watched
    // (or vanished meanwhile) is looked at instead.
    void attach(const fs::path& root) {
        const fs::path parent = root.parent_path();
        const fs::path anchor = nearest_folder(parent);
        auto folder = place(anchor);
        if (!folder) {
            polled.add(root, true);
        } else if (anchor != parent) {
            (*folder)->awaited.insert(root.lexically_relative(anchor).begin()->string());
        } else {
            (*folder)->names.insert(root.filename().string());
            if (is_folder(root)) add_tree(root, true);
        }
    }

    // Every watch placed anew; a watched path that came or went meanwhile is appended to `changed`.
    void rebuild(std::vector<fs::path>* changed) {
        inotify.reset();
        folders.clear();
        polled = Poller(ignore);
        coverage.limit = Limit::None;
        inotify = zolva::FileDescriptor{::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)};
        if (inotify.get() < 0) coverage.limit = Limit::Instances;
        for (const fs::path& root : roots) {
            if (inotify.get() < 0)
                polled.add(root, true);
            else
                attach(root);
            const bool was_missing = std::ranges::find(coverage.missing, root) != coverage.missing.end();
            if (changed && was_missing == path_exists(root)) count(*changed, root);
        }
    }

    void count(std::vector<fs::path>& changed, fs::path path) {
        append_once(changed, std::move(path));
        counted = true;
    }

    // Stops watching the folder and those below it.
    void forget_tree(const fs::path& path) {
        std::erase_if(folders, [&](const auto& entry) {
            if (!within(entry.second.path, path)) return false;
            rebuild_pending |= entry.second.holds_watched_paths();
            ::inotify_rm_watch(inotify.get(), entry.first);
            return true;
        });
    }

    void update_coverage() {
        coverage.missing.clear();
        for (const fs::path& root : roots)
            if (!path_exists(root)) coverage.missing.push_back(root);
        coverage.polled = polled.folders();
    }

    // Reads the pending events; each change that concerns a watched path is appended once. Afterwards
    // the watches are placed anew if the events asked for it. Whether any event counted.
    Result<bool> read_events(Change& change) {
        counted = false;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t count = ::read(inotify.get(), buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0 && errno == EAGAIN) break;
            if (count <= 0) return fail(zolva::os_error(errno), "read the change notifications");
            for (ssize_t at = 0; at < count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                take_event(*event, change);
            }
        }
        if (rebuild_pending) rebuild(&change.paths);
        rebuild_pending = false;
        return counted;
    }

    void take_event(const inotify_event& event, Change& change) {
        if (event.mask & IN_Q_OVERFLOW) {
            change.overflowed = counted = rebuild_pending = true;
            return;
        }
        auto found = folders.find(event.wd);
        if (found == folders.end()) return;
        if (event.len == 0) {
            take_own_event(found, event.mask);
            return;
        }
        const Folder& folder = found->second;
        const std::string name(event.name);
        fs::path path = folder.path / name;
        if (folder.awaited.contains(name) && (event.mask & kEntryComes)) rebuild_pending = true;
        if (folder.names.contains(name)) {
            // A watched folder that comes or goes is watched anew.
            rebuild_pending |= (event.mask & IN_ISDIR) && (event.mask & kEntryComesOrGoes);
            count(change.paths, std::move(path));
            return;
        }
        const bool is_folder = event.mask & IN_ISDIR;
        if (!folder.whole || (is_folder ? ignored_folder(ignore, path) : ignored(ignore, path))) return;
        // A folder that turns out to hold a virtual environment is left out from now on.
        if (name == "pyvenv.cfg" && !folder.top) {
            forget_tree(fs::path(folder.path));
            return;
        }
        if (is_folder && (event.mask & IN_MOVED_FROM)) forget_tree(path);
        if (is_folder && (event.mask & kEntryComes)) add_tree(path, false);
        count(change.paths, std::move(path));
    }

    // A folder that is gone or moved: when it held watched paths, every watch is placed anew.
    void take_own_event(std::unordered_map<int, Folder>::iterator found, uint32_t mask) {
        if (!(mask & (IN_IGNORED | IN_MOVE_SELF))) return;
        rebuild_pending |= found->second.holds_watched_paths();
        if (mask & IN_IGNORED) folders.erase(found);
    }

    Ready wait_ready(int stop_fd, int timeout_ms) {
        pollfd fds[2] = {{stop_fd, POLLIN, 0}, {inotify.get(), POLLIN, 0}};
        for (;;) {
            const int ready = ::poll(fds, 2, timeout_ms);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return Ready::Quiet;
            if (fds[0].revents != 0) return Ready::Stop;
            return Ready::Events;
        }
    }
};

Watcher::Watcher(std::unique_ptr<State> state) : state_(std::move(state)) {}
Watcher::Watcher(Watcher&&) noexcept = default;
Watcher& Watcher::operator=(Watcher&&) noexcept = default;
Watcher::~Watcher() = default;

Watcher Watcher::open(const std::vector<fs::path>& paths, const IgnoreRules& ignore) {
    auto state = std::make_unique<State>(ignore);
    for (const fs::path& path : paths) append_once(state->roots, folder_form(path));
    state->rebuild(nullptr);
    state->update_coverage();
    return Watcher(std::move(state));
}

// Changes come from the notifications and, where those do not serve, from a look every kPollInterval.
// Only an event that counts makes the quiet interval start again, not one about a path left out.
Result<Change> Watcher::wait(int stop_fd, std::chrono::milliseconds quiet) {
    using Clock = std::chrono::steady_clock;
    State& state = *state_;
    Change change;
    auto next_look = Clock::now() + kPollInterval;
    while (change.paths.empty() && !change.overflowed) {
        const Ready ready =
            state.wait_ready(stop_fd, state.polled.empty() ? -1 : milliseconds_until(next_look));
        if (ready == Ready::Stop) return Change{true, false, {}};
        if (ready == Ready::Events)
            if (auto read = state.read_events(change); !read) return pass_on(read);
        if (!state.polled.empty() && Clock::now() >= next_look) {
            state.polled.look(change.paths);
            next_look = Clock::now() + kPollInterval;
        }
    }
    for (auto quiet_until = Clock::now() + quiet;;) {
        const Ready ready = state.wait_ready(stop_fd, milliseconds_until(quiet_until));
        if (ready == Ready::Stop) return Change{true, false, {}};
        bool counted = false;
        if (ready == Ready::Events) {
            auto read = state.read_events(change);
            if (!read) return pass_on(read);
            counted = *read;
        } else {
            counted = state.polled.look(change.paths);
            if (!counted) break;
        }
        if (counted) quiet_until = Clock::now() + quiet;
    }
    state.update_coverage();
    return change;
}

const Coverage& Watcher::coverage() const { return state_->coverage; }

}  // namespace zolva_generate
