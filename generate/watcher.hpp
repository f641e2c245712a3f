#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "error.hpp"
#include "watch_ignore.hpp"

namespace zolva_generate {

// How often paths are looked at where the system's change notification does not serve.
constexpr std::chrono::milliseconds kPollInterval{250};

// What ended a wait: a stop request, or changes below these watched paths, in the order first seen. A
// watched path that appears or goes counts as changed. After an overflow of the system's queue of
// notifications, changes may have gone unseen: every path is watched anew.
struct Change {
    bool stopped = false;
    bool overflowed = false;
    std::vector<std::filesystem::path> paths;
};

// Which of the system's limits kept the watcher from using its change notification everywhere.
enum class Limit { None, Watches, Instances };

// What the watcher holds now: the watched paths that do not exist (it waits for them to appear), and
// how many folders it looks at every kPollInterval because a limit was reached.
struct Coverage {
    std::vector<std::filesystem::path> missing;
    Limit limit = Limit::None;
    std::size_t polled = 0;
};

// Watches files and folders, a folder with everything below it (folders made later included) that
// `ignore` does not leave out: through the system's change notification where there is one, else by
// looking at the paths' metadata every kPollInterval. A path may be missing, or go and come back (a
// branch switch); saving by writing a new file and renaming it over the old one counts as a change.
class Watcher {
public:
    static Watcher open(const std::vector<std::filesystem::path>& paths, const IgnoreRules& ignore);
    Watcher(Watcher&&) noexcept;
    Watcher& operator=(Watcher&&) noexcept;
    ~Watcher();

    // Blocks until a watched path changes and the paths then stay quiet for `quiet`, or until `stop_fd`
    // becomes readable. Changes made while no wait is running are reported by the next one.
    zolva::Result<Change> wait(int stop_fd, std::chrono::milliseconds quiet);

    const Coverage& coverage() const;

private:
    struct State;
    explicit Watcher(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace zolva_generate
