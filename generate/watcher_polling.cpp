/*
 * Finds changes by comparing snapshots of file metadata, for use without a notification interface.
 * Opening takes the first snapshot; a wait then sleeps, takes another, gathers the differences and
 * makes the new one the base for the next comparison. The sleep is a poll on the stop descriptor,
 * so a stop request cuts it short.
 */
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "watcher.hpp"

namespace zolva_generate {

namespace fs = std::filesystem;
using zolva::fail;
using zolva::Result;

namespace {

constexpr std::chrono::milliseconds kInterval{250};

// What is compared for one path. A change shows only if it alters the modification time, the size
// or the kind of entry.
struct Seen {
    fs::file_time_type modified;
    std::uintmax_t size = 0;
    bool folder = false;
    friend bool operator==(const Seen&, const Seen&) = default;
};

using Snapshot = std::map<fs::path, Seen>;

void look_at(const fs::path& path, Snapshot& snapshot) {
    std::error_code code;
    const fs::file_status status = fs::status(path, code);
    // A path that cannot be examined gets no entry, which is how a missing file later shows up as
    // new, or a deleted one as gone.
    if (code) return;
    // A folder's own time changes with its entries, which are looked at themselves.
    if (fs::is_directory(status)) {
        // Fixed time and size make a folder equal to itself in every snapshot, so adding `a/x`
        // reports `a/x` but not `a`.
        snapshot[path] = {{}, 0, true};
        return;
    }
    snapshot[path] = {fs::last_write_time(path, code), fs::file_size(path, code), false};
}

Snapshot take_snapshot(const std::vector<fs::path>& paths) {
    Snapshot snapshot;
    for (const fs::path& path : paths) {
        look_at(path, snapshot);
        std::error_code code;
        if (!fs::is_directory(path, code)) continue;
        // The walk does not enter linked folders, and a folder that vanishes meanwhile just ends
        // it early.
        for (auto it = fs::recursive_directory_iterator(path, code); !code && it != fs::end(it);
             it.increment(code))
            look_at(it->path(), snapshot);
    }
    return snapshot;
}

// Every path that is new, gone or different, appended once.
void add_differences(const Snapshot& before, const Snapshot& after, std::vector<fs::path>& changed) {
    auto add = [&changed](const fs::path& path) {
        if (std::ranges::find(changed, path) == changed.end()) changed.push_back(path);
    };
    for (const auto& [path, seen] : after)
        if (auto old = before.find(path); old == before.end() || !(old->second == seen)) add(path);
    // The first loop cannot see deleted paths, since they are absent from `after`.
    for (const auto& [path, seen] : before)
        if (!after.contains(path)) add(path);
}

// False when `stop_fd` became readable first.
bool sleep_unless_stopped(int stop_fd, std::chrono::milliseconds duration) {
    pollfd fd{stop_fd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&fd, 1, static_cast<int>(duration.count()));
        if (ready < 0 && errno == EINTR) continue;
        return ready == 0;
    }
}

}  // namespace

struct Watcher::State {
    std::vector<fs::path> paths;
    Snapshot last;
};

Watcher::Watcher(std::unique_ptr<State> state) : state_(std::move(state)) {}
Watcher::Watcher(Watcher&&) noexcept = default;
Watcher& Watcher::operator=(Watcher&&) noexcept = default;
Watcher::~Watcher() = default;

Result<Watcher> Watcher::open(const std::vector<fs::path>& paths) {
    for (const fs::path& path : paths) {
        std::error_code code;
        // A missing file is accepted as long as its folder exists, so that its creation can be
        // noticed.
        if (!fs::is_directory(path, code) && !fs::is_directory(path.parent_path(), code))
            return fail(zolva::os_error(ENOENT), "watch " + path.parent_path().string());
    }
    auto state = std::make_unique<State>();
    state->paths = paths;
    // The base is taken here and not in the first wait, so that changes made between the two are
    // reported.
    state->last = take_snapshot(paths);
    return Watcher(std::move(state));
}

Result<Change> Watcher::wait(int stop_fd, std::chrono::milliseconds quiet) {
    Change change;
    bool settled = false;
    while (!settled) {
        // Until something has changed the pace is the fixed interval; after that each sleep lasts
        // the quiet period.
        if (!sleep_unless_stopped(stop_fd, change.paths.empty() ? kInterval : quiet)) return Change{true, {}};
        Snapshot now = take_snapshot(state_->paths);
        // Must be compared before `last` is replaced. If a save is found at 250 ms and the quiet
        // period is 150 ms, the next snapshot comes at about 400 ms and ends the wait if it is
        // equal; otherwise its differences are added and another quiet period begins.
        settled = !change.paths.empty() && now == state_->last;
        add_differences(state_->last, now, change.paths);
        state_->last = std::move(now);
    }
    return change;
}

}  // namespace zolva_generate
