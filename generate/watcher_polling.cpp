/*
 * Watches paths by polling. `open` registers them with a Poller and fills the coverage; `wait`
 * then alternates between sleeping and looking, gathering paths in one Change until a look finds
 * nothing more. The coverage is rebuilt after each look, and a stop descriptor that becomes
 * readable cuts the sleep short.
 */
#include <poll.h>

#include <cerrno>

#include "poller.hpp"
#include "watcher.hpp"

namespace zolva_generate {

namespace fs = std::filesystem;
using zolva::Result;

namespace {

// False when `stop_fd` became readable first.
bool sleep_unless_stopped(int stop_fd, std::chrono::milliseconds duration) {
    pollfd fd{stop_fd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&fd, 1, static_cast<int>(duration.count()));
        // A signal restarts the full duration, so the sleep can last longer than asked.
        if (ready < 0 && errno == EINTR) continue;
        return ready == 0;
    }
}

}  // namespace

struct Watcher::State {
    Poller polled;
    Coverage coverage;

    void update_coverage() {
        coverage.missing.clear();
        polled.add_missing(coverage.missing);
    }
};

Watcher::Watcher(std::unique_ptr<State> state) : state_(std::move(state)) {}
Watcher::Watcher(Watcher&&) noexcept = default;
Watcher& Watcher::operator=(Watcher&&) noexcept = default;
Watcher::~Watcher() = default;

Watcher Watcher::open(const std::vector<fs::path>& paths, const IgnoreRules& ignore) {
    auto state = std::make_unique<State>(State{Poller(ignore), {}});
    for (const fs::path& path : paths) state->polled.add(path, true);
    state->update_coverage();
    return Watcher(std::move(state));
}

Result<Change> Watcher::wait(int stop_fd, std::chrono::milliseconds quiet) {
    Change change;
    for (;;) {
        // Ticks at kPollInterval until something changed, then at `quiet`. A stop drops the paths
        // gathered so far.
        if (!sleep_unless_stopped(stop_fd, change.paths.empty() ? kPollInterval : quiet))
            return Change{true, false, {}};
        const bool changed = state_->polled.look(change.paths);
        state_->update_coverage();
        if (!changed && !change.paths.empty()) return change;
    }
}

const Coverage& Watcher::coverage() const { return state_->coverage; }

}  // namespace zolva_generate
